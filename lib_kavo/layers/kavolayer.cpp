// KavoLayer: construction with the channel defaults, the factory, names, flags and the layer script.
#include "lib_kavo/layers/kavolayer.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "framework/core/application/liveobjects.h"
#include "framework/core/application/scriptmutex.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/layerkinds.h"
#include "platform/system/platform_file.h"
#include "lib_kavo/kavoscriptobjects.h"

// Gives every layer its starting state, supplies neutral answers that the layer kinds override,
// and runs layer scripts. The constructor enters the layer in a process-wide registry and keeps
// the serial it gets; the destructor takes it out, and IsLive asks the registry in between.
// Scripts reach the interpreter through the two hooks that start as null here. SetLayerScript only
// stores a path and resets the loaded mark; the next RunLayerScript loads the file, binds its
// function to a global name and calls it, and later runs only call it.
const KavoLayerScriptHost* KavoLayerScriptHost::Installed = nullptr;
// May stay null, so the destructor tests it before calling.
void (*KavoLayerScriptHost::UnbindLayerScript)(const char* globalName) = nullptr;

namespace {

// Never destroyed: layers with static storage may outlive any other static object.
LiveObjects& LiveLayers()
{
    // Made on first use, so a layer constructed during static initialisation finds it ready; C++
    // also makes this first use safe between threads.
    static LiveObjects* layers = new LiveObjects;
    return *layers;
}

} // namespace

// The flag value 2046 has bits 1 to 10 set, so construction curves start switched on. fSerial is
// the last data member declared, so the layer is registered only after its other members exist.
KavoLayer::KavoLayer()
    : actionKeys(),
      qualityFlags(2046),
      animatedLayerEffects(false),
      parentBone(-2),
      visible(true),
      renderOnly(false),
      editOnly(false),
      scaleCompensation(true),
      rotateToFollow(false),
      faceCamera(false),
      masking(MM_MASKED),
      maskExpansion(false),
      blendMode(BM_NORMAL),
      cameraImmune(false),
      dofImmune(false),
      timingOffset(0),
      followLayerID(-1),
      followCurveID(-1),
      followBending(false),
      randomNum(QV_Rand()),
      locked(false),
      scriptLoaded(false),
      document(nullptr),
      secondarySelection(false),
      curFrame(0),
      parent(nullptr),
      inMotionBlurPass(false),
      inPerspectiveShadowPass(false),
      followLayer(nullptr),
      followCurve(nullptr),
      physicsBody(nullptr),
      physicsJoint(nullptr),
      lastRespawnFrame(0),
      fSerial(LiveLayers().Add(this))
{
    const rgb_color halfBlack = {0, 0, 0, 128};
    // The scale must start at 1: a zero scale would collapse the layer onto its origin.
    fScale.SetValue(0, QV_Vector3(1.0f, 1.0f, 1.0f));
    fVisibility.SetValue(0, true);
    fAlpha.SetValue(0, 1.0f);
    fShadowAngle.SetValue(0, 5.497787f);
    // Effect lengths are fractions of the document height: at a height of 720, 1/30 is 24 and 1/60
    // is 12.
    fShadowOffset.SetValue(0, 1.0f / 30.0f);
    fShadowBlur.SetValue(0, 1.0f / 60.0f);
    fShadowColor.SetValue(0, halfBlack);
    fShadowNoiseScale.SetValue(0, 64.0f);
    fShadingAngle.SetValue(0, 5.497787f);
    fShadingOffset.SetValue(0, 1.0f / 30.0f);
    fShadingBlur.SetValue(0, 1.0f / 15.0f);
    fShadingColor.SetValue(0, halfBlack);
    fShadingNoiseScale.SetValue(0, 64.0f);
    fPerspectiveBlur.SetValue(0, 1.0f / 60.0f);
    fPerspectiveScale.SetValue(0, 1.0f);
    fPerspectiveColor.SetValue(0, halfBlack);
    fMotionBlurFrames.SetValue(0, 2.0f);
    fMotionBlurSkip.SetValue(0, 1.0f);
    fMotionBlurAlphaStart.SetValue(0, 0.3f);
    fMotionBlurAlphaEnd.SetValue(0, 0.1f);
    fMotionBlurRadius.SetValue(0, 1.0f / 120.0f);
    fOutlineWidth.SetValue(0, 1.0f / 243.0f);
    fOutlineColor.SetValue(0, rgb_color{0, 0, 0, 255});
    actions.SetCapacity(4);
}

KavoLayer::~KavoLayer()
{
    KavoObjectDestroyed(this, "KavoLayer");
    ClearPoses();
    // The bound function would otherwise stay in the interpreter for the rest of the run.
    if (!scriptGlobalName.IsEmpty()) {
        // The lock is recursive, so a layer deleted by a script on the thread that already holds
        // it does not deadlock here.
        std::lock_guard<std::recursive_mutex> lock(LayerScriptMutex());
        if (KavoLayerScriptHost::UnbindLayerScript)
            KavoLayerScriptHost::UnbindLayerScript(scriptGlobalName.Buffer());
    }
    // Comes last, so IsLive keeps answering true for this serial until the cleanup above is done.
    LiveLayers().Remove(this);
}

bool KavoLayer::IsLive(const KavoLayer* layer, uint64_t serial)
{
    return LiveLayers().Contains(layer, serial);
}

int32_t KavoLayer::LayerType() const
{
    return LT_UNKNOWN;
}

void KavoLayer::Save(QV_IoStream&) {}

void KavoLayer::RefreshMedia() {}

void KavoLayer::ExportHTML5(QV_IoStream&, int32_t, QV_Message*) {}

void KavoLayer::SetDocument(KavoDoc* doc)
{
    // Adoption is reported only for a new, non-null document; setting the same one again or
    // clearing it just stores the pointer.
    if (doc && doc != document)
        KavoObjectAdopted(this, "KavoLayer");
    document = doc;
}

void KavoLayer::SetParent(KavoLayer* layer)
{
    // The same rule as for the document: null or the present parent reports nothing.
    if (layer && layer != parent)
        KavoObjectAdopted(this, "KavoLayer");
    parent = layer;
}

const char* KavoLayer::Name() const
{
    return name.Buffer();
}

bool KavoLayer::IsMyChild(const KavoLayer*) const
{
    return false;
}

void KavoLayer::DeleteParentBone(int32_t boneID)
{
    // The negative values, -1 for none and -2 for flexible binding, name no bone and so need no
    // renumbering.
    if (!parent || parentBone < 0)
        return;
    if (!parent->IsBoneType())
        return;
    // The type number alone does not prove the class; if the cast fails, parentBone stays as it
    // was.
    if (auto* bones = dynamic_cast<BoneLayer*>(parent))
        parentBone = bones->fSkeleton.RemapBoneIndex(parentBone, boneID);
}

int32_t KavoLayer::CountRenderItems()
{
    return 0;
}

int32_t KavoLayer::LayerDuration()
{
    return -1;
}

void KavoLayer::CreatePhysicsBodies(int32_t, Platform::PhysicsWorld*, int32_t&, int32_t&) {}

void KavoLayer::ResetPhysics()
{
    physicsBody = nullptr;
    physicsJoint = nullptr;
}

KavoLayer* KavoLayer::CreateLayerOfType(int32_t type)
{
    return FindLayerKind(type).factory();
}

bool KavoLayer::IsBoneType() const
{
    // Virtual, so the answer follows the real kind; during the base constructor or destructor it
    // would be LT_UNKNOWN.
    int32_t type = LayerType();
    return type == LT_BONE || type == LT_SWITCH;
}

bool KavoLayer::IsAudioType() const
{
    int32_t type = LayerType();
    if (type == LT_AUDIO)
        return true;
    // An image layer counts only while it has a loaded sound, so a still picture or a silent movie
    // gives false.
    auto* sound = type == LT_IMAGE ? dynamic_cast<const AudioLayer*>(this) : nullptr;
    return sound && sound->LoadedSound() != nullptr;
}

void KavoLayer::SetName(const char* text)
{
    // Built apart from name, so a caller may pass this layer's own Name(): the old buffer is
    // untouched until the final assignment. Null gives an empty name, and a"b becomes ab.
    QV_String cleaned;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c != '"')
            cleaned.AppendChar(*c);
    }
    name = cleaned;
}

void KavoLayer::ShowConstructionCurves(bool on)
{
    // Only this bit changes: switching it off turns 2046 into 2044.
    if (on)
        qualityFlags |= 0x2;
    else
        qualityFlags &= ~0x2;
}

void KavoLayer::SetHsvImage(const char* path)
{
    hsvImage.Set(path ? path : "");
    hsvImageCache.Free();
}

void KavoLayer::SetLayerScript(const char* path)
{
    layerScript.Set(path ? path : "");
    scriptLoaded = false;
    // scriptNumber is kept, so the next load binds the same global name again.
    scriptGlobalName.Set("");
}

void KavoLayer::ClearPoses()
{
    // The list holds untyped pointers; the cast is needed for the QV_String destructor to run.
    for (int32_t i = 0; i < actions.CountItems(); ++i)
        delete static_cast<QV_String*>(actions.ItemAt(i));
    // Dropping the count with the strings leaves no freed pointer within reach, so a second call
    // deletes nothing.
    actions.fCount = 0;
    currentAction.Set("");
    for (int32_t& key : actionKeys)
        key = 0;
}

std::recursive_mutex& KavoLayer::LayerScriptMutex()
{
    return ScriptMutex();
}

uint64_t KavoLayer::NextScriptNumber()
{
    static std::atomic<uint64_t> counter{0};
    // Incremented before it is returned, so the first number is 1 and 0 stays free to mean "none
    // yet" in RunLayerScript.
    return ++counter;
}

void KavoLayer::RunLayerScript()
{
    // Asked before the lock, so a trust prompt never holds up the export workers' scripts.
    if (layerScript.IsEmpty() || !document || !document->LayerScriptsAllowed())
        return;
    std::lock_guard<std::recursive_mutex> lock(LayerScriptMutex());
    const KavoLayerScriptHost* host = KavoLayerScriptHost::Installed;
    // Leaves scriptLoaded alone, so the script still loads once a host is installed.
    if (!host)
        return;
    // The mark is set before the file runs, so a nested run of this layer on the same thread does
    // not load it a second time.
    if (!scriptLoaded) {
        // Marked loaded either way, so a failing script is not retried until its path is set again.
        scriptLoaded = true;
        scriptGlobalName.Set("");
        // The path comes from the document: a pipe or a device would hold the interpreter for good.
        bool loaded = Platform::IsReadableRegularFile(layerScript.Buffer()) && host->RunFile(layerScript.Buffer()) == 0;
        if (loaded) {
            // A number of the process's own, never reused: an address could be cut or reused,
            // letting one layer call another's script, and would show scripts the heap.
            if (scriptNumber == 0)
                scriptNumber = NextScriptNumber();
            // Large enough for any number: "LS_", at most 20 digits and the terminator take 24
            // bytes.
            char globalName[32];
            std::snprintf(globalName, sizeof globalName, "LS_%" PRIu64, scriptNumber);
            // The name is stored only after a successful binding, so a non-empty name means there
            // is a function to call and a global to unbind.
            if (host->BindLayerScript(globalName) == 0)
                scriptGlobalName.Set(globalName);
        }
    }
    // Reached with an empty name after a failed load or binding, now or in an earlier run.
    if (scriptGlobalName.IsEmpty())
        return;
    // Called with the lock still held, so no other layer script can run in between.
    host->CallLayerScript(scriptGlobalName.Buffer(), document, this);
    // The script may have moved bones.
    if (auto* bones = IsBoneType() ? dynamic_cast<BoneLayer*>(this) : nullptr)
        bones->fSkeleton.UpdateBoneMatrix(-1);
}

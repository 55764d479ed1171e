// MeshLayer: life cycle, the frame update, flatness and the export pass.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <cmath>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoscriptobjects.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// Bit value 2 of qualityFlags: the construction curves are shown.
constexpr int32_t kConstructionCurves = 2;
// Past this many points a layer is never treated as a flat picture.
constexpr int32_t kMostPointsOfFlatLayer = 1000;
// IsFlat looks for animation in channel ids 0 to 17 only; an entry with a higher id does not
// affect its answer.
constexpr int32_t kOwnChannelEntries = 18;

// A scale key whose x and y differ squashes the layer unevenly.
bool HasUnevenScaleKey(AnimVec3& scale)
{
    // With a single key the scale never changes over time, so even an uneven one gives false.
    if (scale.CountKeys() <= 1)
        return false;
    for (int32_t i = 0; i < scale.CountKeys(); ++i) {
        // Only the values at the keys are compared: x 1.0 with y 1.2 counts as uneven, while a
        // difference of up to 1e-6 is taken as rounding.
        QV_Vector3 value = scale.GetValue(scale.GetKeyWhen(i));
        if (std::fabs(value.x - value.y) > 1e-6f)
            return true;
    }
    return false;
}

} // namespace

// In fFlatCache -1 means that no answer is stored yet; IsFlat later leaves 0 or 1 there.
MeshLayer::MeshLayer()
    : fShapeFillMode(4)
    , fFlatCache(-1)
    , fBuildMesh(nullptr)
    , fBuildMaterial(-1)
    , fTriCornerCount(0)
    , fNoisyShapes(false)
    , fNoisyLines(false)
    , fAnimatedNoise(false)
    , fExtraSketchy(true)
    , fNoiseAmp(0.012345679f)
    , fNoiseScale(0.09876543f)
    , fExtraLines(5)
    , fGapFilling(KavoGlobals::GapFilling)
    , fExcludeLinesFromMask(false)
    , f3DMode(VECTOR3D_NONE)
    , fRendering(false)
    , fPhysicsGroupIndex(0)
    , fCollisionGroup(0)
    , fCrayonLineColor{0, 0, 0, 255}
    , f3DProxy(nullptr)
{
    f3DOptions.fCreaseAngle = 1.0471976f;
    f3DOptions.fBackfaceRemoval = false;
    parentBone = -1;
    // Only the one bit is cleared: flags of 7 become 5.
    if (!KavoGlobals::ConstructionCurvesOn)
        qualityFlags &= ~kConstructionCurves;
}

MeshLayer::~MeshLayer()
{
    // A script that kept the options record gets "object no longer exists" afterwards.
    KavoObjectDestroyed(&f3DOptions, "Mesh3DOptions");
    FreeSWFObjects();
    // The layer owns its proxy; without one this deletes null, which does nothing.
    delete f3DProxy;
}

int32_t MeshLayer::LayerType() const
{
    return LT_VECTOR;
}

void MeshLayer::ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values)
{
    if ((exportKind != 1 && exportKind != 2) || f3DMode == VECTOR3D_NONE)
        return;
    // The build comes before the test of f3DProxy, so a proxy made by it is exported at once; if
    // there is none afterwards, nothing is written.
    Build3DMesh(true, nullptr);
    if (f3DProxy)
        f3DProxy->ExportHTML5(stream, exportKind, values);
}

// Frame 0 is the rest pose: the points sit at their channel values, neither deformed nor bent.
void MeshLayer::SetCurFrame(int32_t frame)
{
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i)
        fMesh.GetCurve(i)->InvalidateLength();
    // The channels read the shifted frame, while the base class and the bone deformation get the
    // layer's own.
    int32_t channelFrame = OffsetFrame(frame, TotalTimingOffset());
    KavoLayer::SetCurFrame(frame);
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i) {
        K_Curve* curve = fMesh.GetCurve(i);
        curve->fStartPercent.SetCurFrame(channelFrame);
        curve->fEndPercent.SetCurFrame(channelFrame);
        for (int32_t p = 0; p < curve->GetNumPoints(); ++p)
            curve->fCurvature[p]->SetCurFrame(channelFrame);
    }
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        K_Point* point = fMesh.GetPoint(i);
        point->fAnimPos.SetCurFrame(channelFrame);
        // Starting again from the channel value drops the last frame's deformation; without this,
        // bending would pile up on points already bent.
        point->fPos = point->fAnimPos.Value();
        point->fWidth.SetCurFrame(channelFrame);
    }
    // The test is on the layer's own frame: with a timing offset of 5, frame 0 reads the channels
    // at 5 and still stays undeformed.
    if (frame != 0) {
        DeformPointsByBones(frame);
        BendAlongFollowedCurve();
    }
    for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i)
        fMesh.GetShape(i)->SetFrame(channelFrame);
    // The script runs last, so it finds the points and shapes of this frame in place and the steps
    // above do not overwrite what it changes.
    RunLayerScript();
}

int32_t MeshLayer::CountRenderItems()
{
    if (Mesh3DLayer* proxy = Active3DProxy())
        return proxy->CountRenderItems();
    // The first item makes the proxy, which draws the whole model as one item; counting the
    // shapes here would draw it once per shape.
    if (f3DMode != VECTOR3D_NONE)
        return 1;
    return fMesh.GetNumShapes();
}

bool MeshLayer::IsFlat()
{
    if (f3DProxy)
        return false;
    // The stored answer serves only a layer that has a document and is not selected in it. The
    // selected layer is worked out afresh on each call, so edits to it count at once.
    if (fFlatCache != -1 && document && document->fSelLayer != this)
        return fFlatCache == 1;
    // The answer is stored as "not flat" first, so each early return below leaves 0 behind; only
    // passing all the tests turns it into 1.
    fFlatCache = 0;
    if (!KavoLayer::IsFlat() || f3DMode != VECTOR3D_NONE)
        return false;
    GetFollowingLayer();
    if (followLayer && followCurve && followBending)
        return false;
    // The walk starts at this layer and climbs to the root, since an ancestor's scale also
    // squashes what lies below it.
    for (KavoLayer* layer = this; layer; layer = layer->parent) {
        if (HasUnevenScaleKey(layer->fScale))
            return false;
    }
    // An interpolating switch moves this layer's points without a key in the layer's own channels,
    // so the channel test below would miss it. Without a parent the cast gives null.
    auto* switcher = dynamic_cast<SwitchLayer*>(parent);
    if (switcher && switcher->InterpMode())
        return false;
    auto* bones = parent && parent->IsBoneType() ? dynamic_cast<BoneLayer*>(parent) : nullptr;
    // Points are checked one by one only when the layer as a whole is not tied to a bone; a single
    // point with a bone of its own is then enough to rule out a flat picture.
    if (bones && parentBone == -1 && bones->fSkeleton.GetNumBones() > 0) {
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
            if (fMesh.GetPoint(i)->fParent != -1)
                return false;
        }
    }
    // A layer of exactly 1000 points still passes; 1001 does not.
    if (fMesh.GetNumPoints() > kMostPointsOfFlatLayer)
        return false;
    KavoLayerChannel info;
    for (int32_t id = 0; id < kOwnChannelEntries; ++id) {
        GetChannelInfo(id, info);
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            AnimChannel* channel = Channel(id, sub, document);
            // One key is a constant value and does not count as animation; a second key does, even
            // if both hold the same value.
            if (channel && channel->CountKeys() > 1)
                return false;
        }
    }
    fFlatCache = 1;
    return true;
}

// Each shape's effects gather their own files; the textures go into "Images".
void MeshLayer::GatherMedia(const char* folder)
{
    KavoLayer::GatherMedia(folder);
    // The base class has already been called, whatever the folder; a null or empty one skips only
    // the shapes' effects and the textures.
    if (!folder || !folder[0])
        return;
    QV_Path target(folder);
    for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i) {
        K_Style& style = fMesh.GetShape(i)->fMyStyle;
        for (K_ShapeStyle* effect : {style.fFillEffect1, style.fFillEffect2, style.fLineEffect}) {
            if (effect)
                effect->GatherMedia(document, target);
        }
    }
    GatherFileInto(folder, "/Layers/MeshLayer/Images=Images", fFillTexture);
    GatherFileInto(folder, "/Layers/MeshLayer/Images=Images", fLineTexture);
}

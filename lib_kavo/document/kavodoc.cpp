// KavoDoc: a new document, its settings, frames and timecodes, and the named styles shapes inherit.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/kavoscriptobjects.h"

// One hook shared by all documents. While it is null, LayerScriptsAllowed takes the answer to be a
// refusal.
KavoDoc::ScriptTrustCheck KavoDoc::AskScriptTrust = nullptr;

// The cast is unchecked, so the stream's pointer must have been set through SetWritingDocument. A
// null pointer stays null.
const KavoDoc* KavoDoc::WritingDocument(const QV_IoStream& stream)
{
    return static_cast<const KavoDoc*>(stream.WritingDocument());
}

void KavoDoc::SetWritingDocument(QV_IoStream& stream, const KavoDoc* document)
{
    stream.SetWritingDocument(document);
}

namespace {

// Calls visit with every vector layer under the start (the start too), at any depth.
template <typename Visitor>
void ForEachVectorLayer(KavoLayer* start, Visitor& visit)
{
    // The visitor is passed by reference through the recursion, so what it gathers is kept across
    // levels. Layers that are neither vector layers nor groups are passed over.
    if (start->LayerType() == LT_VECTOR) {
        if (auto* vector = dynamic_cast<MeshLayer*>(start))
            visit(*vector);
    } else if (start->IsGroupType()) {
        if (auto* group = dynamic_cast<GroupLayer*>(start)) {
            for (KavoLayer* child : group->fLayers)
                ForEachVectorLayer(child, visit);
        }
    }
}

// The same over one layer, or over every top-level layer without one.
template <typename Visitor>
void ForEachVectorLayer(const std::vector<KavoLayer*>& layers, KavoLayer* layer, Visitor visit)
{
    if (layer) {
        ForEachVectorLayer(layer, visit);
        return;
    }
    for (KavoLayer* top : layers)
        ForEachVectorLayer(top, visit);
}

template <typename Visitor>
void ForEachShape(MeshLayer& layer, Visitor visit)
{
    for (int32_t i = 0; i < layer.fMesh.GetNumShapes(); ++i)
        visit(*layer.fMesh.GetShape(i));
}

// Halves move away from zero: 2.5 gives 3, and -2.5 gives ceil(-3.0) = -3. NaN and infinities give
// 0. The result is clamped to the 32-bit range but returned in 64 bits, so callers can add and
// subtract it without overflow.
int64_t RoundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    double rounded = value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
    rounded = std::max(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()));
    rounded = std::min(rounded, static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int64_t>(rounded);
}

// Reads up to four integers separated by blanks, as scanf would; how many were read.
int32_t ReadIntegers(const char* text, int64_t values[4])
{
    // Stops at the first text that is no number, so "12 5 x" gives 2. Entries past the count are
    // left untouched, and a fifth number is ignored.
    int32_t count = 0;
    const char* at = text;
    while (count < 4) {
        char* end = nullptr;
        long long value = std::strtoll(at, &end, 10);
        // strtoll leaves end at the start when it finds no digits. Without this test the loop
        // would go on storing zeros until it had four.
        if (end == at)
            break;
        // strtoll itself stops at the 64-bit limits on overflow, so however long the number is, it
        // ends up clamped to 32 bits here.
        values[count++] = std::max<long long>(std::min<long long>(value, INT32_MAX), INT32_MIN);
        at = end;
    }
    return count;
}

} // namespace

KavoDoc::KavoDoc()
{
    Init();
}

KavoDoc::~KavoDoc()
{
    KavoObjectDestroyed(this, "KavoDoc");
    // Layers the history took out go while the document they belong to is whole.
    for (TakenOut& taken : fUndoTakenOut)
        taken.layer.reset();
    // Styles go before the listed layers, whose shapes may still point to them. The destructors of
    // layers and shapes must therefore not follow their style links.
    while (!fStyles.empty()) {
        delete fStyles.back();
        fStyles.pop_back();
    }
    // These styles are owned as well. A style must not be in both lists, or it would be deleted
    // twice.
    for (K_Style* style : fRemovedStyles)
        delete style;
    fRemovedStyles.clear();
    // Each layer leaves the list before it is deleted, so the list never holds a layer whose
    // destructor is running.
    while (!fLayers.empty()) {
        KavoLayer* layer = fLayers.back();
        fLayers.pop_back();
        delete layer;
    }
    // The list holds untyped pointers, and the cast is needed for the string's destructor to run.
    for (int32_t i = 0; i < fGatheredFiles.CountItems(); ++i)
        delete static_cast<QV_String*>(fGatheredFiles.ItemAt(i));
}

// Sets the starting values only. The lists of layers and styles are not touched, so this does not
// empty a document that already has content.
void KavoDoc::Init()
{
    fCameraTrack.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.7321f));
    fCameraZoom.SetValue(0, 1.0f);
    fCameraRoll.SetValue(0, 0.0f);
    fCameraPanTilt.SetValue(0, QV_Vector2(0.0f, 0.0f));
    fWidth = 872;
    fHeight = 486;
    fStartFrame = 1;
    // Frames 1 to 240 at the 24 frames per second set below make ten seconds.
    fEndFrame = 240;
    fFps = 24.0f;
    fBackColor = {255, 255, 255, 255};
    fNoiseGrain = 0;
    fAllow3D = true;
    fDepthSort = false;
    fDistanceSort = false;
    fDofEnabled = false;
    fDofDistance = 2.0f;
    fDofRange = 1.0f;
    fDofBlur = 0.05f;
    fStereoMode = 0;
    fStereoSeparation = -1.0f;
    fExtraSwfFrame = false;
    fRenderStyle = KavoRenderStyle();
    fReadError = false;
    fFileVersion = 32;
    fDirty = false;
    fCurFrame = 0;
    fName.Set("Untitled.velm");
    fSelLayer = nullptr;
    fUndoLevel = 0;
    ClearUndoStates(0);
    // The stream is created and opened once, and a further call keeps the existing one. Its
    // version is the same 32 that fFileVersion gets above.
    if (!fRedoStream) {
        fRedoStream = std::make_unique<QV_MemStream>();
        fRedoStream->Open(2048);
    }
    fRedoStream->SetVersion(32);
    fStereoEye = 0;
    fCurViewID = 0;
    fCurView = 0;
    for (int32_t i = 0; i < 4; ++i) {
        fViewIDs[i] = 0;
        fOutsideView[i] = false;
        fOutsideTilt[i] = 0.0f;
        fOutsidePan[i] = 0.0f;
        fOutsideDistance[i] = 0.0f;
        fOutsideCenter[i] = QV_Vector3(0.0f, 0.0f, 0.0f);
    }
}

// The application's setting comes first, so while it is off nobody is asked and the question stays
// open. Otherwise the hook is called at most once as long as its answer stays stored in
// fScriptTrust.
bool KavoDoc::LayerScriptsAllowed()
{
    if (!KavoGlobals::AllowLayerScripts)
        return false;
    if (fScriptTrust == SCRIPT_TRUST_UNASKED) {
        bool trusted = AskScriptTrust && AskScriptTrust(this);
        fScriptTrust = trusted ? SCRIPT_TRUST_ALLOWED : SCRIPT_TRUST_REFUSED;
    }
    return fScriptTrust == SCRIPT_TRUST_ALLOWED;
}

// A source that was never asked counts as refused, so this document does not raise the question
// itself afterwards.
void KavoDoc::TakeScriptTrust(const KavoDoc& source)
{
    fScriptTrust = source.fScriptTrust == SCRIPT_TRUST_ALLOWED ? SCRIPT_TRUST_ALLOWED : SCRIPT_TRUST_REFUSED;
}

void KavoDoc::SetPath(const char* path)
{
    fPath.Set(path ? path : "");
    fName.Set(fPath.FileName().Buffer());
}

void KavoDoc::SetShape(int32_t width, int32_t height)
{
    fWidth = width;
    fHeight = height;
}

float KavoDoc::AspectRatio() const
{
    return static_cast<float>(fWidth) / static_cast<float>(fHeight);
}

void KavoDoc::ApplyDofDefaults()
{
    fDofEnabled = KavoGlobals::ProjDofEnabled;
    fDofDistance = KavoGlobals::ProjDofDistance;
    fDofRange = KavoGlobals::ProjDofRange;
    fDofBlur = KavoGlobals::ProjDofBlur;
}

// Moves the camera and the style colours before the layers. Hidden and render-only layers are
// skipped and stay at the frame they last had.
void KavoDoc::SetCurFrame(int32_t frame)
{
    fCurFrame = frame;
    fCameraTrack.SetCurFrame(frame);
    fCameraZoom.SetCurFrame(frame);
    fCameraRoll.SetCurFrame(frame);
    fCameraPanTilt.SetCurFrame(frame);
    for (K_Style* style : fStyles) {
        style->fFillCol.SetCurFrame(frame);
        style->fLineCol.SetCurFrame(frame);
    }
    for (KavoLayer* layer : fLayers) {
        if (layer->visible && !layer->renderOnly)
            layer->SetCurFrame(frame);
    }
    // Comes last so that the sorting sees the camera and the layers at the new frame.
    DepthSort();
}

// The longest of all layers and the four camera channels. The colour channels of styles are not
// counted.
int32_t KavoDoc::AnimDuration()
{
    int32_t duration = 0;
    for (KavoLayer* layer : fLayers)
        duration = std::max(duration, layer->AnimDuration());
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&fCameraTrack), static_cast<AnimChannel*>(&fCameraZoom),
                                 static_cast<AnimChannel*>(&fCameraRoll), static_cast<AnimChannel*>(&fCameraPanTilt)})
        duration = std::max(duration, channel->Duration());
    return duration;
}

// An end frame of 0 or less stands for the length of the animation.
int32_t KavoDoc::EffectiveEndFrame()
{
    return fEndFrame > 0 ? fEndFrame : AnimDuration();
}

// Clears layers and camera. The colour channels of the styles keep their keys.
void KavoDoc::ClearAnimation()
{
    for (KavoLayer* layer : fLayers)
        layer->ClearAnimation(true);
    fCameraTrack.Clear();
    fCameraZoom.Clear();
    fCameraRoll.Clear();
    fCameraPanTilt.Clear();
}

// Divides the frame into whole seconds and the frames left over. At 24 frames per second, frame 30
// is 1.25 seconds, rounded to 1, which leaves 30 - 24 = 6 and the text 00:00:01:06.
void KavoDoc::FrameToTimecode(int32_t frame, QV_String& text) const
{
    // A frame rate of 0 or less (or not a number) has no seconds: every frame counts as a frame.
    bool usable = std::isfinite(fFps) && fFps > 0.0f;
    int64_t s = usable ? RoundHalfAway(static_cast<double>(frame) / fFps) : 0;
    int64_t f = frame - RoundHalfAway(static_cast<double>(s) * fFps);
    // Rounding to the nearest second can overshoot. Frame 40 at 24 gives 1.67, rounded to 2, and
    // 40 - 48 = -8, so one second is taken back and 16 frames remain.
    if (usable && f < 0) {
        s -= 1;
        f = frame - RoundHalfAway(static_cast<double>(s) * fFps);
    }
    if (!usable)
        f = frame;
    // At first m holds all the minutes, and the hours are taken out below. For 3725 seconds m is
    // 62, h is 1, s becomes 5 and m ends as 2. The hours must be computed before s is reduced to
    // its remainder.
    int64_t m = s / 60;
    int64_t h = 0;
    if (m >= 1) {
        h = s / 3600;
        s = s % 60;
        if (h > 0)
            m -= 60 * h;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64, h, m, s, f);
    text.Set(buffer);
}

// The fields are counted from the right, so the last number is always the frames. At 24 frames per
// second "1:06" is one second and six frames, which gives 30. Text without a leading number gives
// -1.
int32_t KavoDoc::TimecodeToFrame(const char* text) const
{
    QV_String spaced;
    // strtoll skips blanks but stops at a colon. Because of this replacement, numbers separated by
    // blanks are accepted too.
    for (const char* c = text ? text : ""; *c; ++c)
        spaced.AppendChar(*c == ':' ? ' ' : *c);
    int64_t read[4] = {0, 0, 0, 0};
    int32_t count = ReadIntegers(spaced.Buffer(), read);
    if (count == 0)
        return -1;
    int64_t h = 0, m = 0, s = 0, f = 0;
    if (count == 4) {
        h = read[0], m = read[1], s = read[2], f = read[3];
    } else if (count == 3) {
        m = read[0], s = read[1], f = read[2];
    } else if (count == 2) {
        s = read[0], f = read[1];
    } else {
        f = read[0];
    }
    // A negative frame field is returned as it stands and the other fields are ignored: "1:-6"
    // gives -6. The cast cannot overflow because ReadIntegers has clamped the value.
    if (f < 0)
        return static_cast<int32_t>(f);
    // Worked out in double, and the frames are added before the single rounding, which also clamps
    // the result to 32 bits.
    double seconds = (static_cast<double>(h) * 60.0 + static_cast<double>(m)) * 60.0 + static_cast<double>(s);
    return static_cast<int32_t>(RoundHalfAway(static_cast<double>(fFps) * seconds + static_cast<double>(f)));
}

K_Style* KavoDoc::Style(int32_t index) const
{
    if (index < 0 || index >= CountStyles())
        return nullptr;
    return fStyles[index];
}

// The first style with the name wins, so a later one of the same name is not reached by name. A
// null name is looked up as the empty one.
K_Style* KavoDoc::Style(const char* name) const
{
    for (K_Style* style : fStyles) {
        if (style->fName == (name ? name : ""))
            return style;
    }
    return nullptr;
}

// The document takes ownership and deletes the style in its destructor, so the same style must not
// be added twice. Shapes that already carry its name get their link only at the next RelinkStyles.
int32_t KavoDoc::AddStyle(K_Style* style)
{
    fStyles.push_back(style);
    return CountStyles() - 1;
}

// Unlinks the style from the shapes and, without a layer, takes it off the list. It does not
// delete the style, which from then on needs another owner. The style must not be null, because a
// shape whose name found no style also has a null link and would lose that name.
void KavoDoc::RemoveStyle(K_Style* style, KavoLayer* layer)
{
    ForEachVectorLayer(fLayers, layer, [style](MeshLayer& vector) {
        ForEachShape(vector, [style](K_Shape& shape) {
            // Pointer and name are cleared together. If the name stayed, relinking could find the
            // style again, which is still listed when only one layer is handled.
            if (shape.fInheritedStyle == style) {
                shape.fInheritedStyle = nullptr;
                shape.fInheritedStyleName.Set("");
            }
            if (shape.fInheritedStyle2 == style) {
                shape.fInheritedStyle2 = nullptr;
                shape.fInheritedStyleName2.Set("");
            }
        });
    });
    // Shapes outside the layer keep their links, so the style stays listed.
    if (layer) {
        RelinkStyles(layer);
        return;
    }
    auto found = std::find(fStyles.begin(), fStyles.end(), style);
    if (found != fStyles.end())
        fStyles.erase(found);
    // Runs after the style has left the list, so that no remaining name can lead back to it.
    RelinkStyles();
}

// The names are what counts and the pointers are derived from them. A name without a style gives a
// null link but is kept, so the link returns once such a style is listed and this runs again.
void KavoDoc::RelinkStyles(KavoLayer* layer)
{
    ForEachVectorLayer(fLayers, layer, [this](MeshLayer& vector) {
        ForEachShape(vector, [this](K_Shape& shape) {
            const QV_String& first = shape.fInheritedStyleName;
            const QV_String& second = shape.fInheritedStyleName2;
            shape.fInheritedStyle = first.IsEmpty() ? nullptr : Style(first.Buffer());
            shape.fInheritedStyle2 = second.IsEmpty() ? nullptr : Style(second.Buffer());
        });
    });
}

// Changes the names held by shapes, not the style's own name. The style must already carry the new
// name when this is called, otherwise the relinking at the end finds nothing and leaves the links
// null. An empty old name would match every shape slot without a style.
void KavoDoc::RenameStyle(const char* oldName, const char* newName, KavoLayer* layer)
{
    const char* from = oldName ? oldName : "";
    const char* to = newName ? newName : "";
    ForEachVectorLayer(fLayers, layer, [from, to](MeshLayer& vector) {
        ForEachShape(vector, [from, to](K_Shape& shape) {
            if (shape.fInheritedStyleName == from)
                shape.fInheritedStyleName.Set(to);
            if (shape.fInheritedStyleName2 == from)
                shape.fInheritedStyleName2.Set(to);
        });
    });
    RelinkStyles(layer);
}

// Compares links and not names, so a shape whose name has not been linked yet does not count as a
// user.
bool KavoDoc::IsStyleUsed(const K_Style* style, KavoLayer* layer) const
{
    // Shapes without a style hold null links, and a null argument would otherwise match them.
    if (!style)
        return false;
    bool used = false;
    ForEachVectorLayer(fLayers, layer, [style, &used](MeshLayer& vector) {
        ForEachShape(vector, [style, &used](K_Shape& shape) {
            used = used || shape.fInheritedStyle == style || shape.fInheritedStyle2 == style;
        });
    });
    return used;
}

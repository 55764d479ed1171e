// BoneLayer: the editing view. The overlay pass shows the skeleton, the bones' regions of
// influence and their physics shapes for the bone tools; every other mode draws the children as
// the group does.
//
// At frame 0 the skeleton shows its rest pose unless a bone tool is in use, so that the tools
// that set the rest pose see what they change.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kOverlayMode = 2;
// Mode 9 turns into this one in Draw while this layer is the current one, and goes back to the
// caller's value before Draw returns.
constexpr int32_t kOnionAllMode = 8;
constexpr int32_t kOnionCurrentMode = 9;
constexpr int32_t kShowBonesBit = 0x2;
// Out of 255, so about one eighth opaque. Overlapping capsules and the artwork beneath them stay
// visible.
constexpr uint8_t kRegionAlpha = 32;
// Handle length of a quarter circle drawn as one cubic Bezier, per unit of radius.
constexpr float kArcHandle = 9.0f * 2.0f / 32.0f;
const rgb_color kHighlightedParent = {102, 152, 203, 255};

bool IsTool(KavoDoc* doc, const char* name)
{
    return doc->fCurrentTool == name;
}

// Transform changes its argument in place, so the point is built here as a local and returned.
QV_Vector2 Transformed(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

void Line(XGraphics* graphics, const QV_Matrix& matrix, float x1, float y1, float x2, float y2)
{
    const QV_Vector2 from = Transformed(matrix, x1, y1);
    const QV_Vector2 to = Transformed(matrix, x2, y2);
    graphics->DrawLine(from.x, from.y, to.x, to.y);
}

// The half-width of a bone's capsule for a reach: flexible binding grows with the fourth root of
// the length, region binding with the length. Other binding modes have no region.
bool CapsuleRadius(int32_t bindingMode, float length, float reach, float& radius)
{
    // For length 4 and reach 0.5, flexible binding gives the fourth root of 0.016, about 0.356,
    // times 0.5, so 0.178; region binding gives 0.5 * 4 * 0.5 = 1. The clamp at zero keeps a
    // negative length from turning the square root into NaN.
    if (bindingMode == FLEXI_BINDING)
        radius = std::sqrt(std::sqrt(std::max(0.0f, length * 4.0f * 0.001f))) * reach;
    else if (bindingMode == REGION_BINDING)
        radius = reach * length * 0.5f;
    else
        return false;
    // A NaN or infinite length or reach makes the callers skip the bone instead of passing broken
    // points to the shape.
    return std::isfinite(radius);
}

// Restores the context's smooth-line flag on every way out.
class SmoothLines {
public:
    // The old flag is saved in the initializer list, before the body switches smoothing on;
    // reading it any later would save the new value.
    explicit SmoothLines(QV_Graphics* graphics) : fGraphics(graphics), fSaved(graphics->fSmoothing)
    {
        graphics->SetSmoothing(true);
    }
    ~SmoothLines() { fGraphics->SetSmoothing(fSaved); }
    // A copy would restore the flag a second time, at a moment nobody expects.
    SmoothLines(const SmoothLines&) = delete;
    SmoothLines& operator=(const SmoothLines&) = delete;

private:
    // Not owned; the context has to outlive this guard.
    QV_Graphics* fGraphics;
    bool fSaved;
};

} // namespace

void BoneLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                     KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (!doc || !graphics || !drawMode)
        return;
    SyncCurFrame(doc);
    const int32_t entryMode = *drawMode;
    // With this layer current, the children are drawn in mode 8 in place of 9, as none of them is
    // the current layer itself. The mode is shared through the pointer, hence the saved entry
    // value.
    if (*drawMode == kOnionCurrentMode && currentLayer == this)
        *drawMode = kOnionAllMode;
    // The reset changes only the pose fields; the matrix rebuild further down makes it visible.
    // With either of these two tools in use the bones keep the pose they have.
    if (doc->CurFrame() == 0 && !IsTool(doc, "QV_ManipulateBones") && !IsTool(doc, "QV_BoneStrength"))
        ResetBonesToChannels();

    // The decision is kept in a variable so that the push here and the pop at the end always
    // agree, whatever the script or the children change in between.
    const bool masked = MasksWhileEditing(graphics->fDrawing.QualityFlags())
                        && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
    if (masked)
        graphics->PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);
    RunLayerScript();
    // Comes after the reset and the script, so that a pose changed by either is in the matrices
    // before the skeleton or any child is drawn.
    fSkeleton.UpdateBoneMatrix(-1);
    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);

    if (*drawMode == kOverlayMode)
        DrawOverlay(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    else
        DrawChildrenInOrder(doc, graphics, scratch, drawMode, currentLayer, editState, settings);

    // Undone in reverse order: the transform was pushed inside the mask, so it has to go first.
    graphics->Pop();
    if (masked)
        graphics->PopMask();
    if (*drawMode == kOnionAllMode)
        *drawMode = entryMode;
}

// Reads the channels at the layer's curFrame and leaves the matrices stale, so the caller must
// rebuild them. Angle limits and locks are not applied again here.
void BoneLayer::ResetBonesToChannels()
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        bone->fPos = bone->fAnimPos.GetValue(curFrame);
        bone->fAngle = bone->fAnimAngle.GetValue(curFrame);
        bone->fScale = bone->fAnimScale.GetValue(curFrame);
    }
}

void BoneLayer::DrawOverlay(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                            KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings,
                            KavoLayer* onlyChild)
{
    const bool atFrameZero = doc->CurFrame() == 0;
    const bool manipulating = IsTool(doc, "QV_ManipulateBones") || IsTool(doc, "QV_OffsetBone");
    if (currentLayer == this) {
        // When the layer is current but not selected for editing in this view, none of its
        // decorations appear, the origin marker included.
        if (!IsSelectedForEditing(graphics->fDrawing.QualityFlags()))
            return;
        // Regions and physics shapes exclude each other. At frame 0 the bone tools win; otherwise
        // the shapes appear if physics is in effect at the document's frame.
        if (atFrameZero && (manipulating || IsTool(doc, "QV_BoneStrength")))
            DrawBoneRegions(graphics, doc, true);
        else if (IsPhysicsInEffect(doc->CurFrame()))
            DrawBonePhysicsShapes(graphics, doc, true);
        DrawSkeleton(graphics, doc, true);
        graphics->SetColor(KavoGlobals::InacCol);
        DrawOriginMarker(graphics, origin.x, origin.y);
        return;
    }
    for (KavoLayer* child : fLayers) {
        // Groups are visited even when they are not current, because the current layer may lie
        // deeper inside them. Other children are drawn only if they are the current layer.
        if ((onlyChild && child != onlyChild) || (child != currentLayer && !child->IsGroupType()))
            continue;
        child->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
        // A group that was merely passed through gets no skeleton after it; only the direct parent
        // of the current layer goes on from here.
        if (child != currentLayer)
            continue;
        const bool binding = IsTool(doc, "QV_BindLayer");
        // The binding tool shows the child's bone through the selection itself, so the previous
        // bone selection is overwritten by drawing. A child with a negative parent bone matches no
        // index and leaves every bone deselected.
        if (binding) {
            for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
                if (K_Bone* bone = fSkeleton.GetBone(i))
                    bone->fSelected = i == child->LayerParentBone();
            }
        }
        const bool active = (binding && child->LayerParentBone() >= 0) || child->LayerType() == LT_VECTOR
                            || manipulating;
        // Both the view's flags and the layer's own must have the bit set; either one alone hides
        // the skeleton.
        if ((graphics->fDrawing.QualityFlags() & kShowBonesBit) && (qualityFlags & kShowBonesBit)) {
            if (atFrameZero && manipulating)
                DrawBoneRegions(graphics, doc, active);
            DrawSkeleton(graphics, doc, active);
        }
    }
}

bool BoneLayer::HidesBone(K_Bone& bone) const
{
    if (!KavoGlobals::HideControlledBones || curFrame < 1)
        return false;
    // Scale control and an active lock do not hide a bone; DrawSkeleton only gives such bones the
    // inactive colour.
    return bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fBoneDynamics.Value();
}

bool BoneLayer::ShowsRestPose(KavoDoc* doc)
{
    return doc->CurFrame() == 0 && !doc->BoneToolActive();
}

void BoneLayer::DrawSkeleton(XGraphics* graphics, KavoDoc* doc, bool active)
{
    if (!graphics || !doc)
        return;
    // The parent of a bone selected on its own stands out, so the chain being posed can be seen.
    int32_t selectedCount = 0;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        const K_Bone* bone = fSkeleton.GetBone(i);
        selectedCount += bone && bone->fSelected ? 1 : 0;
    }
    const K_Bone* only = selectedCount == 1 ? fSkeleton.GetBone(fSkeleton.SelectedBoneID()) : nullptr;
    // A selected root has parent -1, which equals no bone index, so nothing is highlighted. The
    // same value serves when no bone or several are selected.
    const int32_t highlighted = only ? only->fParent : -1;
    const bool restPose = ShowsRestPose(doc) && TotalTimingOffset() == 0;
    SmoothLines smooth(graphics);
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || HidesBone(*bone))
            continue;
        const bool controlled = bone->fIKLock.Value() || bone->fAngleControlParent >= 0
                                || bone->fPosControlParent >= 0 || bone->fScaleControlParent >= 0
                                || bone->fBoneDynamics.Value();
        // The order decides between overlapping states: inactive drawing beats everything, then
        // selection, then the highlighted parent. A controlled bone is dimmed only if it is
        // neither selected nor highlighted.
        if (!active || (!bone->fSelected && i != highlighted && controlled))
            graphics->SetColor(KavoGlobals::InacCol);
        else if (bone->fSelected)
            graphics->SetColor(KavoGlobals::SelCol);
        else if (i == highlighted)
            graphics->SetColor(kHighlightedParent);
        else
            graphics->SetColor(KavoGlobals::ElemCol);
        const QV_Matrix& matrix = restPose ? bone->fRestMatrix : bone->fMovedMatrix;
        const float length = bone->fLength;
        // The bone is a thin kite, widest close to its base. At length 2, w is 0.15, so the
        // corners lie at (0.15, 0.15) and (0.15, -0.15) and the point at (2, 0).
        const float w = 0.075f * length;
        Line(graphics, matrix, 0.0f, 0.0f, length, 0.0f);
        Line(graphics, matrix, 0.0f, 0.0f, w, w);
        Line(graphics, matrix, w, w, length, 0.0f);
        Line(graphics, matrix, 0.0f, 0.0f, w, -w);
        Line(graphics, matrix, w, -w, length, 0.0f);
        Line(graphics, matrix, w, w, w, -w);
        if (active && bone->fSelected && bone->fConstraints) {
            // The limits are relative to the angle at frame 0, while the matrix already includes
            // the current angle, so the turn since then is taken off. With 0.5 at frame 0, 0.8 now
            // and limits of -1 and 1, the lines lie at -1.3 and 0.7 from the bone's axis.
            const float turned = bone->fAngle - bone->fAnimAngle.GetValue(0);
            const float half = length / 2.0f;
            for (float limit : {bone->fMinConstraint, bone->fMaxConstraint}) {
                const float angle = limit - turned;
                Line(graphics, matrix, 0.0f, 0.0f, half * std::cos(angle), half * std::sin(angle));
            }
        }
    }
}

rgb_color BoneLayer::RegionColor(K_Bone& bone)
{
    if (bone.fSelected)
        return KavoGlobals::SelCol;
    return bone.fIKLock.Value() ? KavoGlobals::InacCol : KavoGlobals::ElemCol;
}

void BoneLayer::DrawBoneRegions(XGraphics* graphics, KavoDoc* doc, bool active)
{
    if (!graphics || !doc)
        return;
    const bool restPose = ShowsRestPose(doc);
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        float radius = 0.0f;
        if (!bone || HidesBone(*bone)
            || !CapsuleRadius(fSkeleton.fBindingMode, bone->fLength, bone->fStrength, radius))
            continue;
        rgb_color color = active ? RegionColor(*bone) : KavoGlobals::InacCol;
        // The colour is a copy, so changing its alpha does not touch the global colours.
        color.a = kRegionAlpha;
        graphics->SetColor(color);
        FillCapsule(graphics, restPose ? bone->fRestMatrix : bone->fMovedMatrix, bone->fLength, radius);
    }
}

void BoneLayer::DrawBonePhysicsShapes(XGraphics* graphics, KavoDoc* doc, bool)
{
    if (!graphics || !doc)
        return;
    const bool restPose = ShowsRestPose(doc);
    // The walk starts at the parent, so the layer's own physics switch plays no part. With two
    // enabled ancestors the translucent capsules are laid down twice and look denser.
    for (KavoLayer* up = parent; up; up = up->Parent()) {
        auto* group = up->IsGroupType() ? dynamic_cast<GroupLayer*>(up) : nullptr;
        if (!group || !group->IsPhysicsEnabled(doc->CurFrame()))
            continue;
        for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
            K_Bone* bone = fSkeleton.GetBone(i);
            if (!bone)
                continue;
            // A negative physics radius means the bone has none of its own and uses its strength.
            // The small tolerance lets a stored zero count as a real radius of zero.
            const float reach = bone->fPhysicsRadius > -0.000001f ? bone->fPhysicsRadius : bone->fStrength;
            float radius = 0.0f;
            if (!CapsuleRadius(fSkeleton.fBindingMode, bone->fLength, reach, radius))
                continue;
            rgb_color color = RegionColor(*bone);
            color.a = kRegionAlpha;
            graphics->SetColor(color);
            FillCapsule(graphics, restPose ? bone->fRestMatrix : bone->fMovedMatrix, bone->fLength, radius);
        }
    }
}

// Straight along both sides, a half circle of two quarter arcs around each end.
void BoneLayer::FillCapsule(XGraphics* graphics, const QV_Matrix& matrix, float length, float radius)
{
    const float r = radius;
    // For radius 1 the handle is 0.5625. The outline runs from (0, r) along one side, around the
    // tip, back along the other side and around the base to its starting point; the edges must
    // stay in this order for the shape to close.
    const float k = r * kArcHandle;
    auto at = [&matrix](float x, float y) { return Transformed(matrix, x, y); };
    graphics->BeginShape();
    graphics->AddEdge(at(0.0f, r), at(length, r));
    graphics->AddBezier(at(length, r), at(length + k, r), at(length + r, k), at(length + r, 0.0f));
    graphics->AddBezier(at(length + r, 0.0f), at(length + r, -k), at(length + k, -r), at(length, -r));
    graphics->AddEdge(at(length, -r), at(0.0f, -r));
    graphics->AddBezier(at(0.0f, -r), at(-k, -r), at(-r, -k), at(-r, 0.0f));
    graphics->AddBezier(at(-r, 0.0f), at(-r, k), at(-k, r), at(0.0f, r));
    graphics->EndShape();
}

// The group layer's editing-view drawing: hands the canvas's draw mode down the tree so that
// layers below, at and above the current layer are told apart.
//
// The mode is shared through the pointer: once the current layer has been drawn anywhere
// below, every later layer of every group up the tree sees mode 3.
#include "lib_kavo/layers/group/grouplayer.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kMaskingBit = 0x40;

// The mode travels as a plain int32_t behind drawMode and is rewritten while the tree is drawn, so
// the numbers have to match the ones callers pass in.
enum {
    DRAW_BELOW = 0,
    DRAW_CURRENT = 1,
    DRAW_OVERLAY = 2,
    DRAW_ABOVE = 3,
    DRAW_EDITOR_RENDER = 4,
    DRAW_SWF = 5,
    DRAW_ONION_ALL = 8,
    DRAW_ONION_CURRENT = 9
};

// In these modes, reaching the current layer leaves the mode alone, so the below/current/above
// sequence never starts.
bool IsOnionOrRender(int32_t mode)
{
    return mode == DRAW_EDITOR_RENDER || mode == DRAW_ONION_ALL || mode == DRAW_ONION_CURRENT;
}

} // namespace

// Both sides must agree: the bit has to be set in the layer's own qualityFlags and in the flags of
// the view being drawn.
bool GroupLayer::MasksWhileEditing(int32_t viewFlags) const
{
    return (qualityFlags & kMaskingBit) != 0 && (viewFlags & kMaskingBit) != 0;
}

void GroupLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                      KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (!doc || !graphics || !drawMode)
        return;
    SyncCurFrame(doc);
    const int32_t entryMode = *drawMode;
    // When this group is the current layer, its whole subtree is drawn as DRAW_ONION_ALL. The
    // entry mode is put back at the end, so siblings drawn later see DRAW_ONION_CURRENT again.
    if (*drawMode == DRAW_ONION_CURRENT && currentLayer == this)
        *drawMode = DRAW_ONION_ALL;

    const int32_t viewFlags = graphics->fDrawing.QualityFlags();
    const bool masked = MasksWhileEditing(viewFlags)
        && (fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL);
    // The mask goes on outside the transform's Push and Pop, so it must come off after the Pop to
    // keep the two nested.
    if (masked)
        graphics->PushMask(fGroupMask == GROUP_MASK_SHOW_ALL);

    RunLayerScript();
    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);

    if (*drawMode == DRAW_OVERLAY) {
        if (currentLayer == this) {
            if (IsSelectedForEditing(viewFlags)) {
                graphics->SetColor(KavoGlobals::InacCol);
                DrawOriginMarker(graphics, origin.x, origin.y);
            }
        } else {
            // The overlay pass only looks for the current layer: other groups are entered because
            // it may lie inside them, and remaining children are skipped. Visibility is not tested
            // on this path.
            for (KavoLayer* child : fLayers) {
                if (child == currentLayer || child->IsGroupType())
                    child->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
            }
        }
    } else {
        DrawChildrenInOrder(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }

    graphics->Pop();
    if (masked)
        graphics->PopMask();
    // Only the onion mode is restored. A change to DRAW_ABOVE made below must survive the return,
    // since that is how layers of the groups further up learn that the current layer has been
    // passed.
    if (*drawMode == DRAW_ONION_ALL)
        *drawMode = entryMode;
}

void GroupLayer::DrawChildrenInOrder(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                     int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                                     RenderSettings* settings)
{
    // Copied: a child's drawing may not reorder the list we walk.
    const std::vector<KavoLayer*> order = fDepthLayers;
    for (KavoLayer* child : order)
        DrawDepthEntry(child, doc, graphics, scratch, drawMode, currentLayer, editState, settings);
}

void GroupLayer::DrawDepthEntry(KavoLayer* child, KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                                RenderSettings* settings)
{
    const bool isCurrent = child == currentLayer;
    // With children A, B, C, B current and entry mode 0, A is drawn with 0, B with 1 and C with 3.
    // A current group is left out here, so its children are still drawn with the mode it was
    // reached in.
    if (isCurrent && !IsOnionOrRender(*drawMode) && !child->IsGroupType())
        *drawMode = DRAW_CURRENT;
    const bool forSwf = *drawMode == DRAW_SWF;
    const bool hiddenEditOnly = child->IsEditOnly() && (*drawMode == DRAW_EDITOR_RENDER || forSwf);
    if (!hiddenEditOnly && child->IsVisibleAtFrame(doc, forSwf, false, -1))
        child->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    // This runs even if the current layer was hidden and not drawn, so the layers after it still
    // count as above. It applies to a current group too.
    if (isCurrent && !IsOnionOrRender(*drawMode))
        *drawMode = DRAW_ABOVE;
}

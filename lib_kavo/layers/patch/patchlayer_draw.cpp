// PatchLayer: the editing view. With masking on, the disc goes into a new mask level, the
// target's strokes are taken out of it without being drawn, and the target's fills are drawn
// through it; mode 2 shows the disc's outline and the origin of the selected current patch.
#include "lib_kavo/layers/patch/patchlayer.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kOverlayMode = 2;
constexpr int32_t kSwfMode = 5;
constexpr int32_t kOnionAllMode = 8;
constexpr int32_t kOnionCurrentMode = 9;
constexpr int32_t kMaskingBit = 0x40;

} // namespace

void PatchLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                      KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    if (!doc || !graphics || !drawMode)
        return;
    SetDocument(doc);
    const int32_t mode = *drawMode;
    // A movie has no mask for the target to be drawn through: it would get the target's shapes
    // whole, twice, above the layers that cover the target.
    if (mode == kOnionAllMode || mode == kOnionCurrentMode || mode == kSwfMode)
        return;
    MeshLayer* target = DrawableTarget(doc);
    if (!target)
        return;
    BorrowedBone bone(*this, *target);
    SyncCurFrame(doc);
    RunLayerScript();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);

    if (mode == kOverlayMode) {
        if (currentLayer != this || !IsSelectedForEditing(graphics->fDrawing.QualityFlags()))
            return;
        graphics->Push();
        graphics->ApplyMatrix(placement);
        const bool smoothing = graphics->fSmoothing;
        graphics->SetSmoothing(true);
        graphics->SetColor(KavoGlobals::ElemCol);
        graphics->FrameCircle(kDiscRadius, 0.0f, 0.0f);
        graphics->SetColor(KavoGlobals::InacCol);
        DrawOriginMarker(graphics, origin.x, origin.y);
        graphics->SetSmoothing(smoothing);
        graphics->Pop();
        return;
    }
    if (graphics->fDrawing.QualityFlags() & kMaskingBit)
        DrawMasked(doc, graphics, target, placement, scratch, drawMode, currentLayer, editState, settings);
}

void PatchLayer::DrawMasked(KavoDoc* doc, XGraphics* graphics, MeshLayer* target, const QV_Matrix& placement,
                            const QV_PixelBuffer& scratch, int32_t* drawMode, KavoLayer* currentLayer,
                            int32_t* editState, RenderSettings* settings)
{
    // With every mask level taken (or no memory for the plane) the disc would be painted into
    // the view and the caller's level popped afterwards; the patch draws nothing instead.
    const int32_t maskLevel = graphics->fMaskLevel;
    graphics->PushMask(false);
    if (graphics->fMaskLevel == maskLevel)
        return;
    graphics->SetFillMode(FM_SET_MASK);
    graphics->ResetDrawnBounds();
    const bool tracking = graphics->fTrackBounds;
    graphics->fTrackBounds = true;
    graphics->Push();
    graphics->ApplyMatrix(placement);
    graphics->SetColor(255, 255, 255, 255);
    graphics->FillCircle(kDiscRadius, 0.0f, 0.0f);
    const QV_Graphics::DrawnBounds bounds = graphics->fDrawnBounds;
    graphics->Pop();
    graphics->fTrackBounds = tracking;
    graphics->SetFillMode(FM_FILL);

    fOffscreen = bounds.minX > graphics->Width() - 1 || bounds.minY > graphics->Height() - 1 || bounds.maxX < 0
        || bounds.maxY < 0;
    if (!fOffscreen) {
        // The passes and masking modes go through the drawing, so the target itself is left as
        // it is for whoever else draws it meanwhile.
        DrawingState& drawing = graphics->fDrawing;
        SavedSwitches saved(drawing);
        drawing.fPatchTarget = target;
        drawing.fPatchPass = 1;
        drawing.fPatchMasking = MM_SUB_MASK_INVIS;
        target->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
        drawing.fPatchPass = 0;
        drawing.fPatchMasking = MM_MASKED;
        target->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }
    graphics->PopMask();
}

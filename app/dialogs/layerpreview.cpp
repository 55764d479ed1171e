// LayerPreview: the editing view's drawing of one layer, on a context of the preview's own.
#include "app/dialogs/layerpreview.h"

#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

LayerPreview::LayerPreview() = default;

void LayerPreview::Invalidate()
{
    // The back image may have been made again since the last render: aim afresh.
    if (AimAtLayerImage())
        DrawPreview();
    QV_View::Invalidate();
}

void LayerPreview::Render()
{
    if (AimAtLayerImage())
        DrawPreview();
}

bool LayerPreview::AimAtLayerImage()
{
    const QV_PixelBuffer* image = LayerImage();
    if (!image || fGraphics.SetTarget(image) != 0) {
        fGraphics.SetTarget(nullptr);
        return false;
    }
    // The same size again keeps the pixels.
    fScratch.Allocate(image->width, image->height, 32);
    return true;
}

void LayerPreview::DrawPreview()
{
    if (!fDoc || !fGraphics.HasTarget())
        return;
    const QV_PixelBuffer target = fGraphics.fTarget;
    FillImage(target, fDoc->BackCol());
    SetImageAlpha(target, 0);
    if (fLayer) {
        DrawingState& drawing = fGraphics.fDrawing;
        const int32_t savedFlags = drawing.fQualityFlags;
        const int32_t savedPen = fGraphics.fPenWidth;
        drawing.fQualityFlags = fSmooth ? kSmoothQualityFlags : kQualityFlags;
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.SetPenWidth(kPenWidth);
        QV_PixelBuffer scratch;
        fScratch.GetPixelBuffer(scratch);
        int32_t drawMode = kDrawMode;
        int32_t editState = 0;
        fGraphics.BeginDraw();
        fLayer->Draw(fDoc, &fGraphics, scratch, &drawMode, nullptr, &editState, nullptr);
        fGraphics.EndDraw();
        fGraphics.fViewMode = VIEW_PIXELS;
        fGraphics.BeginDraw();
        fGraphics.EndDraw();
        drawing.fQualityFlags = savedFlags;
        // The outline is a single pixel wide.
        fGraphics.SetPenWidth(float(savedPen));
    }
    fGraphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    fGraphics.FrameRect(0, 0, target.width - 1, target.height - 1);
}

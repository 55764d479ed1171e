// ImagePreview: a drawing context of the view's own, aimed at its part of the back image.
#include "app/dialogs/imagepreview.h"

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"

ImagePreview::ImagePreview() = default;

ImagePreview::~ImagePreview() = default;

void ImagePreview::Invalidate()
{
    // The back image may have been made again since the last render: aim afresh.
    if (AimAtLayerImage())
        Draw();
    QV_View::Invalidate();
}

void ImagePreview::Render()
{
    if (AimAtLayerImage())
        Draw();
}

bool ImagePreview::AimAtLayerImage()
{
    const QV_PixelBuffer* image = LayerImage();
    if (!image || fGraphics.SetTarget(image) != 0) {
        fGraphics.SetTarget(nullptr);
        return false;
    }
    return true;
}

void ImagePreview::Draw()
{
    if (!fGraphics.HasTarget())
        return;
    const int32_t right = fGraphics.Width() - 1;
    const int32_t bottom = fGraphics.Height() - 1;
    fGraphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    fGraphics.FillRect(0, 0, right, bottom);
    QV_PixelBuffer picture;
    if (fImage && fImage->GetPixelBuffer(picture) == 0)
        fGraphics.DrawImageAlpha(picture, 0.0f, 0.0f, false);
    fGraphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    fGraphics.FrameRect(0, 0, right, bottom);
}

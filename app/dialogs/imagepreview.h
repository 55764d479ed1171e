// ImagePreview: a view that shows one picture at its top left, framed by its bounds.
#pragma once

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/qv_view.h"

class QV_BaseImage;

// The owner sets fImage, sizes the view and calls Invalidate whenever the picture changed.
class ImagePreview : public QV_View {
public:
    ImagePreview();
    ~ImagePreview() override;

    // Draws into the layer's back image at once, then shows it.
    void Invalidate() override;
    // Aims the drawing context at the view's part of the back image and draws.
    void Render() override;
    // WindowBackground, the picture with its alpha, and a WidgetOutline frame. Nothing without
    // a target.
    void Draw();

    // Not owned; null shows the background and the frame.
    const QV_BaseImage* fImage = nullptr;

private:
    bool AimAtLayerImage();

    QV_Graphics fGraphics;
};

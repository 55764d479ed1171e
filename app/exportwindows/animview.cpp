// AnimView: draws the frame image over the interface background and follows the drag.
#include "app/exportwindows/animview.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"

// Draws a frame image over the background at a position derived from two drag offsets. The
// constructor sets the offsets to the centred position, and ClampOffsets and Render both pass them
// through ImageStart, which corrects them in place. Render works the position out anew from the
// current view and pixel sizes, so a resized view or a changed image needs no other call.
AnimView::AnimView(const QV_BaseImage* image, const QV_Rect& frame)
    : DragImageView(frame)
    , fImage(image)
{
    // What centring puts it at, kept as the offsets from which dragging starts.
    const int32_t imageWidth = image ? image->Width() : 0;
    const int32_t imageHeight = image ? image->Height() : 0;
    fHorizontalOffset = (Width() - 1) / 2 - imageWidth / 2;
    fVerticalOffset = (Height() - 1) / 2 - imageHeight / 2;
    ImageStart(Width(), imageWidth, fHorizontalOffset);
    ImageStart(Height(), imageHeight, fVerticalOffset);
}

int32_t AnimView::ImageStart(int32_t viewSide, int32_t imageSide, int32_t& offset)
{
    // The offset counts only on this branch: a view of 200 and an image of 300 give a lowest of
    // -99, so an offset of -120 becomes -99 and 15 becomes 0. A view of 300 with an image of 200
    // ignores it and starts at 149 - 100 = 49.
    if (imageSide - viewSide > 1) {
        const int32_t lowest = viewSide + 1 - imageSide;
        if (offset < lowest)
            offset = lowest;
        if (offset > 0)
            offset = 0;
        return offset;
    }
    return (viewSide - 1) / 2 - imageSide / 2;
}

void AnimView::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    QV_PixelBuffer pixels;
    if (!fImage || fImage->GetPixelBuffer(pixels) != 0)
        return;
    const int32_t x = ImageStart(Width(), pixels.width, fHorizontalOffset);
    const int32_t y = ImageStart(Height(), pixels.height, fVerticalOffset);
    graphics->DrawImage(pixels, static_cast<float>(x), static_cast<float>(y));
}

void AnimView::ClampOffsets()
{
    ImageStart(Width(), fImage ? fImage->Width() : 0, fHorizontalOffset);
    ImageStart(Height(), fImage ? fImage->Height() : 0, fVerticalOffset);
}

// LayerImageBounds: the box a compositing layer wrote into, trusted only item by item.
#include "lib_kavo/draw/layerimagebounds.h"

#include <algorithm>

// Keeps one box, and block marks in fBlocks, of where the tracked layer wrote into its image.
// Start begins empty, Add and AddMarked widen the box, EndItem falls back to the whole image after
// an unvouched item, and Box reads the result. Calls that name a layer and an image go through
// Tracks first, and one that doesn't match changes nothing. Box edges are inclusive.
void LayerImageBounds::Start(const KavoLayer* layer, const QV_PixelBuffer& image)
{
    fLayer = layer;
    fPixels = image.pixels;
    fWidth = image.width;
    fHeight = image.height;
    fAny = false;
    fBox = QV_Rect();
    fOwesFinish = false;
    fBlocks.Start(image);
}

void LayerImageBounds::Stop()
{
    fLayer = nullptr;
    fPixels = nullptr;
    fOwesFinish = false;
    fBlocks.Stop();
}

// Another buffer of the same layer does not match: the pixel pointer and both sizes must be those
// given to Start.
bool LayerImageBounds::Tracks(const KavoLayer* layer, const QV_PixelBuffer& pixels) const
{
    return fLayer && layer == fLayer && pixels.pixels == fPixels && pixels.width == fWidth
        && pixels.height == fHeight;
}

void LayerImageBounds::EndItem(bool vouched)
{
    if (!fLayer || vouched)
        return;
    fBlocks.Invalidate();
    fAny = true;
    // An unvouched item may have written anywhere; a 100 by 50 image gets the box 0, 0, 99, 49.
    fBox = QV_Rect(0, 0, fWidth - 1, fHeight - 1);
}

void LayerImageBounds::Include(const QV_Rect& rect)
{
    QV_Rect cut(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, fWidth - 1),
                std::min(rect.bottom, fHeight - 1));
    // With width 100, left -5 and right 120 become 0 and 99, while 110 to 120 becomes 110 to 99
    // and is dropped.
    if (cut.left > cut.right || cut.top > cut.bottom)
        return;
    if (fAny)
        fBox.Union(cut);
    else
        fBox = cut;
    fAny = true;
}

void LayerImageBounds::Add(const KavoLayer* layer, const QV_PixelBuffer& pixels, const QV_Rect& rect)
{
    if (!Tracks(layer, pixels))
        return;
    Include(rect);
    const QV_Rect cut(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, fWidth - 1),
                      std::min(rect.bottom, fHeight - 1));
    // Marks use the same cut as the box, so they stay inside the image.
    if (fBlocks.Valid() && cut.left <= cut.right && cut.top <= cut.bottom)
        fBlocks.MarkRows(cut.top, cut.bottom, cut.left, cut.right);
}

// Widens the box only; the blocks are left for the caller to have marked, through the pointer
// Marks gives.
void LayerImageBounds::AddMarked(const KavoLayer* layer, const QV_PixelBuffer& pixels, const QV_Rect& rect)
{
    if (Tracks(layer, pixels))
        Include(rect);
}

WrittenBlocks* LayerImageBounds::Marks(const KavoLayer* layer, const QV_PixelBuffer& image)
{
    return Tracks(layer, image) && fBlocks.Valid() && fBlocks.Covers(image) ? &fBlocks : nullptr;
}

bool LayerImageBounds::Box(const KavoLayer* layer, const QV_PixelBuffer& image, QV_Rect& box) const
{
    if (!Tracks(layer, image)) {
        box = QV_Rect(0, 0, image.width - 1, image.height - 1);
        return image.width > 0 && image.height > 0;
    }
    // When this returns false nothing was written, and box has no meaning.
    box = fBox;
    return fAny;
}

void LayerImageBounds::SetBox(const KavoLayer* layer, const QV_PixelBuffer& image, bool any, const QV_Rect& box)
{
    if (!Tracks(layer, image))
        return;
    // The marks stay only if the box is unchanged.
    if (!(any && fAny && box == fBox))
        fBlocks.Invalidate();
    // Clearing fAny makes Include replace the box, so it can shrink as well as grow.
    fAny = false;
    if (any)
        Include(box);
}

bool LayerImageBounds::OweFinish(const KavoLayer* layer, const QV_PixelBuffer& image, uint8_t opacity)
{
    if (!Tracks(layer, image))
        return false;
    fOwesFinish = true;
    fOwedOpacity = opacity;
    return true;
}

bool LayerImageBounds::TakeOwedFinish(uint8_t& opacity)
{
    const bool owed = fLayer && fOwesFinish;
    // A finish is handed out once; opacity counts only when the result is true.
    fOwesFinish = false;
    opacity = fOwedOpacity;
    return owed;
}

bool LayerImageBounds::Lend(const KavoLayer* layer, const KavoLayer* child, const QV_PixelBuffer& image)
{
    if (!child || !Tracks(layer, image))
        return false;
    // Only the owner changes, so the child's writes join the same box and marks, and calls naming
    // layer no longer match meanwhile.
    fLayer = child;
    return true;
}

// ScratchBounds: the box the last buffered passes wrote into the scratch buffer.
#include "lib_kavo/draw/scratchbounds.h"

#include <algorithm>

#include "framework/graphics/images/pixelfill.h"

namespace {

// Keeps clearing cheap while Clear and Wrote alternate on a buffer of unchanged address and shape.
const rgb_color kClear = {0, 0, 0, 0};

} // namespace

bool ScratchBounds::Knows(const QV_PixelBuffer& scratch) const
{
    return fPixels && scratch.pixels == fPixels && scratch.width == fWidth && scratch.height == fHeight
        && scratch.rowBytes == fRowBytes;
}

void ScratchBounds::Clear(const QV_PixelBuffer& scratch)
{
    if (!Knows(scratch))
        FillImage(scratch, kClear);
    else if (fAny)
        FillImageRect(scratch, kClear, fDirty.left, fDirty.top, fDirty.right, fDirty.bottom);
    // A pass that does not report leaves no box, so the next Clear fills everything.
    Forget();
}

void ScratchBounds::Wrote(const QV_PixelBuffer& scratch, const QV_Rect& rect)
{
    fPixels = scratch.pixels;
    fWidth = scratch.width;
    fHeight = scratch.height;
    fRowBytes = scratch.rowBytes;
    // Replaces the old box instead of growing it, which is right only after a Clear.
    fDirty = QV_Rect(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, scratch.width - 1),
                     std::min(rect.bottom, scratch.height - 1));
    // Columns 120 to 130 in a width of 100 become 120 to 99: nothing written.
    fAny = fDirty.left <= fDirty.right && fDirty.top <= fDirty.bottom;
}

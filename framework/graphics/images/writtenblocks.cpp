// WrittenBlocks: the marks of the blocks a drawing wrote, cleared row by row where set.
#include "framework/graphics/images/writtenblocks.h"

#include <algorithm>

// Readies a bitmap with one bit per 64-pixel block for a new image, reusing the allocation while
// the shape stays the same and zeroing only the rows touched since the last clearing.
void WrittenBlocks::Start(const QV_PixelBuffer& image)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        fPixels = nullptr;
        return;
    }
    // Rounds up: a width of 130 takes 3 blocks.
    const int32_t blocks = (image.width + (1 << kBlockShift) - 1) >> kBlockShift;
    const int32_t words = (blocks + 63) / 64;
    if (image.width != fWidth || image.height != fHeight || words != fWords) {
        fWidth = image.width;
        fHeight = image.height;
        fWords = words;
        fBits.assign(static_cast<size_t>(fHeight) * fWords, 0);
        fTop = 0;
        fBottom = -1;
    }
    fPixels = image.pixels;
    Clear();
    fValid = true;
}

void WrittenBlocks::Clear()
{
    if (fTop <= fBottom)
        std::fill(fBits.begin() + static_cast<ptrdiff_t>(fTop) * fWords,
                  fBits.begin() + static_cast<ptrdiff_t>(fBottom + 1) * fWords, 0);
    // An empty range: the first row touched next becomes both top and bottom.
    fTop = fHeight;
    fBottom = -1;
}

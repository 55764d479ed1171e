// Adjusting one image's colours and alpha in place: invert, tint, set, remap and unpremultiply.
#include "framework/graphics/filters/imageadjust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagefinish.h"
#include "framework/graphics/images/finishrows.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/pixelkernels.h"

namespace {

// The first and last column of a 32-bit row whose alpha is above 0; false when there is none.
// Mostly empty rows of layer images are the common case, so the row is read two pixels at a
// time from each end.
bool RowAlphaSpan(const uint8_t* row, int32_t width, int32_t& first, int32_t& last)
{
    // Written out as bytes and then copied into the word, so the mask picks the two alpha bytes of
    // a pixel pair whatever the byte order of the processor.
    static const uint8_t kAlphaBytes[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    uint64_t mask;
    std::memcpy(&mask, kAlphaBytes, sizeof mask);
    int32_t x = 0;
    for (uint64_t pair; x + 2 <= width; x += 2) {
        std::memcpy(&pair, row + 4 * static_cast<ptrdiff_t>(x), sizeof pair);
        if (pair & mask)
            break;
    }
    // The pair loop stops at a pair that has alpha in either pixel, or when at most one pixel is
    // left. This loop settles which: with width 5 and only pixel 3 visible, it starts at x = 2 and
    // moves to 3.
    while (x < width && row[4 * static_cast<ptrdiff_t>(x) + 3] == 0)
        ++x;
    if (x >= width)
        return false;
    first = x;
    int32_t end = width;
    // Pairs are read only to the right of first, which is already known to be visible.
    for (uint64_t pair; end - 2 > first; end -= 2) {
        std::memcpy(&pair, row + 4 * static_cast<ptrdiff_t>(end - 2), sizeof pair);
        if (pair & mask)
            break;
    }
    // Needs no bounds test: end stays above first, and the pixel at first has alpha, so the loop
    // ends there at the latest.
    while (row[4 * static_cast<ptrdiff_t>(end - 1) + 3] == 0)
        --end;
    last = end - 1;
    return true;
}

template <typename Rule>
void ForEachPixel16(const QV_PixelBuffer& buffer, Rule rule)
{
    for (int32_t row = 0; row < buffer.height; ++row) {
        uint16_t* pixel = reinterpret_cast<uint16_t*>(buffer.Row(row));
        for (int32_t column = 0; column < buffer.width; ++column)
            rule(pixel + column);
    }
}

// Stores solid where the colour is solid, else blends it into each 15- or 16-bit word with the
// colour's share worked out once.
template <void (*Blend)(uint16_t*, const BlendSource&)>
void BlendColorOver16(const QV_PixelBuffer& buffer, PackedColor color, uint16_t solid)
{
    // A solid colour needs nothing of the old pixel, so the word is stored without reading it.
    if ((color >> 24) == 255) {
        ForEachPixel16(buffer, [solid](uint16_t* pixel) { *pixel = solid; });
        return;
    }
    const BlendSource share(color);
    ForEachPixel16(buffer, [&share](uint16_t* pixel) { Blend(pixel, share); });
}

} // namespace

void InvertImageColors(const QV_PixelBuffer& buffer)
{
    // The stored bytes are inverted whatever the alpha, so a transparent black pixel becomes
    // transparent white. A second call restores the image.
    ForEachPixel32(buffer, [](uint8_t* pixel) {
        pixel[0] = static_cast<uint8_t>(255 - pixel[0]);
        pixel[1] = static_cast<uint8_t>(255 - pixel[1]);
        pixel[2] = static_cast<uint8_t>(255 - pixel[2]);
    });
}

void BlendColorOverImage(const QV_PixelBuffer& buffer, PackedColor color)
{
    const uint8_t alpha = static_cast<uint8_t>(color >> 24);
    if (!HasPixels(buffer) || alpha == 0)
        return;
    const rgb_color unpacked = UnpackColor(color);
    if (buffer.depth == 32) {
        // One table row for each side's weight. A source share is at most alpha and a destination
        // share at most 255 - alpha, so their sum fits a byte. With alpha 128, a colour channel of
        // 200 over 100 gives about 100 + 50 = 150.
        const uint8_t* sourceRow = AlphaMulTable[alpha];
        const uint8_t* destRow = AlphaMulTable[255 - alpha];
        const uint8_t blue = sourceRow[unpacked.b], green = sourceRow[unpacked.g], red = sourceRow[unpacked.r];
        ForEachPixel32(buffer, [&](uint8_t* pixel) {
            pixel[0] = static_cast<uint8_t>(blue + destRow[pixel[0]]);
            pixel[1] = static_cast<uint8_t>(green + destRow[pixel[1]]);
            pixel[2] = static_cast<uint8_t>(red + destRow[pixel[2]]);
        });
    } else if (buffer.depth == 16) {
        BlendColorOver16<BlendOver16>(buffer, color, PackPixel16(unpacked));
    } else if (buffer.depth == 15) {
        BlendColorOver16<BlendOver15>(buffer, color, PackPixel15(unpacked));
    }
}

void SetImageAlpha(const QV_PixelBuffer& buffer, uint8_t value)
{
    ForEachPixel32(buffer, [value](uint8_t* pixel) { pixel[3] = value; });
}

void InvertImageAlpha(const QV_PixelBuffer& buffer)
{
    ForEachPixel32(buffer, [](uint8_t* pixel) { pixel[3] = static_cast<uint8_t>(255 - pixel[3]); });
}

void TintImageInvertAlpha(const QV_PixelBuffer& buffer, rgb_color color)
{
    if (buffer.depth != 32 || !HasPixels(buffer))
        return;
    // Packed as 0x00RRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x00123456.
    const uint32_t colorValue = (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
    const auto tint = ActivePixelKernels().tintInvertAlphaRow;
    for (int32_t y = 0; y < buffer.height; ++y)
        tint(buffer.Row(y), buffer.width, colorValue);
}

void RemapImageAlpha(const QV_PixelBuffer& buffer, int32_t low, int32_t high, int32_t top)
{
    // The arithmetic is done once for the 256 possible alphas, then each pixel costs one look-up.
    // Low 50, high 150 and top 200 turn alpha 100 into 100.
    uint8_t ramp[256];
    BuildRemapRamp(low, high, top, ramp);
    ForEachPixel32(buffer, [&ramp](uint8_t* pixel) { pixel[3] = ramp[pixel[3]]; });
}

void UnpremultiplyImage(const QV_PixelBuffer& buffer)
{
    UnpremultiplyAndFadeImage(buffer, 255);
}

bool ImageAlphaBounds(QV_Rect* rect, const QV_PixelBuffer& buffer)
{
    if (buffer.depth != 32)
        return true;
    // Start values outside the image on the far side, so the first visible row replaces all four
    // through min and max. Set before the test for pixels, so an empty buffer leaves them too.
    if (rect)
        *rect = QV_Rect(buffer.width + 10, buffer.height + 10, -10, -10);
    if (!HasPixels(buffer))
        return false;
    bool found = false;
    for (int32_t row = 0; row < buffer.height; ++row) {
        int32_t first = 0;
        int32_t last = 0;
        if (!RowAlphaSpan(buffer.Row(row), buffer.width, first, last))
            continue;
        // Without a rect only the yes or no matters, so the first visible row ends the search.
        if (!rect)
            return true;
        found = true;
        // Both edges are inclusive: a single visible pixel at column 3, row 4 gives left = right =
        // 3 and top = bottom = 4.
        rect->left = std::min(rect->left, first);
        rect->right = std::max(rect->right, last);
        rect->top = std::min(rect->top, row);
        rect->bottom = std::max(rect->bottom, row);
    }
    return found;
}

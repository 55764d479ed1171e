// Filling a whole pixel buffer, or a rectangle of it, with one colour.
#include "framework/graphics/images/pixelfill.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// One pixel form repeated along every row; the rows are rowBytes apart in either direction.
template <typename Word>
void FillRows(const QV_PixelBuffer& buffer, Word value)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        Word* row = reinterpret_cast<Word*>(buffer.Row(y));
        std::fill_n(row, buffer.width, value);
    }
}

// Three-byte pixels fill one row pixel by pixel; the other rows copy its pixels, not its padding.
void FillRows24(const QV_PixelBuffer& buffer, const rgb_color& color)
{
    uint8_t* first = buffer.Row(0);
    for (int32_t x = 0; x < buffer.width; ++x) {
        first[3 * x] = color.b;
        first[3 * x + 1] = color.g;
        first[3 * x + 2] = color.r;
    }
    const size_t rowLength = static_cast<size_t>(buffer.width) * 3;
    for (int32_t y = 1; y < buffer.height; ++y)
        std::memmove(buffer.Row(y), first, rowLength);
}

}  // namespace

void FillImage(const QV_PixelBuffer& buffer, const rgb_color& color)
{
    if (!buffer.pixels || buffer.width < 1 || buffer.height < 1)
        return;
    switch (buffer.depth) {
    case 8:
        FillRows<uint8_t>(buffer, DefaultPaletteIndex(color));
        break;
    case 15:
        FillRows<uint16_t>(buffer, PackPixel15(color));
        break;
    case 16:
        FillRows<uint16_t>(buffer, PackPixel16(color));
        break;
    case 24:
        FillRows24(buffer, color);
        break;
    case 32:
        FillRows<uint32_t>(buffer, PackPixel32(color));
        break;
    default:
        break;
    }
}

void FillImageRect(const QV_PixelBuffer& buffer, const rgb_color& color, int32_t left, int32_t top,
                   int32_t right, int32_t bottom)
{
    QV_PixelBuffer part;
    if (PixelBufferRect(left, top, right, bottom, false, buffer, part) == 0)
        FillImage(part, color);
}

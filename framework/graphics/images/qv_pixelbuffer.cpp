// Sub-rectangle descriptors and reading one pixel of any depth as a colour.
#include "framework/graphics/images/qv_pixelbuffer.h"

#include <algorithm>

#include "framework/core/application/velmoassert.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// Narrows pixel descriptors to sub-rectangles and reads single pixels as colours. PixelBufferRect
// copies the descriptor and then changes only its start and size, so source and result address the
// same memory. GetImagePixel finds the pixel's bytes through PixelAt and decodes them by depth;
// 8-bit values go through the default palette, which the first such read builds.
rgb_color OpaqueColor(uint32_t red, uint32_t green, uint32_t blue)
{
    rgb_color color;
    color.r = static_cast<uint8_t>(red);
    color.g = static_cast<uint8_t>(green);
    color.b = static_cast<uint8_t>(blue);
    color.a = 255;
    return color;
}

uint16_t ReadWord(const uint8_t* pixel)
{
    return static_cast<uint16_t>(pixel[0] | (pixel[1] << 8));
}

}  // namespace

// On -3 out already holds a copy of the whole source descriptor, so the result must be checked
// before out is used.
int PixelBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool clamp,
                    const QV_PixelBuffer& buffer, QV_PixelBuffer& out)
{
    out = buffer;
    if (out.rowBytes == 0)
        out.rowBytes = out.width * out.bytesPerPixel;
    // An empty buffer's bounds (0, 0, -1, -1) would turn into a real pixel once normalised.
    if (buffer.width < 1 || buffer.height < 1)
        return -3;
    if (clamp) {
        // In a buffer 10 wide, left 20 and right 30 both become 9: a rectangle beyond the edge
        // shrinks to the border column instead of failing.
        left = std::clamp(left, 0, buffer.width - 1);
        right = std::clamp(right, 0, buffer.width - 1);
        top = std::clamp(top, 0, buffer.height - 1);
        bottom = std::clamp(bottom, 0, buffer.height - 1);
    }
    QV_Rect rect(left, top, right, bottom);
    if (!rect.Intersect(QV_Rect(0, 0, buffer.width - 1, buffer.height - 1)))
        return -3;
    // Needs the completed rowBytes from above; a negative one works too, since PixelAt steps by it
    // with its sign.
    out.pixels = out.PixelAt(rect.left, rect.top);
    out.width = rect.right - rect.left + 1;
    out.height = rect.bottom - rect.top + 1;
    return 0;
}

rgb_color GetImagePixel(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    VELMO_ASSERT(buffer.Contains(x, y));
    const uint8_t* pixel = buffer.PixelAt(x, y);
    switch (buffer.depth) {
    case 8: {
        const uint32_t entry = DefaultPalette().Colors()[*pixel];
        return OpaqueColor((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
    }
    case 15: {
        const uint32_t word = ReadWord(pixel);
        // The shift leaves the low bits 0, so a full channel of 31 reads as 248, not 255.
        return OpaqueColor(((word >> 10) & 0x1F) << 3, ((word >> 5) & 0x1F) << 3, (word & 0x1F) << 3);
    }
    case 16: {
        const uint32_t word = ReadWord(pixel);
        return OpaqueColor((word >> 11) << 3, ((word >> 5) & 0x3F) << 2, (word & 0x1F) << 3);
    }
    case 24:
        return OpaqueColor(pixel[2], pixel[1], pixel[0]);
    case 32: {
        rgb_color color = OpaqueColor(pixel[2], pixel[1], pixel[0]);
        color.a = pixel[3];
        return color;
    }
    default:
        return rgb_color();
    }
}

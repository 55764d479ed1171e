// The plain descriptor of a block of pixels that every pixel routine takes and none owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/values/rgb_color.h"

// Pixel (x, y) lies at pixels + y * rowBytes + x * bytesPerPixel. rowBytes is signed: a
// bottom-up image starts at its top row and steps backwards, so row walks always add rowBytes.
//
// Layouts (multi-byte values little-endian):
//   8  an index into the default palette
//   15 red in bits 10-14, green 5-9, blue 0-4; bit 15 carries no colour
//   16 red in bits 11-15, green 5-10, blue 0-4
//   24 bytes blue, green, red
//   32 bytes blue, green, red, alpha (the value 0xAARRGGBB), straight alpha, 255 solid
struct QV_PixelBuffer {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t bytesPerPixel = 0;
    int32_t rowBytes = 0;

    uint8_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * rowBytes; }
    uint8_t* PixelAt(int32_t x, int32_t y) const
    {
        return Row(y) + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    }
    // Whether (x, y) is one of the pixels; never while there are none.
    bool Contains(int32_t x, int32_t y) const
    {
        return pixels != nullptr && x >= 0 && y >= 0 && x < width && y < height;
    }
};

// 1 for depth 8, 2 for 15 and 16, 3 for 24, 4 for 32; 0 for any other depth.
inline int32_t BytesPerPixelForDepth(int32_t depth)
{
    switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// Describes the part of buffer inside an inclusive rectangle (corners in either order) as a
// window into the same memory: depth, bytesPerPixel and rowBytes stay the buffer's. A zero
// rowBytes of the source is first completed to width * bytesPerPixel. With clamp set, each
// coordinate is first clamped into the buffer. Returns 0, or -3 when nothing overlaps.
int PixelBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool clamp,
                    const QV_PixelBuffer& buffer, QV_PixelBuffer& out);

// The colour of pixel (x, y), which the caller keeps inside the buffer. 8-bit pixels read the
// default palette; 15- and 16-bit channels are widened by shifting left (low bits 0); 8-, 15-,
// 16- and 24-bit pixels are opaque; other depths give transparent black.
rgb_color GetImagePixel(const QV_PixelBuffer& buffer, int32_t x, int32_t y);

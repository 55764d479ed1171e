// Packing an rgb_color into the stored pixel forms of the 15-, 16- and 32-bit depths.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"

// Pixel words are stored and read whole, so the byte order of a 32-bit pixel value (B, G, R, A
// in memory) holds only on little-endian machines.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words assume a little-endian machine");

// Each form keeps the top 5 (green at 16 bits: 6) bits of a channel.
inline uint16_t PackPixel15(const rgb_color& color)
{
    return static_cast<uint16_t>(((color.r & 0xF8) << 7) | ((color.g & 0xF8) << 2) | (color.b >> 3));
}

inline uint16_t PackPixel16(const rgb_color& color)
{
    return static_cast<uint16_t>(((color.r & 0xF8) << 8) | ((color.g & 0xFC) << 3) | (color.b >> 3));
}

// The 32-bit pixel value 0xAARRGGBB, stored as bytes blue, green, red, alpha.
inline uint32_t PackPixel32(const rgb_color& color)
{
    return (static_cast<uint32_t>(color.a) << 24) | (static_cast<uint32_t>(color.r) << 16) |
           (static_cast<uint32_t>(color.g) << 8) | color.b;
}

// The pixel value 0xAARRGGBB as an rgb_color.
inline rgb_color UnpackPixel32(uint32_t value)
{
    rgb_color color;
    color.b = static_cast<uint8_t>(value);
    color.g = static_cast<uint8_t>(value >> 8);
    color.r = static_cast<uint8_t>(value >> 16);
    color.a = static_cast<uint8_t>(value >> 24);
    return color;
}

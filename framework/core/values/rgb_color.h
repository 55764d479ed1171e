// A colour as four bytes red, green, blue and alpha, as documents, settings and pixels store it.
#pragma once

#include <cstdint>

// Alpha 255 is full coverage. The same record carries hue, saturation and lightness in
// r, g and b when a caller converts it with RgbColorToHsl.
struct rgb_color {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// An rgb_color read as one little-endian 32-bit word: red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31. This is the reverse channel order of a 32-bit pixel value.
typedef uint32_t PackedColor;

inline PackedColor PackColor(const rgb_color& color)
{
    return static_cast<uint32_t>(color.r) | (static_cast<uint32_t>(color.g) << 8) |
           (static_cast<uint32_t>(color.b) << 16) | (static_cast<uint32_t>(color.a) << 24);
}

inline rgb_color UnpackColor(PackedColor word)
{
    rgb_color color;
    color.r = static_cast<uint8_t>(word);
    color.g = static_cast<uint8_t>(word >> 8);
    color.b = static_cast<uint8_t>(word >> 16);
    color.a = static_cast<uint8_t>(word >> 24);
    return color;
}

// Exchanges bytes 0 and 2: turns a 32-bit pixel value into a PackedColor and back.
inline uint32_t SwapRedBlue(uint32_t word)
{
    return (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
}

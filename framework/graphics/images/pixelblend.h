// The alpha lookup tables and the blending of one colour over one pixel at every depth.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/pixelformat.h"

// AlphaMulTable[a][b] = b * (a / 255) and AlphaDivideTable[a][b] = b * (255 / a), both in single
// precision, truncated and clamped to 0..255; AlphaDivideTable[0] is the identity. All per-pixel
// alpha arithmetic reads them, so no blending loop divides. Row 255 - a of AlphaMulTable holds
// the inverse weights.
extern uint8_t AlphaMulTable[256][256];
extern uint8_t AlphaDivideTable[256][256];

// Fills both tables and sets the flag that AlphaTablesBuilt reads. Only the first call builds;
// later and concurrent calls wait for it, so a reader never meets a half-filled table. Any
// program that links the blending code has this done as it loads, before main.
void BuildAlphaTables();
bool AlphaTablesBuilt();
// Makes BuildAlphaTables the framework's alpha-tables start step. Any program that links the
// blending code has this done before main, so StartFramework builds the tables first thing.
void InstallAlphaTablesService();

// Blend a PackedColor (red in the low byte) whose alpha is the weight over one pixel in place.
// Each channel becomes T[a][source] + T[255 - a][destination], which never exceeds 255.
// At 32 bits the destination's alpha becomes min(255, A + a).
inline void BlendPixel32(uint8_t* pixel, PackedColor color);
// 5-6-5 and 5-5-5 words: the channels are widened by shifting left, blended and cut back to
// their top bits; the 15-bit result has bit 15 clear.
inline void BlendPixel16(uint16_t* pixel, PackedColor color);
inline void BlendPixel15(uint16_t* pixel, PackedColor color);
// Maps the index through the default palette's colours and the blend back through its
// nearest-index table, building the palette on first use. Loops look the palette up once and
// use BlendOver8.
void BlendPixel8(uint8_t* pixel, PackedColor color);

// The colour's share of a blend, T[a][source] per channel, worked out once so that a run of
// pixels in one colour only looks up the destination's share per pixel.
struct BlendSource {
    explicit BlendSource(PackedColor color)
        : alpha(color >> 24),
          red(AlphaMulTable[alpha][color & 0xFF]),
          green(AlphaMulTable[alpha][(color >> 8) & 0xFF]),
          blue(AlphaMulTable[alpha][(color >> 16) & 0xFF]),
          destWeights(AlphaMulTable[255 - alpha])
    {
    }

    uint32_t alpha;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    const uint8_t* destWeights;  // T[255 - a]
};

// The blends above with the colour's share given.
inline void BlendOver32(uint8_t* pixel, const BlendSource& source)
{
    // One word in and one out: four byte stores per pixel would bound the loops.
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    const uint32_t blue = source.blue + source.destWeights[value & 0xFF];
    const uint32_t green = source.green + source.destWeights[(value >> 8) & 0xFF];
    const uint32_t red = source.red + source.destWeights[(value >> 16) & 0xFF];
    const uint32_t coverage = (value >> 24) + source.alpha;
    value = blue | (green << 8) | (red << 16) | ((coverage > 255 ? 255 : coverage) << 24);
    std::memcpy(pixel, &value, 4);
}

inline void BlendOver16(uint16_t* pixel, const BlendSource& source)
{
    const uint32_t word = *pixel;
    const uint32_t red = source.red + source.destWeights[(word >> 11) << 3];
    const uint32_t green = source.green + source.destWeights[((word >> 5) & 0x3F) << 2];
    const uint32_t blue = source.blue + source.destWeights[(word & 0x1F) << 3];
    *pixel = static_cast<uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

inline void BlendOver15(uint16_t* pixel, const BlendSource& source)
{
    const uint32_t word = *pixel;
    const uint32_t red = source.red + source.destWeights[((word >> 10) & 0x1F) << 3];
    const uint32_t green = source.green + source.destWeights[((word >> 5) & 0x1F) << 3];
    const uint32_t blue = source.blue + source.destWeights[(word & 0x1F) << 3];
    *pixel = static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

// paletteColors: 256 pixel values 0xAARRGGBB; nearest: the 32 x 32 x 32 nearest-index table.
inline void BlendOver8(uint8_t* pixel, const BlendSource& source, const uint32_t* paletteColors,
                       const uint8_t* nearest)
{
    const uint32_t entry = paletteColors[*pixel];
    const uint32_t red = source.red + source.destWeights[(entry >> 16) & 0xFF];
    const uint32_t green = source.green + source.destWeights[(entry >> 8) & 0xFF];
    const uint32_t blue = source.blue + source.destWeights[entry & 0xFF];
    *pixel = nearest[(red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3)];
}

inline void BlendPixel32(uint8_t* pixel, PackedColor color)
{
    BlendOver32(pixel, BlendSource(color));
}

inline void BlendPixel16(uint16_t* pixel, PackedColor color)
{
    BlendOver16(pixel, BlendSource(color));
}

inline void BlendPixel15(uint16_t* pixel, PackedColor color)
{
    BlendOver15(pixel, BlendSource(color));
}

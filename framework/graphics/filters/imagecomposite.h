// Placing one 32-bit image over another with alpha: normally, faded, inside, behind, scaled and tiled.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Every placement puts the source's top-left pixel at (x, y) of the destination and processes
// only the overlap; the source may hang over any edge. Colours are straight (not premultiplied).

// The coverage of a destination pixel after a source pixel of alpha sourceAlpha went over it:
// 255 for a solid source, else min(255, dA + T[sA][255 - dA]).
inline uint8_t CoverageOver(uint8_t sourceAlpha, uint8_t destAlpha)
{
    if (sourceAlpha == 255)
        return 255;
    const unsigned alpha = destAlpha + AlphaMulTable[sourceAlpha][255 - destAlpha];
    return static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
}

// Blue, green and red of a 32-bit pixel become T[weight][source] + T[255 - weight][destination].
inline void MixColor(const uint8_t* s, uint8_t* d, uint32_t weight)
{
    const uint8_t* sourceRow = AlphaMulTable[weight];
    const uint8_t* destRow = AlphaMulTable[255 - weight];
    d[0] = static_cast<uint8_t>(sourceRow[s[0]] + destRow[d[0]]);
    d[1] = static_cast<uint8_t>(sourceRow[s[1]] + destRow[d[1]]);
    d[2] = static_cast<uint8_t>(sourceRow[s[2]] + destRow[d[2]]);
}

inline void CopyColor(const uint8_t* s, uint8_t* d)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Blends each source pixel over the destination by its alpha. The destination keeps its alpha
// unless keepCoverage is set, which makes it CoverageOver. Two buffers of the same depth other
// than 32 bits are copied with CopyImageRect instead.
void CompositeImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                    bool keepCoverage);
// As CompositeImage with every source alpha raised by amount (lowered when negative), and the
// destination's alpha kept. 32-bit buffers only.
void CompositeImageFaded(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                         int32_t amount);
// Blends only where the destination already has coverage, keeping its alpha.
void CompositeImageInside(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y);
// Puts the source behind the destination: transparent destination pixels take the source
// pixel whole, solid ones stay, partly covered ones show the source through what they lack.
void CompositeImageBehind(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                          int32_t y);
// Copies the source's colour and gives each pixel the lower of the two alphas. 32-bit only.
void CopyImageMinAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y);
// Lowers each covered destination alpha by the source alpha, never below 0. 32-bit only.
void SubtractImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y);

// Scales the source to width x height in a temporary image of the destination's depth and
// composites that at (x, y) without keepCoverage; nothing when the temporary image cannot be made
// or the source is empty or of another pixel size than the destination.
void StretchCompositeImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                           int32_t y, int32_t width, int32_t height);

// Covers the destination with copies of the source, composited without keepCoverage, in row
// bands from row 0 and, within each band, from column x moved left by whole source widths
// until it is 0 or less.
void TileImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x);
// The same tiling with the start row moved up from y likewise, each copy half transparent
// (CompositeImageFaded with amount -128).
void TileImageFaded(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y);


// Converting 32-bit pixels to 15-, 16- and 8-bit pixels with dithering, and 8-bit pixels back.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// The converters walk the rows and columns that both buffers have (callers pass buffers of the
// same size), each stepped by its own rowBytes, and do nothing for the wrong depths.

// Random dither from the process-wide dither table, whose cursor starts at 0 on every call and
// runs on through the whole image, so one image always converts the same way within a run.
// The 15-bit form sets bit 15 where the alpha is 128 or more.
void ConvertImage32To15Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);
void ConvertImage32To16Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);

// To palette indexes through the palette's nearest-colour table (the default palette when
// palette is null). Without dither, pixels of alpha 12 or less become index 0. With dither,
// inner pixels diffuse their error Floyd-Steinberg fashion and the border pixels (first and
// last column, last row) take random dither; pixels of alpha below 128 become index 0.
// Returns 0, -1 when the working rows cannot be had, -3 for wrong depths or a palette without
// colours.
int ConvertImage32To8Dithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, bool dither,
                              const QV_Palette* palette);

// Every index becomes the palette's 32-bit colour as stored, alpha included (the default
// palette when palette is null).
void ConvertImage8To32(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Palette* palette);

// The 370 dither offsets (0..7, 8 only for the generator's largest value), drawn from a
// C-library generator seeded with kDitherSeed on the first call from any thread; later callers
// wait for it. The same in every run and on every thread.
const int32_t* DitherTable();
constexpr int32_t kDitherTableLength = 370;
constexpr uint32_t kDitherSeed = 1u;

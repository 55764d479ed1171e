// Moving alpha between images: copying it, ramping it and multiplying it by an 8-bit mask.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// From the top-left of both 32-bit buffers, over their common width and height, each
// destination alpha becomes the source's; colours stay.
void CopyImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);
// Likewise, each destination alpha becomes the ramp of the source's alpha (a blurred coverage
// made crisp again); colours stay. Nothing unless both buffers are 32-bit.
void RampImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const AlphaRamp& ramp);
// A white-on-black drawing of a 32-bit buffer turned into coverage: each alpha becomes the
// pixel's red, and blue, green and red become the colour's.
void CoverageFromRed(const QV_PixelBuffer& buffer, const rgb_color& color);

// An 8-bit mask (one coverage byte per pixel) placed at (x, y) over a 32-bit destination scales
// each destination alpha by mask / 255. Nothing unless the mask has 1 byte and the destination
// 4 bytes per pixel.
void MultiplyImageAlphaByMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x,
                              int32_t y);
// The mask repeated over the whole destination, from (x, y) moved back by whole mask widths
// and heights until each is 0 or less.
void TileAlphaMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x, int32_t y);

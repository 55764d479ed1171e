// Moving alpha between images: copying it, ramping it and multiplying it by an 8-bit mask;
// trading it with the colour bytes, whitening what it leaves clear, and opaque RGBA copies.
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

// Each pixel of a 32-bit buffer whose alpha is below belowAlpha becomes opaque white.
void WhitenClearPixels(const QV_PixelBuffer& buffer, int32_t belowAlpha);
// From the top-left of both 32-bit buffers, over their common width and height, each
// destination alpha becomes the source's blue; colours stay.
void CopyImageBlueToAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);
// Likewise, the destination's blue, green and red each become the source's alpha; alphas stay.
void CopyImageAlphaToGrey(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);
// The pixels of a 32-bit buffer as bytes R, G, B, 255 into rgba, width * 4 bytes a row from the
// top row down; pixels whose alpha is below belowAlpha become opaque white.
void ConvertImageToOpaqueRgba(const QV_PixelBuffer& buffer, uint8_t* rgba, int32_t belowAlpha);

// The rows of the four steps above, chosen as the row kernels are (pixelkernels.h): AVX2 where
// present, SSE2 always, and the scalar rows, the reference the vector ones match byte for byte.
// below is 0..256. source and dest may be the same row.
struct AlphaRows {
    void (*whitenClear)(uint8_t* pixels, int32_t count, int32_t below);
    void (*blueToAlpha)(const uint8_t* source, uint8_t* dest, int32_t count);
    void (*alphaToGrey)(const uint8_t* source, uint8_t* dest, int32_t count);
    void (*opaqueRgba)(const uint8_t* source, uint8_t* rgba, int32_t count, int32_t below);
};

const AlphaRows& ActiveAlphaRows();
// The rows of one level, null when the processor lacks it.
const AlphaRows* AlphaRowsAt(KernelLevel level);

void FillSse2AlphaRows(AlphaRows& rows);
void FillAvx2AlphaRows(AlphaRows& rows);

// Blurs of 32-bit images in place: a separable soft-disc blur of alpha and fast box blurs.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// Blurs the alpha with the disc kernel of this diameter (BuildDiscKernel), applied separably
// with the kernel row just below the centre as the one-dimensional weights, rows first, then
// columns; beyond the edges the edge pixel repeats. Nothing when the diameter is below 1.
void DiscBlurImage(const QV_PixelBuffer& image, int32_t diameter);

// Box blurs: each row twice, then each column twice, with a window of an odd length n near
// size / 2 (3..128; see BoxBlurWindow), the edge pixels repeating beyond the edges. Two box
// passes give a tent-shaped response. The cost does not grow with the window.
void BoxBlurImage(const QV_PixelBuffer& image, int32_t size);
void BoxBlurImageAlpha(const QV_PixelBuffer& image, int32_t size);

// The window length a box blur of this size uses: size clamped to 1..256 and halved, rounded
// half away from zero, moved to the nearer odd length on the side of the exact half, clamped
// to 3..128. Sizes 1 to 7 give 3, 8 to 10 give 5, 255 gives 127 and 256 gives 128.
int32_t BoxBlurWindow(int32_t size);

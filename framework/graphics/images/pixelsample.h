// Bilinear sampling of 32-bit images at fractional points.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// The straight (not premultiplied) colour of a 32-bit buffer at (x, y) as a pixel value
// 0xAARRGGBB. Pixel centres sit on whole coordinates; beyond the edges the nearest pixels are
// used, or with wrap the image repeats. A point whose interpolated top alpha and both bottom
// corners are transparent gives 0, as does a point that is not a finite number or a buffer
// that is empty or not 32-bit.
uint32_t SampleImageBilinear(const QV_PixelBuffer& buffer, float x, float y, bool wrap);
// The same at count points (x[i], y[i]) into out, the buffer's checks made once.
void SampleImageBilinearPoints(const QV_PixelBuffer& buffer, const float* x, const float* y, int32_t count, bool wrap,
                               uint32_t* out);

// The row samplers' AVX2 forms (bilinear_avx2.cpp), for processors that have it.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// How a sampler rounds its interpolated channels to bytes.
enum class BilinearRounding {
    HalfUpBySum,      // floor(value + 0.5) in single precision (QV_Raster::SampleTexture)
    HalfUpByFraction, // the whole part, plus one where value - whole >= 0.5 (SampleImageBilinear)
};

// Whether byte offsets to every texel of the buffer fit a signed 32-bit gather index.
inline bool GatherReaches(const QV_PixelBuffer& buffer)
{
    const int64_t rowBytes = buffer.rowBytes < 0 ? -static_cast<int64_t>(buffer.rowBytes) : buffer.rowBytes;
    return rowBytes * buffer.height + static_cast<int64_t>(buffer.width) * 4 < (int64_t(1) << 31);
}

// SampleImageBilinear at (x[i], y[i]), eight points at a time, up to the first group with a
// point that is far off or not finite; returns how many were sampled (a multiple of 8).
int32_t SampleImagePointsAvx2(const QV_PixelBuffer& buffer, const float* x, const float* y, int32_t count, bool wrap,
                              uint32_t* out);
// QV_Raster::SampleTexture at the 16.16 points (u + i du, v + i dv) of a 32-bit texture, the
// same way; returns how many were sampled.
int32_t SampleFixedPointsAvx2(const QV_PixelBuffer& texture, bool wrap, int32_t u, int32_t v, int32_t du, int32_t dv,
                              int32_t count, uint32_t* out);

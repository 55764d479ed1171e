// The blended spans and the whole fill of a brush dab: nearest texels over 32-bit pixels, scalar
// reference and AVX2.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/draw/polygonsteps.h"

// The texels a span reads: rows of the texture, and for the vector form the first row and the
// step between rows (the form applies only when every row lies at that step and every texel's
// offset fits in 31 bits).
struct DabTexels {
    uint8_t* const* rows;
    const uint8_t* first;
    int32_t stride;
    bool evenRows;
};

// One row of a dab: count pixels from pixel, each with the texel at (u >> 16, v >> 16), u and v
// stepping by du and dv in unsigned words.
struct DabSpan {
    uint8_t* pixel;
    int32_t count;
    uint32_t u, v, du, dv;
};

// What a dab's fill reads: a 32-bit target and texture, the view's centre in pixels, the
// corners' texels (clamped to the texture) and the largest texel coordinates in 16.16.
struct DabShape {
    QV_PixelBuffer target;
    DabTexels texels;
    float centerX, centerY;
    float u[4], v[4];
    int32_t maxU, maxV;
};

// One dab's corners in view units.
struct DabCorners {
    float x[4], y[4];
};

struct DabSpanKernels {
    // The rows of one dab, which never share a pixel: alpha 128 halves and sums each byte (alpha
    // min(255, A + 128)), any other alpha blends, colour T[a][texel] + T[255 - a][pixel], alpha
    // min(255, A + a).
    void (*blendSpans)(const DabTexels& texels, const DabSpan* spans, int32_t count);
    // The dabs one after the other, each as DabFiller::Fill fills it.
    void (*fillDabs)(const DabShape& shape, const DabCorners* dabs, int32_t count);
};

// The spans of one kernel level (pixelkernels.h), null when the processor lacks it; the SSE2
// level uses the scalar spans.
const DabSpanKernels* DabSpanKernelsAt(KernelLevel level);
const DabSpanKernels& ActiveDabSpanKernels();

// One span texel by texel: the reference, and the form of spans of a few pixels.
inline void BlendDabSpanScalar(const DabTexels& texels, const DabSpan& span)
{
    uint8_t* pixel = span.pixel;
    uint32_t u = span.u, v = span.v;
    for (int32_t i = 0; i < span.count; ++i, pixel += 4, u += span.du, v += span.dv)
        polygonsteps::BlendNearestTexel(pixel, polygonsteps::Load32(texels.rows[v >> 16] + (u >> 16) * 4));
}
void BlendDabSpansScalar(const DabTexels& texels, const DabSpan* spans, int32_t count);
void BlendDabSpansAvx2(const DabTexels& texels, const DabSpan* spans, int32_t count);
// The scalar fill is the textured polygon filler's walk (dabfiller.cpp); the AVX2 fill takes the
// same edges and rows with its edges in registers and works out the spans of eight rows at once.
// The AVX2 fill keeps the rows of several dabs and blends them in their order.
void FillDabsScalar(const DabShape& shape, const DabCorners* dabs, int32_t count);
void FillDabsAvx2(const DabShape& shape, const DabCorners* dabs, int32_t count);

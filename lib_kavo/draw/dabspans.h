// The blended span of a brush dab: nearest texels over 32-bit pixels, scalar reference and AVX2.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"

// The texels a span reads: rows of the texture, and for the vector form the first row and the
// step between rows (the form applies only when every row lies at that step and every texel's
// offset fits in 31 bits).
struct DabTexels {
    uint8_t* const* rows;
    const uint8_t* first;
    int32_t stride;
    bool evenRows;
};

struct DabSpanKernels {
    // count pixels from pixel, each with the texel at (u >> 16, v >> 16), u and v stepping by du
    // and dv in unsigned words: alpha 128 halves and sums each byte (alpha min(255, A + 128)),
    // any other alpha blends, colour T[a][texel] + T[255 - a][pixel], alpha min(255, A + a).
    void (*blendSpan)(const DabTexels& texels, uint8_t* pixel, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                      uint32_t dv);
};

// The spans of one kernel level (pixelkernels.h), null when the processor lacks it; the SSE2
// level uses the scalar spans.
const DabSpanKernels* DabSpanKernelsAt(KernelLevel level);
const DabSpanKernels& ActiveDabSpanKernels();

void BlendDabSpanScalar(const DabTexels& texels, uint8_t* pixel, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                        uint32_t dv);
void BlendDabSpanAvx2(const DabTexels& texels, uint8_t* pixel, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                      uint32_t dv);

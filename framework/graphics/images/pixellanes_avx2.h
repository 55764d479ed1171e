// The AVX2 lane steps the 32-bit pixel kernels share: four pixels of 16-bit lanes per register.
// Only files compiled function by function for AVX2 include this (see pixelkernels_avx2.cpp).
#pragma once

#include <immintrin.h>

#define VELMO_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define VELMO_AVX2_ENTRY __attribute__((target("avx2")))

namespace pixel_avx2 {

VELMO_AVX2 __m256i Div255(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

VELMO_AVX2 __m256i BroadcastAlpha(__m256i pixels)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels, 0xFF), 0xFF);
}

// Four pixels: colour T[sA][m] + T[255 - sA][d] in every lane. With Keep the alpha lane holds
// T[sA][255 - dA] + dA, the "over" coverage; without it the caller puts dA back.
template <bool Keep>
VELMO_AVX2 __m256i Over4(__m256i s, __m256i d, __m256i m)
{
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alpha = BroadcastAlpha(s);
    if (!Keep)
        return _mm256_add_epi16(Div255(_mm256_mullo_epi16(alpha, m)),
                                Div255(_mm256_mullo_epi16(_mm256_sub_epi16(c255, alpha), d)));
    const __m256i sourceValue = _mm256_blend_epi16(m, _mm256_xor_si256(d, c255), 0x88);
    const __m256i destWeight = _mm256_sub_epi16(c255, _mm256_blend_epi16(alpha, _mm256_setzero_si256(), 0x88));
    return _mm256_add_epi16(Div255(_mm256_mullo_epi16(alpha, sourceValue)),
                            Div255(_mm256_mullo_epi16(destWeight, d)));
}

} // namespace pixel_avx2

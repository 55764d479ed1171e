// The SSE2 lane steps the 32-bit pixel kernels share: pixels widened to 16-bit lanes, two per
// register, and the exact divide by 255 of their products.
#pragma once

#include <emmintrin.h>

namespace pixel_sse2 {

struct Lanes {
    __m128i zero = _mm_setzero_si128();
    __m128i c255 = _mm_set1_epi16(255);
    __m128i divide255 = _mm_set1_epi16(static_cast<short>(0x8081));
    __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i colorLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
};

inline __m128i Div255(__m128i x, const Lanes& k)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, k.divide255), 7);
}

inline __m128i BroadcastAlpha(__m128i pixels)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
}

// Two pixels: colour T[sA][m] + T[255 - sA][d] in every lane. With Keep the alpha lane holds
// T[sA][255 - dA] + dA, the "over" coverage; without it the caller puts dA back.
template <bool Keep>
inline __m128i Over2(__m128i s, __m128i d, __m128i m, const Lanes& k)
{
    const __m128i alpha = BroadcastAlpha(s);
    if (!Keep)
        return _mm_add_epi16(Div255(_mm_mullo_epi16(alpha, m), k),
                             Div255(_mm_mullo_epi16(_mm_sub_epi16(k.c255, alpha), d), k));
    const __m128i sourceValue =
        _mm_or_si128(_mm_and_si128(m, k.colorLanes), _mm_and_si128(_mm_xor_si128(d, k.c255), k.alphaLanes));
    const __m128i destWeight = _mm_sub_epi16(k.c255, _mm_and_si128(alpha, k.colorLanes));
    return _mm_add_epi16(Div255(_mm_mullo_epi16(alpha, sourceValue), k), Div255(_mm_mullo_epi16(destWeight, d), k));
}

} // namespace pixel_sse2

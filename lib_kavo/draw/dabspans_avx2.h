// The AVX2 steps of the dab spans, shared by the span kernel and the whole-dab kernel. Only
// files compiled function by function for AVX2 include this.
#pragma once

#include <immintrin.h>

#include "framework/graphics/images/pixellanes_avx2.h"
#include "lib_kavo/draw/dabspans.h"

namespace dab_avx2 {

// Eight texels over d: in 16-bit lanes T[a][s] + T[255 - a][d] in every lane (the alpha lanes
// are replaced afterwards), the row kernels' Over4 without the kept coverage.
VELMO_AVX2 __m256i Texels8(__m256i texels, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i sLow = _mm256_unpacklo_epi8(texels, zero), sHigh = _mm256_unpackhi_epi8(texels, zero);
    const __m256i low = pixel_avx2::Over4<false>(sLow, _mm256_unpacklo_epi8(d, zero), sLow);
    const __m256i high = pixel_avx2::Over4<false>(sHigh, _mm256_unpackhi_epi8(d, zero), sHigh);
    const __m256i destAlpha = _mm256_and_si256(d, alphaBytes);
    const __m256i blendAlpha = _mm256_adds_epu8(_mm256_and_si256(texels, alphaBytes), destAlpha);
    const __m256i blended = _mm256_blendv_epi8(_mm256_packus_epi16(low, high), blendAlpha, alphaBytes);
    const __m256i halves = _mm256_set1_epi32(0x007F7F7F);
    const __m256i colour = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(texels, 1), halves),
                                            _mm256_and_si256(_mm256_srli_epi32(d, 1), halves));
    const __m256i averaged =
        _mm256_or_si256(colour, _mm256_adds_epu8(destAlpha, _mm256_set1_epi32(static_cast<int>(0x80000000u))));
    const __m256i half = _mm256_cmpeq_epi32(_mm256_srli_epi32(texels, 24), _mm256_set1_epi32(128));
    return _mm256_blendv_epi8(blended, averaged, half);
}

// The texture steps of the eight lanes and the texture's row step.
struct LaneSteps {
    __m256i du, dv, stride;
};

// Eight 32-bit words read one by one from base + offset(k), each put straight into its lane.
template <class Offset>
VELMO_AVX2 __m256i Words8(const uint8_t* base, Offset offset)
{
    const auto at = [base, &offset](int32_t k) {
        int32_t value;
        __builtin_memcpy(&value, base + offset(k), 4);
        return value;
    };
    const __m128i low =
        _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(at(0)), at(1), 1), at(2), 2), at(3), 3);
    const __m128i high =
        _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(at(4)), at(5), 1), at(6), 2), at(7), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The texels at eight lanes' coordinates. Their offsets are worked out in a register, the
// texels read one by one: the gather instruction is slower than eight loads on many processors.
VELMO_AVX2 __m256i Texels(const DabTexels& texels, __m256i stride, __m256i laneU, __m256i laneV)
{
    alignas(32) int32_t offsets[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offsets),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(laneV, 16), stride),
                                        _mm256_slli_epi32(_mm256_srli_epi32(laneU, 16), 2)));
    return Words8(texels.first, [&offsets](int32_t k) { return offsets[k]; });
}

// Eight texels of a span from (u, v) on.
VELMO_AVX2 __m256i Texels(const DabTexels& texels, const LaneSteps& steps, uint32_t u, uint32_t v)
{
    return Texels(texels, steps.stride, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), steps.du),
                  _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), steps.dv));
}

// Eight pixels read one by one: the rows of the dab before were stored a register at a time
// from any pixel, and a register read across two such stores waits until both reach the cache,
// where a pixel read from within one store does not.
VELMO_AVX2 __m256i LoadPixels(const __m256i* out)
{
    return Words8(reinterpret_cast<const uint8_t*>(out), [](int32_t k) { return 4 * k; });
}

VELMO_AVX2 __m256i Blend8(__m256i texels, const __m256i* out)
{
    if (_mm256_testc_si256(texels, _mm256_set1_epi32(static_cast<int>(0xFF000000u))))
        return texels;
    return Texels8(texels, LoadPixels(out));
}

// The last pixels of a span shorter than a register, through a lane mask; the lanes past the
// span read the first texel.
VELMO_AVX2 void BlendShortSpan(const DabTexels& texels, const LaneSteps& steps, const DabSpan& span)
{
    const __m256i active = _mm256_cmpgt_epi32(_mm256_set1_epi32(span.count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i laneU = _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(span.u)), steps.du), active);
    const __m256i laneV = _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(span.v)), steps.dv), active);
    const __m256i t = Texels(texels, steps.stride, laneU, laneV);
    int* out = reinterpret_cast<int*>(span.pixel);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if (_mm256_testc_si256(_mm256_or_si256(t, _mm256_andnot_si256(active, alphaBytes)), alphaBytes)) {
        _mm256_maskstore_epi32(out, active, t);
        return;
    }
    _mm256_maskstore_epi32(out, active, Texels8(t, _mm256_maskload_epi32(out, active)));
}

// A span of a register or more. Its last eight pixels are worked out from their first values
// before anything is stored, then stored last: where they overlap the previous register they
// give the same bytes.
VELMO_AVX2 void BlendLongSpan(const DabTexels& texels, const LaneSteps& steps, const DabSpan& span)
{
    const int32_t count = span.count;
    const uint32_t du = span.du, dv = span.dv;
    const uint32_t last = static_cast<uint32_t>(count - 8);
    __m256i* lastOut = reinterpret_cast<__m256i*>(span.pixel + last * 4);
    const __m256i lastPixels = Blend8(Texels(texels, steps, span.u + last * du, span.v + last * dv), lastOut);
    uint32_t u = span.u, v = span.v;
    for (int32_t i = 0; i + 8 < count; i += 8, u += 8 * du, v += 8 * dv) {
        __m256i* out = reinterpret_cast<__m256i*>(span.pixel + i * 4);
        _mm256_storeu_si256(out, Blend8(Texels(texels, steps, u, v), out));
    }
    _mm256_storeu_si256(lastOut, lastPixels);
}


// One span: the texture's rows must lie at one step.
VELMO_AVX2 void BlendSpan(const DabTexels& texels, const DabSpan& span)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const LaneSteps steps = {_mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(span.du))),
                             _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(span.dv))),
                             _mm256_set1_epi32(texels.stride)};
    if (span.count < 8)
        BlendShortSpan(texels, steps, span);
    else
        BlendLongSpan(texels, steps, span);
}

} // namespace dab_avx2

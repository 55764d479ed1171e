// Bilinear samples of 32-bit textures four points at a time with SSE2, for the samplers of
// rows (SampleImageBilinearPoints, QV_Raster::SampleTextureRow).
//
// Every lane takes the one-point samplers' own single-precision steps in their order, so each
// sample has their bits: the remainder of a wrapped coordinate is x - k e with k corrected to
// the true quotient (exact, since the remainder is representable), the floor is a corrected
// truncation, and the channels are interpolated four at a time as the scalar loop does one
// by one. A group with a lane the vector steps do not cover (far off or not finite) is left
// to the caller's one-point sampler.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace BilinearSse2 {

// How a sampler treats coordinates and rounds its channels.
enum class Rounding {
    HalfUpBySum,      // floor(value + 0.5) in single precision
    HalfUpByFraction, // whole part, plus one where value - whole >= 0.5
};

struct Axis {
    __m128 extent;
    __m128 reciprocal;
    __m128i size;
    __m128i last; // size - 1
    bool wrap;
};

inline Axis MakeAxis(int32_t size, bool wrap)
{
    Axis axis;
    axis.extent = _mm_set1_ps(static_cast<float>(size));
    axis.reciprocal = _mm_set1_ps(1.0f / static_cast<float>(size));
    axis.size = _mm_set1_epi32(size);
    axis.last = _mm_set1_epi32(size - 1);
    axis.wrap = wrap;
    return axis;
}

inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

inline __m128i SelectInt(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

inline __m128i MinInt(__m128i a, __m128i b)
{
    return SelectInt(_mm_cmplt_epi32(a, b), a, b);
}

inline __m128i MaxInt(__m128i a, __m128i b)
{
    return SelectInt(_mm_cmpgt_epi32(a, b), a, b);
}

// fmod(x, extent) for |x| below 2^22 texels, then extent added to a negative remainder.
inline __m128 Wrap(__m128 x, const Axis& axis)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128i one = _mm_set1_epi32(1);
    __m128i k = _mm_cvttps_epi32(_mm_mul_ps(x, axis.reciprocal));
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(_mm_cvtepi32_ps(k), axis.extent));
    // The remainder takes the sign of x and stays below the extent in size.
    const __m128 negative = _mm_cmplt_ps(x, zero);
    const __m128 negativeExtent = _mm_sub_ps(zero, axis.extent);
    const __m128 down = Select(negative, _mm_cmple_ps(r, negativeExtent), _mm_cmplt_ps(r, zero));
    const __m128 up = Select(negative, _mm_cmpgt_ps(r, zero), _mm_cmpge_ps(r, axis.extent));
    k = _mm_add_epi32(k, _mm_and_si128(_mm_castps_si128(up), one));
    k = _mm_sub_epi32(k, _mm_and_si128(_mm_castps_si128(down), one));
    r = _mm_sub_ps(x, _mm_mul_ps(_mm_cvtepi32_ps(k), axis.extent));
    // Inside the texture the remainder is x itself.
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(x, zero), _mm_cmplt_ps(x, axis.extent));
    r = Select(inside, x, r);
    return Select(_mm_cmplt_ps(r, zero), _mm_add_ps(r, axis.extent), r);
}

// floor(x) by truncation for |x| below 2^31, and the fraction x - floor(x).
inline __m128i Floor(__m128 x, __m128& fraction)
{
    __m128i whole = _mm_cvttps_epi32(x);
    const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x);
    whole = _mm_add_epi32(whole, _mm_castps_si128(above));
    fraction = _mm_sub_ps(x, _mm_cvtepi32_ps(whole));
    return whole;
}

// One channel set: value rounded to a byte the way the scalar sampler rounds it.
template <Rounding kRounding>
inline __m128i RoundChannels(__m128 value)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 top = _mm_set1_ps(255.0f);
    value = _mm_max_ps(value, _mm_setzero_ps());
    if (kRounding == Rounding::HalfUpBySum)
        return _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(value, half), top));
    value = _mm_min_ps(value, top);
    const __m128i whole = _mm_cvttps_epi32(value);
    const __m128 up = _mm_cmpge_ps(_mm_sub_ps(value, _mm_cvtepi32_ps(whole)), half);
    return _mm_sub_epi32(whole, _mm_castps_si128(up));
}

inline __m128 Texel(const uint8_t* texel)
{
    int32_t value;
    __builtin_memcpy(&value, texel, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero));
}

// One pixel from its four texels and fractions, channels in memory order in the lanes; 0 where
// the top alpha and both bottom alphas are clear.
template <Rounding kRounding>
inline uint32_t Blend(const uint8_t* topLeft, const uint8_t* topRight, const uint8_t* bottomLeft,
                      const uint8_t* bottomRight, __m128 fx, __m128 fy)
{
    const __m128 tl = Texel(topLeft), tr = Texel(topRight);
    const __m128 bl = Texel(bottomLeft), br = Texel(bottomRight);
    const __m128 top = _mm_add_ps(tl, _mm_mul_ps(_mm_sub_ps(tr, tl), fx));
    const __m128 bottom = _mm_add_ps(bl, _mm_mul_ps(_mm_sub_ps(br, bl), fx));
    const __m128 value = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy));
    if (bottomLeft[3] == 0 && bottomRight[3] == 0 &&
        _mm_cvtss_f32(_mm_shuffle_ps(top, top, _MM_SHUFFLE(3, 3, 3, 3))) == 0.0f)
        return 0;
    const __m128i words = _mm_packs_epi32(RoundChannels<kRounding>(value), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// Four points of a texture whose row y starts at rows(y), at coordinates already in texels.
// Returns false, writing nothing, when a lane needs the one-point sampler. With the modular
// rule both neighbours are reduced modulo the size whether or not the coordinates wrap (only
// coordinates inside the texture are taken here); without it, unwrapped coordinates are cut to
// -1 .. extent first and the neighbours clamped to the edge.
template <Rounding kRounding, bool kModular, typename Rows>
inline bool SampleFour(__m128 x, __m128 y, const Axis& acrossAxis, const Axis& downAxis, const Rows& rows, uint32_t* out)
{
    const __m128 limit = _mm_set1_ps(4194304.0f); // 2^22
    // Both bounds fail for NaN and infinities.
    const __m128 absX = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 absY = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(absX, limit), _mm_cmplt_ps(absY, limit))) != 0xF)
        return false;
    if (acrossAxis.wrap)
        x = Wrap(x, acrossAxis);
    else if (!kModular)
        x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), acrossAxis.extent);
    if (downAxis.wrap)
        y = Wrap(y, downAxis);
    else if (!kModular)
        y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-1.0f)), downAxis.extent);
    __m128 fx, fy;
    __m128i x0 = Floor(x, fx);
    __m128i y0 = Floor(y, fy);
    const __m128i one = _mm_set1_epi32(1);
    __m128i x1, y1;
    if (kModular) {
        // Wrapped coordinates may round up to the size itself, which is column 0; outside that,
        // only whole parts inside the texture are taken.
        const __m128i atSizeX = _mm_cmpeq_epi32(x0, acrossAxis.size);
        const __m128i atSizeY = _mm_cmpeq_epi32(y0, downAxis.size);
        x0 = _mm_andnot_si128(atSizeX, x0);
        y0 = _mm_andnot_si128(atSizeY, y0);
        const __m128i outside =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(x0, _mm_setzero_si128()), _mm_cmpgt_epi32(x0, acrossAxis.last)),
                         _mm_or_si128(_mm_cmplt_epi32(y0, _mm_setzero_si128()), _mm_cmpgt_epi32(y0, downAxis.last)));
        if (_mm_movemask_epi8(outside) != 0)
            return false;
        x1 = _mm_add_epi32(x0, one);
        y1 = _mm_add_epi32(y0, one);
        x1 = _mm_andnot_si128(_mm_cmpeq_epi32(x1, acrossAxis.size), x1);
        y1 = _mm_andnot_si128(_mm_cmpeq_epi32(y1, downAxis.size), y1);
    } else {
        x1 = _mm_add_epi32(x0, one);
        y1 = _mm_add_epi32(y0, one);
        if (acrossAxis.wrap) {
            x0 = _mm_sub_epi32(x0, _mm_and_si128(_mm_cmpgt_epi32(x0, acrossAxis.last), acrossAxis.size));
            x1 = _mm_sub_epi32(x1, _mm_and_si128(_mm_cmpgt_epi32(x1, acrossAxis.last), acrossAxis.size));
        }
        if (downAxis.wrap) {
            y0 = _mm_sub_epi32(y0, _mm_and_si128(_mm_cmpgt_epi32(y0, downAxis.last), downAxis.size));
            y1 = _mm_sub_epi32(y1, _mm_and_si128(_mm_cmpgt_epi32(y1, downAxis.last), downAxis.size));
        }
        const __m128i zero = _mm_setzero_si128();
        x0 = MinInt(MaxInt(x0, zero), acrossAxis.last);
        x1 = MinInt(MaxInt(x1, zero), acrossAxis.last);
        y0 = MinInt(MaxInt(y0, zero), downAxis.last);
        y1 = MinInt(MaxInt(y1, zero), downAxis.last);
    }
    alignas(16) int32_t left[4], right[4], upper[4], lower[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(left), _mm_slli_epi32(x0, 2));
    _mm_store_si128(reinterpret_cast<__m128i*>(right), _mm_slli_epi32(x1, 2));
    _mm_store_si128(reinterpret_cast<__m128i*>(upper), y0);
    _mm_store_si128(reinterpret_cast<__m128i*>(lower), y1);
    alignas(16) float fractionX[4], fractionY[4];
    _mm_store_ps(fractionX, fx);
    _mm_store_ps(fractionY, fy);
    for (int i = 0; i < 4; ++i) {
        const uint8_t* top = rows(upper[i]);
        const uint8_t* bottom = rows(lower[i]);
        out[i] = Blend<kRounding>(top + left[i], top + right[i], bottom + left[i], bottom + right[i],
                                  _mm_set1_ps(fractionX[i]), _mm_set1_ps(fractionY[i]));
    }
    return true;
}

} // namespace BilinearSse2

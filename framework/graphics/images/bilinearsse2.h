// Bilinear samples of 32-bit textures four points at a time with SSE2, for the samplers of
// rows (SampleImageBilinearPoints, QV_Raster::SampleTextureRow).
//
// Every lane takes the one-point samplers' own single-precision steps in their order, so each
// sample has their bits: the remainder of a wrapped coordinate is x - k e with k corrected to
// the true quotient (exact, since the remainder is representable), the floor is a corrected
// truncation, and each channel is interpolated for four pixels at once as the scalar loop
// does it for one. A group with a lane the vector steps do not cover (far off or not finite) is left
// to the caller's one-point sampler.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "framework/graphics/images/bilinearavx2.h"

namespace BilinearSse2 {

using Rounding = BilinearRounding;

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

inline __m128i Gather(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d)
{
    int32_t value[4];
    __builtin_memcpy(&value[0], a, 4);
    __builtin_memcpy(&value[1], b, 4);
    __builtin_memcpy(&value[2], c, 4);
    __builtin_memcpy(&value[3], d, 4);
    return _mm_set_epi32(value[3], value[2], value[1], value[0]);
}

// Channel c (0 blue .. 3 alpha) of four texels as floats.
template <int kChannel>
inline __m128 ChannelOf(__m128i texels)
{
    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texels, 8 * kChannel), _mm_set1_epi32(0xFF)));
}

// Channel c of four pixels from their corner texels, rounded; for alpha also whether the top
// alpha and both bottom alphas are clear.
template <Rounding kRounding, int kChannel>
inline __m128i BlendChannel(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128 fx, __m128 fy, __m128* clear)
{
    const __m128 topLeft = ChannelOf<kChannel>(tl), topRight = ChannelOf<kChannel>(tr);
    const __m128 bottomLeft = ChannelOf<kChannel>(bl), bottomRight = ChannelOf<kChannel>(br);
    const __m128 top = _mm_add_ps(topLeft, _mm_mul_ps(_mm_sub_ps(topRight, topLeft), fx));
    const __m128 bottom = _mm_add_ps(bottomLeft, _mm_mul_ps(_mm_sub_ps(bottomRight, bottomLeft), fx));
    if (clear) {
        const __m128 zero = _mm_setzero_ps();
        *clear = _mm_and_ps(_mm_cmpeq_ps(top, zero),
                            _mm_and_ps(_mm_cmpeq_ps(bottomLeft, zero), _mm_cmpeq_ps(bottomRight, zero)));
    }
    return _mm_slli_epi32(RoundChannels<kRounding>(_mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy))),
                          8 * kChannel);
}

// Four points of a texture whose row y starts at rows(y), at coordinates already in texels.
// Returns false, writing nothing, when a lane needs the one-point sampler. With the modular
// rule both neighbours are reduced modulo the size whether or not the coordinates wrap (only
// coordinates inside the texture are taken here); without it, unwrapped coordinates are cut to
// -1 .. extent first and the neighbours clamped to the edge.
template <Rounding kRounding, bool kModular, typename Rows>
inline bool SampleFour(__m128 x, __m128 y, const Axis& acrossAxis, const Axis& downAxis, const Rows& rows,
                       uint32_t* out)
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
    const uint8_t* top[4];
    const uint8_t* bottom[4];
    for (int i = 0; i < 4; ++i) {
        top[i] = rows(upper[i]);
        bottom[i] = rows(lower[i]);
    }
    const __m128i tl = Gather(top[0] + left[0], top[1] + left[1], top[2] + left[2], top[3] + left[3]);
    const __m128i tr = Gather(top[0] + right[0], top[1] + right[1], top[2] + right[2], top[3] + right[3]);
    const __m128i bl = Gather(bottom[0] + left[0], bottom[1] + left[1], bottom[2] + left[2], bottom[3] + left[3]);
    const __m128i br =
        Gather(bottom[0] + right[0], bottom[1] + right[1], bottom[2] + right[2], bottom[3] + right[3]);
    __m128 clear;
    __m128i packed = BlendChannel<kRounding, 0>(tl, tr, bl, br, fx, fy, nullptr);
    packed = _mm_or_si128(packed, BlendChannel<kRounding, 1>(tl, tr, bl, br, fx, fy, nullptr));
    packed = _mm_or_si128(packed, BlendChannel<kRounding, 2>(tl, tr, bl, br, fx, fy, nullptr));
    packed = _mm_or_si128(packed, BlendChannel<kRounding, 3>(tl, tr, bl, br, fx, fy, &clear));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_andnot_si128(_mm_castps_si128(clear), packed));
    return true;
}

} // namespace BilinearSse2

// The bilinear samplers of rows with AVX2: the SSE2 steps (bilinearsse2.h) for eight points per
// register, the texels fetched by gathers. Compiled for AVX2 function by function, and called
// only where the processor has it.
#include "framework/graphics/images/bilinearavx2.h"

#include <immintrin.h>

// Samples texture points in groups of eight and returns how many were done, a multiple of eight.
// Both entry points stop at the first group that SampleEight turns down, or when fewer than eight
// points remain, so the caller has to finish from the returned index. Inside a group, coordinates
// are wrapped or clamped, split into a whole index and a fraction, and turned into four gathered
// texels, which are blended channel by channel. The image version rounds by the fraction and
// clamps indices; the fixed-point version rounds by a sum and sends indices it cannot fold back to
// the caller.
#define VELMO_AVX2 __attribute__((target("avx2"), always_inline)) inline
// Entry points are not always_inline: the compiler refuses to inline such a function into a caller
// that lacks the AVX2 target.
#define VELMO_AVX2_ENTRY __attribute__((target("avx2")))

namespace {

// The size of one direction, repeated in all lanes in each form the steps need, so nothing is
// converted inside the loop.
struct Axis {
    __m256 extent;
    __m256 reciprocal;
    __m256i size;
    __m256i last;
    bool wrap;
};

// The size must be at least 1, since it is divided by and size - 1 serves as the highest index.
VELMO_AVX2 Axis MakeAxis(int32_t size, bool wrap)
{
    Axis axis;
    axis.extent = _mm256_set1_ps(static_cast<float>(size));
    axis.reciprocal = _mm256_set1_ps(1.0f / static_cast<float>(size));
    axis.size = _mm256_set1_epi32(size);
    axis.last = _mm256_set1_epi32(size - 1);
    axis.wrap = wrap;
    return axis;
}

// Brings x into the range from 0 to the extent, as a remainder that is made positive. With size 4,
// x = -5 gives k = -1, r = -1 and the result 3. Adding the extent to a tiny negative r can round
// to the extent itself, so callers must still fold an index equal to the size.
VELMO_AVX2 __m256 Wrap(__m256 x, const Axis& axis)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256i one = _mm256_set1_epi32(1);
    // The reciprocal is rounded, so the truncated quotient can be one off next to a multiple of
    // the size.
    __m256i k = _mm256_cvttps_epi32(_mm256_mul_ps(x, axis.reciprocal));
    __m256 r = _mm256_sub_ps(x, _mm256_mul_ps(_mm256_cvtepi32_ps(k), axis.extent));
    const __m256 negative = _mm256_cmp_ps(x, zero, _CMP_LT_OQ);
    const __m256 negativeExtent = _mm256_sub_ps(zero, axis.extent);
    // A remainder has the sign of x. For x >= 0 the quotient was too large if r is below 0, for
    // negative x if r reaches -extent or less.
    const __m256 down = _mm256_blendv_ps(_mm256_cmp_ps(r, zero, _CMP_LT_OQ),
                                         _mm256_cmp_ps(r, negativeExtent, _CMP_LE_OQ), negative);
    // The opposite case: r at or above the extent for x >= 0, or above 0 for negative x.
    const __m256 up = _mm256_blendv_ps(_mm256_cmp_ps(r, axis.extent, _CMP_GE_OQ), _mm256_cmp_ps(r, zero, _CMP_GT_OQ),
                                       negative);
    k = _mm256_add_epi32(k, _mm256_and_si256(_mm256_castps_si256(up), one));
    k = _mm256_sub_epi32(k, _mm256_and_si256(_mm256_castps_si256(down), one));
    // Computed again from x with the corrected quotient, rather than by adjusting the first r,
    // which would add a second rounding.
    r = _mm256_sub_ps(x, _mm256_mul_ps(_mm256_cvtepi32_ps(k), axis.extent));
    const __m256 inside =
        _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ), _mm256_cmp_ps(x, axis.extent, _CMP_LT_OQ));
    // Coordinates already in range pass through bit for bit.
    r = _mm256_blendv_ps(r, x, inside);
    return _mm256_blendv_ps(r, _mm256_add_ps(r, axis.extent), _mm256_cmp_ps(r, zero, _CMP_LT_OQ));
}

// Conversion truncates toward zero, which is too high for negative fractions. The comparison mask
// is -1 in those lanes, so adding it steps down: -1.25 becomes -1, then -2, with fraction 0.75.
VELMO_AVX2 __m256i Floor(__m256 x, __m256& fraction)
{
    __m256i whole = _mm256_cvttps_epi32(x);
    const __m256 above = _mm256_cmp_ps(_mm256_cvtepi32_ps(whole), x, _CMP_GT_OQ);
    whole = _mm256_add_epi32(whole, _mm256_castps_si256(above));
    fraction = _mm256_sub_ps(x, _mm256_cvtepi32_ps(whole));
    return whole;
}

template <BilinearRounding kRounding>
VELMO_AVX2 __m256i RoundChannels(__m256 value)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 top = _mm256_set1_ps(255.0f);
    value = _mm256_max_ps(value, _mm256_setzero_ps());
    // The sum is itself rounded: 0.49999997 + 0.5 becomes 1.0 in float and yields 1, where the
    // other mode yields 0. The two modes are therefore not interchangeable.
    if (kRounding == BilinearRounding::HalfUpBySum)
        return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_add_ps(value, half), top));
    value = _mm256_min_ps(value, top);
    const __m256i whole = _mm256_cvttps_epi32(value);
    // Compares the exact remainder with a half. The mask is -1 where it reaches it, so subtracting
    // it adds 1. A value clamped to 255 has no remainder and cannot become 256.
    const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(value, _mm256_cvtepi32_ps(whole)), half, _CMP_GE_OQ);
    return _mm256_sub_epi32(whole, _mm256_castps_si256(up));
}

// Channel 0 is the lowest byte of the texel, channel 3 the highest.
template <int kChannel>
VELMO_AVX2 __m256 ChannelOf(__m256i texels)
{
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texels, 8 * kChannel), _mm256_set1_epi32(0xFF)));
}

// Blends along both rows first, then between them. With 100 and 200 above, 0 and 0 below, fx =
// 0.25 and fy = 0.5, the rows give 125 and 0, and the result 62.5 rounds to 63.
template <BilinearRounding kRounding, int kChannel>
VELMO_AVX2 __m256i BlendChannel(__m256i tl, __m256i tr, __m256i bl, __m256i br, __m256 fx, __m256 fy, __m256* clear)
{
    const __m256 topLeft = ChannelOf<kChannel>(tl), topRight = ChannelOf<kChannel>(tr);
    const __m256 bottomLeft = ChannelOf<kChannel>(bl), bottomRight = ChannelOf<kChannel>(br);
    const __m256 top = _mm256_add_ps(topLeft, _mm256_mul_ps(_mm256_sub_ps(topRight, topLeft), fx));
    const __m256 bottom = _mm256_add_ps(bottomLeft, _mm256_mul_ps(_mm256_sub_ps(bottomRight, bottomLeft), fx));
    // Marks lanes where the blended upper row is zero and both lower texels are zero. The lower
    // pair is tested before blending, the upper pair after it.
    if (clear) {
        const __m256 zero = _mm256_setzero_ps();
        *clear = _mm256_and_ps(_mm256_cmp_ps(top, zero, _CMP_EQ_OQ),
                               _mm256_and_ps(_mm256_cmp_ps(bottomLeft, zero, _CMP_EQ_OQ),
                                             _mm256_cmp_ps(bottomRight, zero, _CMP_EQ_OQ)));
    }
    // Each result lies within 0 to 255, so the shifted channels can be joined by OR without
    // touching each other.
    return _mm256_slli_epi32(
        RoundChannels<kRounding>(_mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), fy))), 8 * kChannel);
}

// Eight points at texel coordinates; false, writing nothing, where a lane needs the one-point
// sampler. kModular and the clamping follow BilinearSse2::SampleFour.
template <BilinearRounding kRounding, bool kModular>
VELMO_AVX2 bool SampleEight(__m256 x, __m256 y, const Axis& across, const Axis& down, const uint8_t* pixels,
                            int32_t rowBytes, uint32_t* out)
{
    // Below 2^22 a float still resolves quarters of a texel and converts to a 32-bit integer
    // without overflow. A NaN fails the ordered comparison, so it also sends the group back.
    const __m256 limit = _mm256_set1_ps(4194304.0f);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 near = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, x), limit, _CMP_LT_OQ),
                                      _mm256_cmp_ps(_mm256_andnot_ps(sign, y), limit, _CMP_LT_OQ));
    if (_mm256_movemask_ps(near) != 0xFF)
        return false;
    if (across.wrap)
        x = Wrap(x, across);
    else if (!kModular)
        x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-1.0f)), across.extent);
    if (down.wrap)
        y = Wrap(y, down);
    else if (!kModular)
        y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-1.0f)), down.extent);
    __m256 fx, fy;
    __m256i x0 = Floor(x, fx);
    __m256i y0 = Floor(y, fy);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i x1, y1;
    if (kModular) {
        // An index equal to the size turns into 0; the inverted mask clears just those lanes.
        x0 = _mm256_andnot_si256(_mm256_cmpeq_epi32(x0, across.size), x0);
        y0 = _mm256_andnot_si256(_mm256_cmpeq_epi32(y0, down.size), y0);
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(zero, x0), _mm256_cmpgt_epi32(x0, across.last)),
            _mm256_or_si256(_mm256_cmpgt_epi32(zero, y0), _mm256_cmpgt_epi32(y0, down.last)));
        // One lane outside the texture is enough to give back all eight points.
        if (!_mm256_testz_si256(outside, outside))
            return false;
        x1 = _mm256_add_epi32(x0, one);
        y1 = _mm256_add_epi32(y0, one);
        // The neighbour of the last texel is the first one, even without wrapping: with size 4,
        // index 3 is paired with 0.
        x1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(x1, across.size), x1);
        y1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(y1, down.size), y1);
    } else {
        x1 = _mm256_add_epi32(x0, one);
        y1 = _mm256_add_epi32(y0, one);
        if (across.wrap) {
            // Wrap can return the size itself. Subtracting it, instead of clearing the lane, also
            // takes the neighbour at size + 1 to 1.
            x0 = _mm256_sub_epi32(x0, _mm256_and_si256(_mm256_cmpgt_epi32(x0, across.last), across.size));
            x1 = _mm256_sub_epi32(x1, _mm256_and_si256(_mm256_cmpgt_epi32(x1, across.last), across.size));
        }
        if (down.wrap) {
            y0 = _mm256_sub_epi32(y0, _mm256_and_si256(_mm256_cmpgt_epi32(y0, down.last), down.size));
            y1 = _mm256_sub_epi32(y1, _mm256_and_si256(_mm256_cmpgt_epi32(y1, down.last), down.size));
        }
        // Without wrapping this repeats the edge texels. Wrapped indices are already in range and
        // stay as they are.
        x0 = _mm256_min_epi32(_mm256_max_epi32(x0, zero), across.last);
        x1 = _mm256_min_epi32(_mm256_max_epi32(x1, zero), across.last);
        y0 = _mm256_min_epi32(_mm256_max_epi32(y0, zero), down.last);
        y1 = _mm256_min_epi32(_mm256_max_epi32(y1, zero), down.last);
    }
    // Byte offsets from the first row; the caller made sure they fit 32 bits.
    const __m256i stride = _mm256_set1_epi32(rowBytes);
    const __m256i upper = _mm256_mullo_epi32(y0, stride), lower = _mm256_mullo_epi32(y1, stride);
    const __m256i left = _mm256_slli_epi32(x0, 2), right = _mm256_slli_epi32(x1, 2);
    const int* base = reinterpret_cast<const int*>(pixels);
    // The offsets are in bytes, hence the scale of 1; each lane loads one four-byte texel.
    const __m256i tl = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, left), 1);
    const __m256i tr = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, right), 1);
    const __m256i bl = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, left), 1);
    const __m256i br = _mm256_i32gather_epi32(base, _mm256_add_epi32(lower, right), 1);
    __m256 clear;
    __m256i packed = BlendChannel<kRounding, 0>(tl, tr, bl, br, fx, fy, nullptr);
    packed = _mm256_or_si256(packed, BlendChannel<kRounding, 1>(tl, tr, bl, br, fx, fy, nullptr));
    packed = _mm256_or_si256(packed, BlendChannel<kRounding, 2>(tl, tr, bl, br, fx, fy, nullptr));
    // Only the highest channel, alpha, decides which lanes are clear.
    packed = _mm256_or_si256(packed, BlendChannel<kRounding, 3>(tl, tr, bl, br, fx, fy, &clear));
    // Clear lanes are stored as 0 in all four channels, so no colour remains under a zero alpha.
    // This is the only store, and it comes after every check.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_andnot_si256(_mm256_castps_si256(clear), packed));
    return true;
}

} // namespace

VELMO_AVX2_ENTRY int32_t SampleImagePointsAvx2(const QV_PixelBuffer& buffer, const float* x, const float* y,
                                               int32_t count, bool wrap, uint32_t* out)
{
    const Axis across = MakeAxis(buffer.width, wrap);
    const Axis down = MakeAxis(buffer.height, wrap);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Here indices are clamped, so a group is turned down only for a coordinate that is too
        // large or not a number.
        if (!SampleEight<BilinearRounding::HalfUpByFraction, false>(_mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i),
                                                                    across, down, buffer.pixels, buffer.rowBytes,
                                                                    out + i))
            break;
    }
    return i;
}

VELMO_AVX2_ENTRY int32_t SampleFixedPointsAvx2(const QV_PixelBuffer& texture, bool wrap, int32_t u, int32_t v,
                                               int32_t du, int32_t dv, int32_t count, uint32_t* out)
{
    const Axis across = MakeAxis(texture.width, wrap);
    const Axis down = MakeAxis(texture.height, wrap);
    // A power of two, so the scaling adds no rounding to that of the integer conversion.
    const __m256 toTexels = _mm256_set1_ps(1.0f / 65536.0f);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // 32-bit lanes wrap as the 16.16 sums do.
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv)));
    // Eight steps at once. With u at 1.5 and du at 0.5 the lanes hold 1.5 to 5.0, and the next
    // group starts 4.0 further on.
    const __m256i stepU = _mm256_slli_epi32(_mm256_set1_epi32(du), 3);
    const __m256i stepV = _mm256_slli_epi32(_mm256_set1_epi32(dv), 3);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // 16.16 values stay within 32768 texels of zero, so the size limit cannot fail here.
        // Without wrapping, an index outside the texture ends the loop.
        if (!SampleEight<BilinearRounding::HalfUpBySum, true>(_mm256_mul_ps(_mm256_cvtepi32_ps(us), toTexels),
                                                              _mm256_mul_ps(_mm256_cvtepi32_ps(vs), toTexels), across,
                                                              down, texture.pixels, texture.rowBytes, out + i))
            break;
        us = _mm256_add_epi32(us, stepU);
        vs = _mm256_add_epi32(vs, stepV);
    }
    return i;
}

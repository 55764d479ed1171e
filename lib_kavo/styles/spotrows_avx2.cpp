// The spots effect's per-pixel steps, eight pixels per step, with the scalar rows' every
// rounding: the same divisions and products in single precision (no FMA), nearest as truncation
// of x ± 0.5, and the odd-row test of fmod(row, 2) != 0 (odd whole numbers below 2^24; not a
// number or infinite counts as odd, as fmod's NaN does).
#include <immintrin.h>

#include "lib_kavo/styles/spotrows.h"

// The target attribute enables AVX2 for single functions, so the rest of the program need not be
// built for it. Helpers are forced inline into the entry points; the entry points stay ordinary
// functions, since the kernel table holds their addresses.
#define VELMO_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define VELMO_AVX2_ENTRY __attribute__((target("avx2")))

namespace {

VELMO_AVX2 __m256 Nearest(__m256 value)
{
    // Both roundings are worked out for every lane and the blend picks one. Zero and NaN fail the
    // ordered comparison and take the lower form, as in the scalar branch.
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 up = _mm256_round_ps(_mm256_add_ps(value, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 down = _mm256_round_ps(_mm256_sub_ps(value, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm256_blendv_ps(down, up, _mm256_cmp_ps(value, _mm256_setzero_ps(), _CMP_GT_OQ));
}

VELMO_AVX2 __m256 Size(__m256 value)
{
    // -0.0f has only the sign bit set, so clearing that bit gives the absolute value.
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), value);
}

VELMO_AVX2 __m256 OddRows(__m256 row)
{
    const __m256 size = Size(row);
    // From 2^24 on, neighbouring floats are at least 2 apart and all of them are even, so larger
    // rows can never be odd.
    const __m256 small = _mm256_cmp_ps(size, _mm256_set1_ps(16777216.0f), _CMP_LT_OQ);
    // Lanes that are too large or NaN become zero first, which keeps the conversion within the
    // range of int32_t.
    const __m256i whole = _mm256_cvttps_epi32(_mm256_and_ps(row, small));
    // The low bit also works for negative rows in two's complement: -3 has it set, -4 does not.
    const __m256i lowBit = _mm256_and_si256(whole, _mm256_set1_epi32(1));
    const __m256 oddSmall = _mm256_castsi256_ps(_mm256_cmpeq_epi32(lowBit, _mm256_set1_epi32(1)));
    // Not finite: NaN, or infinite (bigger than the largest float).
    const __m256 notFinite = _mm256_cmp_ps(size, _mm256_set1_ps(3.4028235e38f), _CMP_NLE_UQ);
    return _mm256_or_ps(_mm256_and_ps(small, oddSmall), notFinite);
}

} // namespace

VELMO_AVX2_ENTRY void SpotCentresAvx2(const SpotLattice& lattice, float* u, const float* v, float* centreX,
                                      float* centreY, int32_t count)
{
    const __m256 widthSpacing = _mm256_set1_ps(lattice.widthSpacing);
    const __m256 lengthSpacing = _mm256_set1_ps(lattice.lengthSpacing);
    const __m256 rowShift = _mm256_set1_ps(lattice.rowShift);
    int32_t i = 0;
    // Only full groups of eight are taken here. For a count of 19, two steps cover 16 points and
    // the scalar rows finish the last 3.
    for (; i + 8 <= count; i += 8) {
        const __m256 row = Nearest(_mm256_div_ps(_mm256_loadu_ps(v + i), widthSpacing));
        _mm256_storeu_ps(centreY + i, _mm256_mul_ps(widthSpacing, row));
        __m256 along = _mm256_loadu_ps(u + i);
        // The shifted value is computed for all lanes but kept only where the row is odd.
        along = _mm256_blendv_ps(along, _mm256_add_ps(along, rowShift), OddRows(row));
        // Stored back because the coverage step reads the shifted u, just as after the scalar
        // rows.
        _mm256_storeu_ps(u + i, along);
        _mm256_storeu_ps(centreX + i, _mm256_mul_ps(lengthSpacing, Nearest(_mm256_div_ps(along, lengthSpacing))));
    }
    if (i < count)
        SpotRowKernelsAt(KERNEL_SCALAR)->centres(lattice, u + i, v + i, centreX + i, centreY + i, count - i);
}

VELMO_AVX2_ENTRY void SpotCoverageAvx2(const SpotLattice& lattice, const float* u, const float* v,
                                       const float* centreX, const float* centreY, const float* shiftX,
                                       const float* shiftY, uint8_t* out, int32_t count)
{
    const __m256 halfLength = _mm256_set1_ps(lattice.halfLength);
    const __m256 halfWidth = _mm256_set1_ps(lattice.halfWidth);
    const __m256 one = _mm256_set1_ps(1.0f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Centre and shift are added before the subtraction, in the scalar order; regrouping the
        // terms could round differently and flip pixels at a spot's edge.
        const __m256 a = _mm256_div_ps(
            Size(_mm256_sub_ps(_mm256_loadu_ps(u + i),
                               _mm256_add_ps(_mm256_loadu_ps(centreX + i), _mm256_loadu_ps(shiftX + i)))),
            halfLength);
        const __m256 b = _mm256_div_ps(
            Size(_mm256_sub_ps(_mm256_loadu_ps(v + i),
                               _mm256_add_ps(_mm256_loadu_ps(centreY + i), _mm256_loadu_ps(shiftY + i)))),
            halfWidth);
        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));
        // One bit per lane, lane 0 lowest: a mask of 5 sets pixels 0 and 2 to 255. The ordered
        // comparison is false for NaN, which gives 0.
        const int inside = _mm256_movemask_ps(_mm256_cmp_ps(sum, one, _CMP_LT_OQ));
        for (int32_t lane = 0; lane < 8; ++lane)
            out[i + lane] = (inside >> lane) & 1 ? 255 : 0;
    }
    if (i < count)
        SpotRowKernelsAt(KERNEL_SCALAR)->coverage(lattice, u + i, v + i, centreX + i, centreY + i, shiftX + i,
                                                   shiftY + i, out + i, count - i);
}

// The AVX2 value-noise row: eight points per step, gathered from the lattice, with the scalar
// row's every rounding. Compiled for AVX2 function by function, without FMA, so that each
// product and sum rounds as the scalar code's do.
//
// A lattice coordinate is taken in float, widened to double for its offset and narrowed back,
// exactly as ValueNoise does; the cell is the coordinate truncated (one lower when negative),
// exact in float while the coordinate's size stays below 2^23. Points past that, and points that
// are not finite, are handed to ValueNoise one by one.
#include <immintrin.h>

#include <cstdint>

#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/noiserows.h"

#define VELMO_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define VELMO_AVX2_ENTRY __attribute__((target("avx2")))

namespace {

constexpr double kSmallestAmplitude = 0.000001;

struct Steps {
    __m256i index;
    __m256i next;
    __m256 fraction;
};

VELMO_AVX2 __m256 LatticeCoordinate(__m256 value, __m256 frequency, double offset)
{
    const __m256 scaled = _mm256_mul_ps(value, frequency);
    const __m256d shift = _mm256_set1_pd(offset);
    const __m128 low = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(scaled)), shift));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(scaled, 1)), shift));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The lanes whose coordinate the vector steps place exactly: all ones where usable.
VELMO_AVX2 __m256 Locate(__m256 coordinate, Steps& steps)
{
    const __m256 size = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), coordinate);
    const __m256 usable = _mm256_cmp_ps(size, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ);
    const __m256 truncated = _mm256_round_ps(coordinate, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 negative = _mm256_cmp_ps(coordinate, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 cell = _mm256_sub_ps(truncated, _mm256_and_ps(negative, _mm256_set1_ps(1.0f)));
    steps.fraction = _mm256_sub_ps(coordinate, cell);
    // Unusable lanes get cell 0, so that every gather stays inside the lattice.
    const __m256i whole = _mm256_cvttps_epi32(_mm256_and_ps(cell, usable));
    const __m256i mask = _mm256_set1_epi32(31);
    steps.index = _mm256_and_si256(whole, mask);
    steps.next = _mm256_and_si256(_mm256_add_epi32(steps.index, _mm256_set1_epi32(1)), mask);
    return usable;
}

VELMO_AVX2 __m256 Lerp(__m256 from, __m256 to, __m256 fraction)
{
    return _mm256_add_ps(from, _mm256_mul_ps(_mm256_sub_ps(to, from), fraction));
}

VELMO_AVX2 __m256 At(const float* lattice, __m256i i, __m256i j, __m256i k)
{
    const __m256i index = _mm256_add_epi32(_mm256_slli_epi32(_mm256_add_epi32(_mm256_slli_epi32(i, 5), j), 5), k);
    return _mm256_i32gather_ps(lattice, index, 4);
}

VELMO_AVX2 bool SameInEveryLane(__m256i values)
{
    const __m256i first = _mm256_permutevar8x32_epi32(values, _mm256_setzero_si256());
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(values, first)) == -1;
}

// The eight corners of the lanes' cells: y0z0 x0, y0z0 x1, y1z0 x0, y1z0 x1, then the same at z1.
// Slowly varying noise keeps neighbouring points in one cell, whose corners are then read once.
VELMO_AVX2 void Corners(const float* lattice, const Steps& sx, const Steps& sy, const Steps& sz, __m256 corners[8])
{
    if (SameInEveryLane(_mm256_or_si256(_mm256_slli_epi32(sx.index, 10),
                                        _mm256_or_si256(_mm256_slli_epi32(sy.index, 5), sz.index)))) {
        const int32_t i0 = _mm256_cvtsi256_si32(sx.index), i1 = (i0 + 1) & 31;
        const int32_t j0 = _mm256_cvtsi256_si32(sy.index), j1 = (j0 + 1) & 31;
        const int32_t k0 = _mm256_cvtsi256_si32(sz.index), k1 = (k0 + 1) & 31;
        const int32_t ks[2] = {k0, k1}, js[2] = {j0, j1}, is[2] = {i0, i1};
        for (int32_t c = 0; c < 8; ++c)
            corners[c] = _mm256_broadcast_ss(&lattice[(is[c & 1] * 32 + js[(c >> 1) & 1]) * 32 + ks[c >> 2]]);
        return;
    }
    const __m256i ks[2] = {sz.index, sz.next}, js[2] = {sy.index, sy.next}, is[2] = {sx.index, sx.next};
    for (int32_t c = 0; c < 8; ++c)
        corners[c] = At(lattice, is[c & 1], js[(c >> 1) & 1], ks[c >> 2]);
}

// Eight noise values from the located cells; usable holds the lanes computed exactly.
VELMO_AVX2 __m256 Noise8(const float* lattice, const Steps& sx, const Steps& sy, const Steps& sz, __m256 amplitude)
{
    __m256 corner[8];
    Corners(lattice, sx, sy, sz, corner);
    const __m256 y0z0 = Lerp(corner[0], corner[1], sx.fraction);
    const __m256 y1z0 = Lerp(corner[2], corner[3], sx.fraction);
    const __m256 y0z1 = Lerp(corner[4], corner[5], sx.fraction);
    const __m256 y1z1 = Lerp(corner[6], corner[7], sx.fraction);
    const __m256 z0 = Lerp(y0z0, y1z0, sy.fraction);
    const __m256 z1 = Lerp(y0z1, y1z1, sy.fraction);
    return _mm256_mul_ps(Lerp(z0, z1, sz.fraction), amplitude);
}

VELMO_AVX2 int LocateX(__m256 x, __m256 frequency, Steps& steps)
{
    return _mm256_movemask_ps(Locate(LatticeCoordinate(x, frequency, 0.001209), steps));
}

VELMO_AVX2 int LocateY(__m256 y, __m256 frequency, Steps& steps)
{
    return _mm256_movemask_ps(Locate(LatticeCoordinate(y, frequency, 0.001306), steps));
}

VELMO_AVX2 int LocateZ(__m256 z, __m256 frequency, Steps& steps)
{
    return _mm256_movemask_ps(Locate(LatticeCoordinate(z, frequency, 0.001413), steps));
}

void ValueNoiseVectorPoint(float x, float y, float z, float amplitude, float frequency, int32_t i, float* outX,
                           float* outY, float* outZ)
{
    outX[i] = ValueNoise(x, y, z, amplitude, frequency);
    outY[i] = ValueNoise(x + 16.0f, y, z, amplitude, frequency);
    if (outZ)
        outZ[i] = ValueNoise(x + 16.0f, y, z + 16.0f, amplitude, frequency);
}

bool TooFaint(float amplitude, int32_t count, float* out)
{
    if (amplitude >= kSmallestAmplitude)
        return false;
    for (int32_t i = 0; i < count; ++i)
        out[i] = 0.0f;
    return true;
}

} // namespace

VELMO_AVX2_ENTRY void ValueNoiseVectorRowAvx2(const float* x, const float* y, const float* z, int32_t count,
                                              float amplitude, float frequency, float* outX, float* outY,
                                              float* outZ)
{
    // Each faint row is cleared, so all three are asked before leaving.
    const bool faintX = TooFaint(amplitude, count, outX);
    const bool faintY = TooFaint(amplitude, count, outY);
    const bool faintZ = outZ != nullptr && TooFaint(amplitude, count, outZ);
    if (faintX || faintY || faintZ)
        return;
    const float* lattice = ValueNoiseLattice();
    const __m256 frequencies = _mm256_set1_ps(frequency);
    const __m256 amplitudes = _mm256_set1_ps(amplitude);
    const __m256 sixteen = _mm256_set1_ps(16.0f);
    int32_t i = 0;
    // The shifted samples share their cells along y, and along x or z with the first.
    for (; i + 8 <= count; i += 8) {
        const __m256 px = _mm256_loadu_ps(x + i), pz = _mm256_loadu_ps(z + i);
        Steps sx, sx16, sy, sz;
        // Filled and read only for a third row; set anyway, as the compiler cannot see that.
        Steps sz16 {};
        const int usable = LocateX(px, frequencies, sx) & LocateX(_mm256_add_ps(px, sixteen), frequencies, sx16)
            & LocateY(_mm256_loadu_ps(y + i), frequencies, sy) & LocateZ(pz, frequencies, sz)
            & (outZ ? LocateZ(_mm256_add_ps(pz, sixteen), frequencies, sz16) : 0xFF);
        _mm256_storeu_ps(outX + i, Noise8(lattice, sx, sy, sz, amplitudes));
        _mm256_storeu_ps(outY + i, Noise8(lattice, sx16, sy, sz, amplitudes));
        if (outZ)
            _mm256_storeu_ps(outZ + i, Noise8(lattice, sx16, sy, sz16, amplitudes));
        if (usable == 0xFF)
            continue;
        for (int32_t lane = i; lane < i + 8; ++lane) {
            if (!(usable & (1 << (lane - i))))
                ValueNoiseVectorPoint(x[lane], y[lane], z[lane], amplitude, frequency, lane, outX, outY, outZ);
        }
    }
    for (; i < count; ++i)
        ValueNoiseVectorPoint(x[i], y[i], z[i], amplitude, frequency, i, outX, outY, outZ);
}

VELMO_AVX2_ENTRY void ValueNoiseLineAvx2(const NoiseLinePlan& plan, int32_t first, int32_t count, float y,
                                         float z, float amplitude, float* out)
{
    if (TooFaint(amplitude, count, out))
        return;
    const float* lattice = ValueNoiseLattice();
    const float* x = plan.x + first;
    const int32_t* cells = plan.cell.data() + first;
    const float* fractions = plan.fraction.data() + first;
    const float frequency = plan.frequency;
    const __m256 frequencies = _mm256_set1_ps(frequency);
    const __m256 amplitudes = _mm256_set1_ps(amplitude);
    // y and z are placed once for the whole line, x once for all lines.
    Steps sy, sz;
    const int usableYZ = LocateY(_mm256_set1_ps(y), frequencies, sy) & LocateZ(_mm256_set1_ps(z), frequencies, sz);
    int32_t i = 0;
    for (; usableYZ == 0xFF && i + 8 <= count; i += 8) {
        const __m256i cell = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + i));
        Steps sx;
        // Unplaced points (cell -1) read cell 31 until ValueNoise replaces them.
        sx.index = _mm256_and_si256(cell, _mm256_set1_epi32(31));
        sx.next = _mm256_and_si256(_mm256_add_epi32(sx.index, _mm256_set1_epi32(1)), _mm256_set1_epi32(31));
        sx.fraction = _mm256_loadu_ps(fractions + i);
        _mm256_storeu_ps(out + i, Noise8(lattice, sx, sy, sz, amplitudes));
        const int unplaced = _mm256_movemask_ps(_mm256_castsi256_ps(cell));
        if (unplaced == 0)
            continue;
        for (int32_t lane = 0; lane < 8; ++lane) {
            if (unplaced & (1 << lane))
                out[i + lane] = ValueNoise(x[i + lane], y, z, amplitude, frequency);
        }
    }
    for (; i < count; ++i)
        out[i] = ValueNoise(x[i], y, z, amplitude, frequency);
}

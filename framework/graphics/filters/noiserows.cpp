// Value noise over rows of points: the scalar reference and the choice of row.
#include "framework/graphics/filters/noiserows.h"

#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/valuenoise.h"

// Computes value noise for whole rows of points, either point by point through ValueNoise or
// through AVX2 functions with the same signatures. NoiseRowsAt pairs a vector row with a line row
// for a kernel level, and ActiveNoiseRows picks the pair in use. For turbulence, a TurbulencePlan
// is placed once for a set of x points, and TurbulenceLine then sums its octaves for each y and z,
// so the placing along x is not repeated per line.
void ValueNoiseVectorRowAvx2(const float* x, const float* y, const float* z, int32_t count, float amplitude,
                             float frequency, float* outX, float* outY, float* outZ);
void ValueNoiseLineAvx2(const NoiseLinePlan& plan, int32_t first, int32_t count, float y, float z, float amplitude,
                        float* out);

namespace {

constexpr float kLowestFrequency = 0.001f;
constexpr double kSmallestAmplitude = 0.000001;
constexpr int32_t kLatticeSide = 32;

void ValueNoiseVectorRowScalar(const float* x, const float* y, const float* z, int32_t count, float amplitude,
                               float frequency, float* outX, float* outY, float* outZ)
{
    for (int32_t i = 0; i < count; ++i) {
        if (outZ) {
            const QV_Vector3 noise = ValueNoiseVector(x[i], y[i], z[i], amplitude, frequency);
            outX[i] = noise.x;
            outY[i] = noise.y;
            outZ[i] = noise.z;
        } else {
            outX[i] = ValueNoise(x[i], y[i], z[i], amplitude, frequency);
            // The shift is added before the frequency applies: at frequency 0.5 the second sample
            // lies 8 lattice cells further along x.
            outY[i] = ValueNoise(x[i] + 16.0f, y[i], z[i], amplitude, frequency);
        }
    }
}

void ValueNoiseLineScalar(const NoiseLinePlan& plan, int32_t first, int32_t count, float y, float z,
                          float amplitude, float* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = ValueNoise(plan.x[first + i], y, z, amplitude, plan.frequency);
}

const NoiseRows kScalarRows = {ValueNoiseVectorRowScalar, ValueNoiseLineScalar};
const NoiseRows kAvx2Rows = {ValueNoiseVectorRowAvx2, ValueNoiseLineAvx2};

} // namespace

const NoiseRows* NoiseRowsAt(KernelLevel level)
{
    if (level > BestKernelLevel())
        return nullptr;
    return level == KERNEL_AVX2 ? &kAvx2Rows : &kScalarRows;
}

const NoiseRows& ActiveNoiseRows()
{
    // Dereferenced without a null test, so the active level must not exceed BestKernelLevel().
    return *NoiseRowsAt(ActiveKernelLevel());
}

// As ValueNoise places a coordinate along x; past 2^23 (and when not finite) the point is left to
// ValueNoise.
void NoiseLinePlan::Place(const float* points, int32_t count, float atFrequency)
{
    // Only the pointer is kept: the points must stay alive and unchanged while the plan is used.
    x = points;
    frequency = atFrequency;
    cell.assign(static_cast<size_t>(count), -1);
    fraction.assign(static_cast<size_t>(count), 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        const float coordinate = static_cast<float>(static_cast<double>(points[i] * frequency) + 0.001209);
        if (!(std::fabs(coordinate) < 8388608.0f))
            continue;
        // Rounds down, but a negative whole number goes one cell lower with fraction 1: -0.25
        // gives -1 and 0.75, -2.0 gives -3 and 1.0.
        float whole = std::trunc(coordinate);
        if (coordinate < 0.0f)
            whole -= 1.0f;
        fraction[static_cast<size_t>(i)] = coordinate - whole;
        // The mask wraps negative cells too, as the side is a power of two: -1 becomes 31.
        cell[static_cast<size_t>(i)] = static_cast<int32_t>(whole) & (kLatticeSide - 1);
    }
}

void TurbulencePlan::Place(const float* points, int32_t count, float frequency)
{
    octaves.clear();
    // As TurbulenceNoise: a frequency whose halving never ends gives no octaves.
    if (!std::isfinite(frequency))
        return;
    // Frequency 0.005 gives three octaves: 0.005, 0.0025 and 0.00125. At 0.001 or below there are
    // none, and TurbulenceLine then leaves zeros.
    while (frequency > kLowestFrequency) {
        octaves.emplace_back();
        octaves.back().Place(points, count, frequency);
        frequency *= 0.5f;
    }
}

void TurbulenceLine(const NoiseRows& rows, const TurbulencePlan& plan, int32_t first, int32_t count, float y,
                    float z, float amplitude, float* work, float* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = 0.0f;
    // Written negated so that a NaN amplitude also returns, with out already zeroed.
    if (!(amplitude >= kSmallestAmplitude))
        return;
    for (const NoiseLinePlan& octave : plan.octaves) {
        rows.line(octave, first, count, y, z, amplitude, work);
        for (int32_t i = 0; i < count; ++i)
            out[i] += std::fabs(work[i]);
        amplitude *= 0.5f;
    }
}

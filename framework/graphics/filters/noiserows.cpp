// Value noise over rows of points: the scalar reference and the choice of row.
#include "framework/graphics/filters/noiserows.h"

#include <cmath>

#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/valuenoise.h"

void ValueNoiseVectorRowAvx2(const float* x, const float* y, const float* z, int32_t count, float amplitude,
                             float frequency, float* outX, float* outY, float* outZ);
void ValueNoiseLineAvx2(const float* x, float y, float z, int32_t count, float amplitude, float frequency,
                        float* out);

namespace {

constexpr float kLowestFrequency = 0.001f;
constexpr double kSmallestAmplitude = 0.000001;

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
            outY[i] = ValueNoise(x[i] + 16.0f, y[i], z[i], amplitude, frequency);
        }
    }
}

void ValueNoiseLineScalar(const float* x, float y, float z, int32_t count, float amplitude, float frequency,
                          float* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = ValueNoise(x[i], y, z, amplitude, frequency);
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
    return *NoiseRowsAt(ActiveKernelLevel());
}

void TurbulenceLine(const NoiseRows& rows, const float* x, float y, float z, int32_t count, float amplitude,
                    float frequency, float* work, float* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = 0.0f;
    // As TurbulenceNoise: nothing for a tiny amplitude, or for a frequency whose halving never ends.
    if (!(amplitude >= kSmallestAmplitude) || !std::isfinite(frequency))
        return;
    while (frequency > kLowestFrequency) {
        rows.line(x, y, z, count, amplitude, frequency, work);
        for (int32_t i = 0; i < count; ++i)
            out[i] += std::fabs(work[i]);
        frequency *= 0.5f;
        amplitude *= 0.5f;
    }
}

// Value noise and turbulence: image effects and wobbly strokes evaluate them per pixel and point.
#include "framework/core/values/valuenoise.h"

#include <benchmark/benchmark.h>

namespace {

void ValueNoiseSample(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ValueNoise(x, 2.5f, 3.5f, 1.0f, 0.25f));
        x += 0.37f;
    }
}
BENCHMARK(ValueNoiseSample);

// Frequency 1 is the ten-octave case.
void TurbulenceTenOctaves(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TurbulenceNoise(QV_Vector3(x, 2.5f, 0.0f), 8.0f, 1.0f));
        x += 0.37f;
    }
}
BENCHMARK(TurbulenceTenOctaves);

void TurbulenceOffsetForStrokePoint(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TurbulenceOffset2(QV_Vector2(x, 40.0f), 8.0f, 1.0f / 32.0f, 0));
        x += 1.0f;
    }
}
BENCHMARK(TurbulenceOffsetForStrokePoint);

} // namespace

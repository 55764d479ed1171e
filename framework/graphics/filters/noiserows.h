// Value noise over rows of points, for effects that sample it at every pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/images/pixelkernels.h"

// ValueNoiseVector(x[i], y[i], z[i], amplitude, frequency) for count points into outX, outY and
// outZ; without outZ the first two, which with z[i] = 0 are ValueNoiseVector2. The AVX2 form gives
// the same bits as the scalar one, which calls ValueNoise itself and is the reference.
using ValueNoiseVectorRowFunction = void (*)(const float* x, const float* y, const float* z, int32_t count,
                                             float amplitude, float frequency, float* outX, float* outY,
                                             float* outZ);

// Points along x placed once on the lattice's x cells at one frequency, for many lines of other
// y and z: as ValueNoise places them (cell 0 to 31 and the fraction), or cell -1 for a point that
// must go through ValueNoise itself.
struct NoiseLinePlan {
    void Place(const float* points, int32_t count, float atFrequency);

    const float* x = nullptr;
    float frequency = 0.0f;
    std::vector<int32_t> cell;
    std::vector<float> fraction;
};

// Along a line of constant y and z: out[i] = ValueNoise(x[first + i], y, z, amplitude, frequency)
// for the plan's points and frequency.
using ValueNoiseLineFunction = void (*)(const NoiseLinePlan& plan, int32_t first, int32_t count, float y, float z,
                                        float amplitude, float* out);

struct NoiseRows {
    ValueNoiseVectorRowFunction vectorRow;
    ValueNoiseLineFunction line;
};

// The rows of the active kernel level (pixelkernels.h); the SSE2 level uses the scalar rows.
const NoiseRows& ActiveNoiseRows();
// The rows of one level, null when the processor lacks it.
const NoiseRows* NoiseRowsAt(KernelLevel level);

// The points placed for every octave of TurbulenceNoise at a frequency.
struct TurbulencePlan {
    void Place(const float* points, int32_t count, float frequency);

    std::vector<NoiseLinePlan> octaves;
};

// out[i] = TurbulenceNoise((x[first + i], y, z), amplitude, frequency) through the line, for the
// plan's points and frequency: the same octaves, each |noise| added in the same order. work holds
// count floats.
void TurbulenceLine(const NoiseRows& rows, const TurbulencePlan& plan, int32_t first, int32_t count, float y,
                    float z, float amplitude, float* work, float* out);

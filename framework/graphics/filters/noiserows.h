// Value noise over rows of points, for effects that sample it at every pixel.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"

// ValueNoiseVector(x[i], y[i], z[i], amplitude, frequency) for count points into outX, outY and
// outZ; without outZ the first two, which with z[i] = 0 are ValueNoiseVector2. The AVX2 form gives
// the same bits as the scalar one, which calls ValueNoise itself and is the reference.
using ValueNoiseVectorRowFunction = void (*)(const float* x, const float* y, const float* z, int32_t count,
                                             float amplitude, float frequency, float* outX, float* outY,
                                             float* outZ);

// Along a line of constant y and z: out[i] = ValueNoise(x[i], y, z, amplitude, frequency).
using ValueNoiseLineFunction = void (*)(const float* x, float y, float z, int32_t count, float amplitude,
                                        float frequency, float* out);

struct NoiseRows {
    ValueNoiseVectorRowFunction vectorRow;
    ValueNoiseLineFunction line;
};

// The rows of the active kernel level (pixelkernels.h); the SSE2 level uses the scalar rows.
const NoiseRows& ActiveNoiseRows();
// The rows of one level, null when the processor lacks it.
const NoiseRows* NoiseRowsAt(KernelLevel level);

// out[i] = TurbulenceNoise((x[i], y, z), amplitude, frequency) through the line: the same
// octaves, each |noise| added in the same order. work holds count floats.
void TurbulenceLine(const NoiseRows& rows, const float* x, float y, float z, int32_t count, float amplitude,
                    float frequency, float* work, float* out);

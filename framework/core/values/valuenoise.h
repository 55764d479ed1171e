// Value noise over a fixed 32 x 32 x 32 lattice, its turbulence sums and their vector forms.
#pragma once

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"

#include <cstdint>

// Trilinear noise in -amplitude .. amplitude, repeating every 32 / frequency units. The lattice
// is built on the first call with an amplitude of 0.000001 or more; any thread may make it.
// A coordinate that is not finite gives 0.
float ValueNoise(float x, float y, float z, float amplitude, float frequency);

// Sum of |ValueNoise| over octaves, each of half the frequency and amplitude of the one before,
// while the frequency stays above 0.001. Never negative.
float TurbulenceNoise(const QV_Vector3& point, float amplitude, float frequency);

// Noise at (x, y, z), (x + 16, y, z) and (x + 16, y, z + 16).
QV_Vector3 ValueNoiseVector(float x, float y, float z, float amplitude, float frequency);
QV_Vector3 TurbulenceVector(float x, float y, float z, float amplitude, float frequency);

// Noise at (x, y, 0) and (x + 16, y, 0).
QV_Vector2 ValueNoiseVector2(const QV_Vector2& point, float amplitude, float frequency);

// A jitter offset centred on 0: two turbulence samples in a plane chosen by the seed, each
// minus half the amplitude.
QV_Vector2 TurbulenceOffset2(const QV_Vector2& point, float amplitude, float frequency, int32_t seed);

// The 32 x 32 x 32 lattice values, entry (i * 32 + j) * 32 + k for cells i, j, k along x, y and
// z, for row kernels that sample the noise many points at a time; building it if needed.
const float* ValueNoiseLattice();

// Whether the lattice has been built.
bool NoiseLatticeBuilt();

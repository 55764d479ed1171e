// The weight tables of the anti-aliased thin line, built once per process.
#pragma once

#include <cstdint>

// LineSlopeTable[i] = trunc(sqrt(((i + 0.5) / 32)^2 + 1) * 0.70710677 * 256): the brightness
// compensation of a line whose minor-per-major slope is about i / 32 (181 level, 254 diagonal).
extern int32_t LineSlopeTable[32];
// LineProfileTable[j] = trunc(exp(-(((j + 0.5) / 32) / 0.75)^2) * 256): the Gaussian brightness
// at (j + 0.5) / 32 pixel from the line's centre.
extern int32_t LineProfileTable[64];

// Fills both tables on the first call; later and concurrent calls wait for it and do nothing.
void BuildLineTables();

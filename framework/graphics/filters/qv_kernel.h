// A square grid of integer weights for convolution: a soft disc or an angled pen nib.
#pragma once

#include <cstdint>

// Weights for offsets dx, dy in -fRadius..fRadius sit at fWeights[dy + fRadius][dx + fRadius];
// the grid is large enough for the largest radius, 30. fTotal is their sum, at least 1.
struct QV_Kernel {
    static constexpr int32_t kMaxRadius = 30;
    static constexpr int32_t kRowLength = 64;

    int32_t fRadius = 1;
    int32_t fTotal = 1;
    int32_t fWeights[2 * kMaxRadius + 1][kRowLength] = {};

    int32_t Weight(int32_t dx, int32_t dy) const { return fWeights[dy + fRadius][dx + fRadius]; }
};

// A disc of radius diameter / 2, clamped to 1..30 and written back to diameter: weight r + 1
// at the centre falling smoothly to 1 at distance r and staying 1 into the corners.
void BuildDiscKernel(int32_t& diameter, QV_Kernel& kernel);

// A pen nib of radius clamped to 1..30 (written back) along the angle in degrees, which counts
// anticlockwise from the x axis with y down the rows; a nib has no direction, so the angle is
// taken modulo 180. The nib reaches the radius along the angle and narrows to 1 pixel a
// quarter turn from it; past the quarter turn the narrowing starts over.
void BuildAngledPenKernel(int32_t& radius, QV_Kernel& kernel, int32_t angle);

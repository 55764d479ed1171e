// A square grid of integer weights for convolution: a soft disc or an angled pen nib.
//
// Both kernels fall off with the smoothstep 3l^2 - 2l^3 of the distance l scaled to the
// radius. The pen stretches the distance by a factor that grows from 1 along its angle to r
// across it. Its direction difference u is reduced by a quarter turn above a quarter turn
// rather than mirrored: saved documents were drawn with nibs of that shape.
#include "framework/graphics/filters/qv_kernel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kQuarterTurn = 1.5707964f;

float Smoothstep(float l)
{
    l = std::clamp(l, 0.0f, 1.0f);
    return 3.0f * l * l - 2.0f * l * l * l;
}

// (r + 1) - r * s(l), rounded half away from zero.
int32_t FalloffWeight(int32_t radius, float l)
{
    return static_cast<int32_t>(std::lround(static_cast<float>(radius + 1) - radius * Smoothstep(l)));
}

// How much farther than its distance an offset counts, from 1 along the nib to r across it.
float PenStretch(int32_t radius, int32_t dx, int32_t dy, float theta)
{
    if (dx == 0 && dy == 0)
        return 1.0f;
    float t = std::atan2(static_cast<float>(-dy), static_cast<float>(dx));
    if (t < 0.0f)
        t += 2.0f * kPi;
    if (t >= 2.0f * kPi)
        t -= 2.0f * kPi;
    if (t >= kPi)
        t -= kPi;
    float u = std::fabs(t - theta);
    if (u > 1.5707973f)
        u -= kQuarterTurn;
    const float v = std::clamp(u / kQuarterTurn, 0.0f, 1.0f);
    return (radius - 1) * v + 1.0f;
}

void FinishTotal(QV_Kernel& kernel, int32_t sum)
{
    kernel.fTotal = sum < 1 ? 1 : sum;
}

} // namespace

void BuildDiscKernel(int32_t& diameter, QV_Kernel& kernel)
{
    const int32_t radius = std::clamp(diameter / 2, 1, QV_Kernel::kMaxRadius);
    diameter = radius;
    kernel.fRadius = radius;
    int32_t sum = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            const int32_t weight = FalloffWeight(radius, distance / radius);
            kernel.fWeights[dy + radius][dx + radius] = weight;
            sum += weight;
        }
    }
    FinishTotal(kernel, sum);
}

void BuildAngledPenKernel(int32_t& radius, QV_Kernel& kernel, int32_t angle)
{
    const int32_t r = std::clamp(radius, 1, QV_Kernel::kMaxRadius);
    radius = r;
    kernel.fRadius = r;
    int32_t degrees = angle % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees >= 180)
        degrees -= 180;
    const float theta = static_cast<float>(degrees) * kPi / 180.0f;
    int32_t sum = 0;
    for (int32_t dy = -r; dy <= r; ++dy) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            const float l = PenStretch(r, dx, dy, theta) * distance / r;
            const int32_t weight = l > 1.0f ? 0 : FalloffWeight(r, l);
            kernel.fWeights[dy + r][dx + r] = weight;
            sum += weight;
        }
    }
    FinishTotal(kernel, sum);
}

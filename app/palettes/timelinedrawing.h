// Colour mixes of the timeline's drawing, computed on channels from 0 to 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/values/rgb_color.h"

namespace timelinedraw {

inline uint8_t Channel(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

// (weightA x a + weightB x b) / divisor, opaque.
inline rgb_color Mix(const rgb_color& a, float weightA, const rgb_color& b, float weightB, float divisor)
{
    auto mix = [&](uint8_t x, uint8_t y) { return Channel((weightA * x + weightB * y) / divisor); };
    return rgb_color{ mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255 };
}

inline rgb_color Shade(const rgb_color& color, float factor)
{
    return rgb_color{ Channel(color.r * factor), Channel(color.g * factor), Channel(color.b * factor), 255 };
}

} // namespace timelinedraw

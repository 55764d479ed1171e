// Bilinear sampling of 32-bit images at fractional points.
#include "framework/graphics/images/pixelsample.h"

#include <algorithm>
#include <cmath>

namespace {

// The two neighbouring indexes along one axis and the weight of the second.
struct AxisSample {
    int32_t first;
    int32_t second;
    float fraction;
};

AxisSample SampleAxis(float coordinate, int32_t size, bool wrap)
{
    if (wrap) {
        // Taking the remainder directly: adding the size until the value turns positive would
        // never end for a far-off coordinate. Whole sizes leave the fraction as it was.
        coordinate = std::fmod(coordinate, static_cast<float>(size));
        if (coordinate < 0.0f)
            coordinate += static_cast<float>(size);
    } else {
        // Beyond one pixel outside, both neighbours clamp to the edge whatever the fraction,
        // so this only keeps the integer part representable.
        coordinate = std::clamp(coordinate, -1.0f, static_cast<float>(size));
    }
    const float whole = std::floor(coordinate);
    AxisSample sample;
    sample.fraction = coordinate - whole;
    sample.first = static_cast<int32_t>(whole);
    sample.second = sample.first + 1;
    if (wrap) {
        sample.first %= size;
        sample.second %= size;
    }
    sample.first = std::clamp(sample.first, 0, size - 1);
    sample.second = std::clamp(sample.second, 0, size - 1);
    return sample;
}

uint32_t RoundToByte(float value)
{
    const float rounded = std::round(value);
    if (!(rounded > 0.0f))
        return 0;
    return rounded >= 255.0f ? 255u : static_cast<uint32_t>(rounded);
}

}  // namespace

uint32_t SampleImageBilinear(const QV_PixelBuffer& buffer, float x, float y, bool wrap)
{
    if (!buffer.pixels || buffer.depth != 32 || buffer.bytesPerPixel != 4 || buffer.width < 1 ||
        buffer.height < 1 || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const AxisSample across = SampleAxis(x, buffer.width, wrap);
    const AxisSample down = SampleAxis(y, buffer.height, wrap);
    const uint8_t* topLeft = buffer.PixelAt(across.first, down.first);
    const uint8_t* topRight = buffer.PixelAt(across.second, down.first);
    const uint8_t* bottomLeft = buffer.PixelAt(across.first, down.second);
    const uint8_t* bottomRight = buffer.PixelAt(across.second, down.second);

    // Channels in memory order blue, green, red, alpha, each interpolated on its own.
    float value[4];
    float topAlpha = 0.0f;
    for (int channel = 0; channel < 4; ++channel) {
        const float top = topLeft[channel] + (topRight[channel] - topLeft[channel]) * across.fraction;
        const float bottom =
            bottomLeft[channel] + (bottomRight[channel] - bottomLeft[channel]) * across.fraction;
        value[channel] = top + (bottom - top) * down.fraction;
        if (channel == 3)
            topAlpha = top;
    }
    if (topAlpha == 0.0f && bottomLeft[3] == 0 && bottomRight[3] == 0)
        return 0;
    return (RoundToByte(value[3]) << 24) | (RoundToByte(value[2]) << 16) | (RoundToByte(value[1]) << 8) |
           RoundToByte(value[0]);
}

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

// Written into the caller's record: returned in registers, the two indexes were packed through
// memory and read back as one word, a store-forwarding stall on every sample.
void SampleAxis(float coordinate, int32_t size, bool wrap, AxisSample& sample)
{
    const float extent = static_cast<float>(size);
    if (wrap) {
        // Taking the remainder directly: adding the size until the value turns positive would
        // never end for a far-off coordinate. Whole sizes leave the fraction as it was. Inside
        // the image the remainder is the coordinate itself, so the library call is skipped.
        if (!(coordinate >= 0.0f && coordinate < extent))
            coordinate = std::fmod(coordinate, extent);
        if (coordinate < 0.0f)
            coordinate += extent;
    } else {
        // Beyond one pixel outside, both neighbours clamp to the edge whatever the fraction,
        // so this only keeps the integer part representable.
        coordinate = std::clamp(coordinate, -1.0f, extent);
    }
    // The floor by truncation, one below for negative fractions: the coordinate lies within
    // (-size, size], well inside int32_t.
    int32_t whole = static_cast<int32_t>(coordinate);
    if (static_cast<float>(whole) > coordinate)
        --whole;
    sample.fraction = coordinate - static_cast<float>(whole);
    sample.first = whole;
    sample.second = sample.first + 1;
    if (wrap) {
        sample.first %= size;
        sample.second %= size;
    }
    sample.first = std::clamp(sample.first, 0, size - 1);
    sample.second = std::clamp(sample.second, 0, size - 1);
}

// Rounded half away from zero and clamped to 0..255 without a library call: a value below
// one half (or not a number) gives 0, one from 254.5 up gives 255, and in between the whole
// part goes up when the fraction, exact in single precision, is at least one half.
uint32_t RoundToByte(float value)
{
    if (!(value >= 0.5f))
        return 0;
    if (value >= 254.5f)
        return 255;
    const uint32_t whole = static_cast<uint32_t>(value);
    return whole + (value - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

}  // namespace

uint32_t SampleImageBilinear(const QV_PixelBuffer& buffer, float x, float y, bool wrap)
{
    if (!buffer.pixels || buffer.depth != 32 || buffer.bytesPerPixel != 4 || buffer.width < 1 ||
        buffer.height < 1 || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    AxisSample across, down;
    SampleAxis(x, buffer.width, wrap, across);
    SampleAxis(y, buffer.height, wrap, down);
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

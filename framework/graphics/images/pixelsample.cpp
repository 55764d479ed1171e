// Bilinear sampling of 32-bit images at fractional points.
#include "framework/graphics/images/pixelsample.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/images/bilinearsse2.h"
#include "framework/graphics/images/pixelkernels.h"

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

namespace {

bool CanSample(const QV_PixelBuffer& buffer)
{
    return buffer.pixels && buffer.depth == 32 && buffer.bytesPerPixel == 4 && buffer.width >= 1 &&
           buffer.height >= 1;
}

// One point of a buffer CanSample accepts.
inline uint32_t SamplePoint(const QV_PixelBuffer& buffer, float x, float y, bool wrap)
{
    if (!std::isfinite(x) || !std::isfinite(y))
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

}  // namespace

uint32_t SampleImageBilinear(const QV_PixelBuffer& buffer, float x, float y, bool wrap)
{
    return CanSample(buffer) ? SamplePoint(buffer, x, y, wrap) : 0;
}

void SampleImageBilinearPoints(const QV_PixelBuffer& buffer, const float* x, const float* y, int32_t count, bool wrap,
                               uint32_t* out)
{
    if (!CanSample(buffer)) {
        std::fill(out, out + (count > 0 ? count : 0), 0u);
        return;
    }
    int32_t i = 0;
    if (ActiveKernelLevel() >= KERNEL_SSE2) {
        const BilinearSse2::Axis across = BilinearSse2::MakeAxis(buffer.width, wrap);
        const BilinearSse2::Axis down = BilinearSse2::MakeAxis(buffer.height, wrap);
        uint8_t* const pixels = buffer.pixels;
        const ptrdiff_t rowBytes = buffer.rowBytes;
        const auto rows = [pixels, rowBytes](int32_t row) { return pixels + row * rowBytes; };
        const auto four = [&](int32_t at) {
            if (!BilinearSse2::SampleFour<BilinearSse2::Rounding::HalfUpByFraction, false>(
                    _mm_loadu_ps(x + at), _mm_loadu_ps(y + at), across, down, rows, out + at)) {
                for (int32_t j = at; j < at + 4; ++j)
                    out[j] = SamplePoint(buffer, x[j], y[j], wrap);
            }
        };
        if (ActiveKernelLevel() >= KERNEL_AVX2 && GatherReaches(buffer)) {
            // Eight at a time up to a group the vector steps leave to the others.
            while (i + 8 <= count) {
                i += SampleImagePointsAvx2(buffer, x + i, y + i, count - i, wrap, out + i);
                if (i + 8 <= count) {
                    four(i);
                    four(i + 4);
                    i += 8;
                }
            }
        }
        for (; i + 4 <= count; i += 4)
            four(i);
        if (i < count) {
            // The last few points padded with copies of the last one.
            alignas(16) float tailX[4], tailY[4];
            uint32_t tail[4];
            for (int32_t j = 0; j < 4; ++j) {
                const int32_t at = i + j < count ? i + j : count - 1;
                tailX[j] = x[at];
                tailY[j] = y[at];
            }
            if (BilinearSse2::SampleFour<BilinearSse2::Rounding::HalfUpByFraction, false>(
                    _mm_load_ps(tailX), _mm_load_ps(tailY), across, down, rows, tail)) {
                std::copy(tail, tail + (count - i), out + i);
                i = count;
            }
        }
    }
    for (; i < count; ++i)
        out[i] = SamplePoint(buffer, x[i], y[i], wrap);
}

// The per-pixel helpers that the polygon rasterisers' spans share: stores, packing, rounding and texel rules.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/raster/qv_raster.h"

namespace RasterPixels {

// Through memcpy: rows of foreign buffers need not be aligned for 2- and 4-byte access.
inline void Store16(uint8_t* pixel, uint16_t word)
{
    std::memcpy(pixel, &word, 2);
}

inline void Store32(uint8_t* pixel, uint32_t value)
{
    std::memcpy(pixel, &value, 4);
}

inline uint16_t Load16(const uint8_t* pixel)
{
    uint16_t word;
    std::memcpy(&word, pixel, 2);
    return word;
}

inline uint32_t Load32(const uint8_t* pixel)
{
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    return value;
}

// Stores the form that matches the target's pixel size: a palette index, a 2-byte word or a
// 32-bit pixel value.
inline void StoreForm(uint8_t* pixel, int32_t bytes, uint8_t index, uint16_t word, uint32_t value)
{
    if (bytes == 1)
        *pixel = index;
    else if (bytes == 2)
        Store16(pixel, word);
    else
        Store32(pixel, value);
}

inline uint16_t Pack555(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}

inline uint32_t Pack32(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

// The whole part of a 16.16 colour or shade value, kept to 0 .. 255.
inline int32_t Channel255(int32_t fixed)
{
    const int32_t whole = fixed >> 16;
    return whole < 0 ? 0 : (whole > 255 ? 255 : whole);
}

inline int32_t FloatTo255(float value)
{
    if (!(value >= 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<int32_t>(value);
}

// value kept to low .. high; NaN gives low.
inline float ClampFloat(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Far-off or broken coordinates must not overflow the row and pixel arithmetic.
inline int32_t FloorToInt(float value)
{
    return static_cast<int32_t>(std::floor(ClampFloat(value, -1.0e9f, 1.0e9f)));
}

// Rounded half away from zero and clamped to a byte: floor(value + 0.5) in single precision,
// the floor by truncation of a non-negative sum (negative values and NaN give 0).
inline uint8_t RoundToByte(float value)
{
    if (!(value >= 0.0f))
        return 0;
    const float raised = value + 0.5f;
    return raised >= 255.0f ? 255 : static_cast<uint8_t>(raised);
}

// Rounded half away from zero; far-off values are limited so the conversion stays defined.
// floor(|value| + 0.5) by truncation, the sum being non-negative and below 2^31.
inline int32_t RoundToInt(float value)
{
    if (!(value > -1.0e9f))
        return -1000000000;
    if (value > 1.0e9f)
        return 1000000000;
    if (value < 0.0f)
        return -static_cast<int32_t>(-value + 0.5f);
    return static_cast<int32_t>(value + 0.5f);
}

// A texel coordinate reduced modulo the size (negative ones by adding it), or clamped into it.
inline int32_t WrapOrClamp(int32_t coordinate, int32_t size, bool wrap)
{
    // Most texels lie inside: no division for them.
    if (static_cast<uint32_t>(coordinate) < static_cast<uint32_t>(size))
        return coordinate;
    if (wrap) {
        coordinate %= size;
        return coordinate < 0 ? coordinate + size : coordinate;
    }
    if (coordinate < 0)
        return 0;
    return coordinate >= size ? size - 1 : coordinate;
}

// Adds two 16.16 values the way the hardware does; the sum after a span's last pixel may
// leave the range and is never used.
inline int32_t AddWrapping(int32_t value, int32_t step)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

// Bit masks of the channels a span steps.
constexpr uint32_t ChannelBit(int32_t channel)
{
    return 1u << channel;
}
constexpr uint32_t kTextureChannels = ChannelBit(RASTER_CHANNEL_U) | ChannelBit(RASTER_CHANNEL_V);
constexpr uint32_t kColorChannels = ChannelBit(RASTER_CHANNEL_R) | ChannelBit(RASTER_CHANNEL_G) |
                                    ChannelBit(RASTER_CHANNEL_B) | ChannelBit(RASTER_CHANNEL_A);

template <uint32_t kChannels, int32_t kChannel>
inline void StepChannel(int32_t* value, const int32_t* step)
{
    if (kChannels & ChannelBit(kChannel))
        value[kChannel] = AddWrapping(value[kChannel], step[kChannel]);
}

// Written out channel by channel: a loop over the mask is not reliably unrolled, and its
// branches would cost more than the pixel itself.
template <uint32_t kChannels>
inline void StepChannels(int32_t* value, const int32_t* step)
{
    static_assert(RASTER_CHANNEL_COUNT == 10, "one line per channel");
    StepChannel<kChannels, 0>(value, step);
    StepChannel<kChannels, 1>(value, step);
    StepChannel<kChannels, 2>(value, step);
    StepChannel<kChannels, 3>(value, step);
    StepChannel<kChannels, 4>(value, step);
    StepChannel<kChannels, 5>(value, step);
    StepChannel<kChannels, 6>(value, step);
    StepChannel<kChannels, 7>(value, step);
    StepChannel<kChannels, 8>(value, step);
    StepChannel<kChannels, 9>(value, step);
}

// Calls write(pixel, values) for every pixel of a prepared span, stepping only the channels in
// kChannels (a constant, so the compiler drops the others from the loop).
template <uint32_t kChannels, class Span, class Write>
inline void ForEachPixel(uint8_t* row, int32_t bytes, const Span& span, Write write)
{
    int32_t value[RASTER_CHANNEL_COUNT];
    std::memcpy(value, span.value, sizeof value);
    uint8_t* pixel = row + static_cast<ptrdiff_t>(span.first) * bytes;
    for (int32_t x = span.first; x <= span.last; ++x, pixel += bytes) {
        write(pixel, value);
        StepChannels<kChannels>(value, span.step);
    }
}

// A 32-bit texel value (0xAARRGGBB) over a pixel: transparent skipped, solid copied, the rest
// blended with the alphas added.
inline void BlendTexel(uint8_t* pixel, uint32_t texel)
{
    const uint32_t alpha = texel >> 24;
    if (alpha == 0)
        return;
    if (alpha == 255)
        Store32(pixel, texel);
    else
        BlendPixel32(pixel, SwapRedBlue(texel));
}

// The copying texture modes on a texel of the target's own size.
inline void WriteTexel(uint8_t* pixel, const uint8_t* texel, int32_t bytes, int32_t mode)
{
    switch (mode) {
    case RASTER_TEXTURE_AVERAGE:
    case RASTER_TEXTURE_DIFFERENCE:
        if (bytes == 4 && pixel[3] != 0) {
            if (mode == RASTER_TEXTURE_AVERAGE) {
                for (int32_t i = 0; i < 4; ++i)
                    pixel[i] = static_cast<uint8_t>((texel[i] >> 1) + (pixel[i] >> 1));
            } else {
                for (int32_t i = 0; i < 3; ++i)
                    pixel[i] = static_cast<uint8_t>(texel[i] > pixel[i] ? texel[i] - pixel[i] : pixel[i] - texel[i]);
                pixel[3] = 255;
            }
            return;
        }
        break;
    case RASTER_TEXTURE_KEYED:
    case RASTER_TEXTURE_BLEND:
    case RASTER_TEXTURE_SMOOTH_BLEND:
        if (bytes == 1) {
            if (*texel == 0)
                return;
        } else if (bytes == 2) {
            if (!(Load16(texel) & 0x8000))
                return;
        } else if (mode == RASTER_TEXTURE_KEYED) {
            if (texel[3] == 0)
                return;
        } else {
            BlendTexel(pixel, Load32(texel));
            return;
        }
        break;
    default:
        break;
    }
    std::memcpy(pixel, texel, static_cast<size_t>(bytes));
}

} // namespace RasterPixels

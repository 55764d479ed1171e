// Whole-image effects on 32-bit buffers in place: shadow frame, midtones, grain, grey, threshold, distortion.
//
// The shadow frame is built from one 8 x 8 tile at a time: filled with black at alpha 64, one
// half or quadrant cleared, then disc-blurred so the cleared edge fades. Flipping the tile
// turns it to face each side of the rectangle.
#include "framework/graphics/filters/imageeffects.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

constexpr int32_t kTileSize = 8;
constexpr float kNoiseFloor = 0.000001f;

// Seeds the distortion's displacement; each thread counts its own calls, so renders on other
// threads leave it alone.
thread_local int32_t tDistortCalls = 0;

// Rounded half away from zero; values that are not finite count as 0.
int32_t RoundedToInt(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::lround(std::clamp(value, -1.0e9f, 1.0e9f)));
}

inline uint8_t ClampedByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

inline int32_t Grey(const uint8_t* pixel)
{
    return (pixel[0] + 2 * (pixel[2] + pixel[1])) / 5;
}

// Black at alpha 64 with the inclusive block (left, top, right, bottom) cleared, then blurred.
void PrepareShadowTile(const QV_PixelBuffer& tile, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    rgb_color shadow;
    shadow.a = 64;
    FillImage(tile, shadow);
    FillImageRect(tile, rgb_color(), left, top, right, bottom);
    DiscBlurImage(tile, 4);
}

// Places the tile along a run from start to end (inclusive) at a fixed cross position: whole
// tiles while a whole tile and another 8 pixels fit, then the part that is left, if any.
// across says whether the run goes along x or down y.
void PlaceShadowRun(const QV_PixelBuffer& tile, const QV_PixelBuffer& buffer, int64_t start, int64_t end,
                    int32_t cross, bool across)
{
    const int64_t limit = across ? buffer.width : buffer.height;
    int64_t position = start;
    // Tiles wholly before the buffer place nothing.
    if (position + kTileSize <= 0 && position <= end - 2 * kTileSize)
        position += std::min((-position) / kTileSize, (end - 2 * kTileSize - position) / kTileSize) * kTileSize;
    for (; position <= end - 2 * kTileSize && position < limit; position += kTileSize) {
        const int32_t at = static_cast<int32_t>(position);
        CompositeImage(tile, buffer, across ? at : cross, across ? cross : at, false);
    }
    if (position > end - kTileSize || position >= limit)
        return;
    const int32_t rest = static_cast<int32_t>(end - position - kTileSize + 1);
    QV_PixelBuffer part;
    if (PixelBufferRect(0, 0, across ? rest - 1 : kTileSize - 1, across ? kTileSize - 1 : rest - 1, false, tile,
                        part) != 0)
        return;
    const int32_t at = static_cast<int32_t>(position);
    CompositeImage(part, buffer, across ? at : cross, across ? cross : at, false);
}

// The colour and alpha noise of a covered pixel at noise point (noiseX, noiseY).
void VaryPixel(uint8_t* pixel, float noiseX, float noiseY, float colorAmplitude, float colorScale,
               float alphaAmplitude, float alphaScale)
{
    if (pixel[3] == 0)
        return;
    if (colorAmplitude > kNoiseFloor) {
        const QV_Vector3 change = TurbulenceVector(noiseX, noiseY, 0.0f, colorAmplitude, colorScale);
        pixel[2] = ClampedByte(pixel[2] + RoundedToInt(change.x));
        pixel[1] = ClampedByte(pixel[1] + RoundedToInt(change.y));
        pixel[0] = ClampedByte(pixel[0] + RoundedToInt(change.z));
    }
    if (alphaAmplitude > kNoiseFloor) {
        const float change = TurbulenceNoise(QV_Vector3(noiseX, noiseY, 0.0f), alphaAmplitude, alphaScale);
        pixel[3] = ClampedByte(pixel[3] + RoundedToInt(change));
    }
}

} // namespace

void DrawSoftShadowFrame(const QV_PixelBuffer& buffer, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (buffer.bytesPerPixel != 4 || !HasPixels(buffer))
        return;
    QV_BaseImage tileImage;
    QV_PixelBuffer tile;
    if (tileImage.Allocate(kTileSize, kTileSize, 32) != 0 || tileImage.GetPixelBuffer(tile) != 0)
        return;
    const int32_t far = kTileSize - 1;
    PrepareShadowTile(tile, 4, 4, 7, 7);
    CompositeImage(tile, buffer, left, top, false);
    FlipImageVertical(tile);
    CompositeImage(tile, buffer, left, bottom - far, false);
    FlipImageHorizontal(tile);
    CompositeImage(tile, buffer, right - far, bottom - far, false);
    FlipImageVertical(tile);
    CompositeImage(tile, buffer, right - far, top, false);

    PrepareShadowTile(tile, 0, 4, 7, 7);
    PlaceShadowRun(tile, buffer, static_cast<int64_t>(left) + kTileSize, right, top, true);
    FlipImageVertical(tile);
    PlaceShadowRun(tile, buffer, static_cast<int64_t>(left) + kTileSize, right, bottom - far, true);

    PrepareShadowTile(tile, 4, 0, 7, 7);
    PlaceShadowRun(tile, buffer, static_cast<int64_t>(top) + kTileSize, bottom, left, false);
    FlipImageHorizontal(tile);
    PlaceShadowRun(tile, buffer, static_cast<int64_t>(top) + kTileSize, bottom, right - far, false);
}

void AdjustImageMidtones(const QV_PixelBuffer& buffer, float amount)
{
    float middle = std::fabs(amount) * 127.0f;
    middle = std::isnan(middle) ? 0.0f : std::clamp(middle, 0.0f, 255.0f);
    uint8_t curve[256];
    for (int32_t value = 0; value < 256; ++value) {
        const float mapped = value < 128 ? value / 127.0f * middle
                                         : middle + (value - 128) / 127.0f * (255.0f - middle);
        curve[value] = ClampedByte(RoundedToInt(mapped));
    }
    ForEachPixel32(buffer, [&curve](uint8_t* pixel) {
        pixel[0] = curve[pixel[0]];
        pixel[1] = curve[pixel[1]];
        pixel[2] = curve[pixel[2]];
    });
}

void AddImageNoise(const QV_PixelBuffer& buffer, int32_t range)
{
    // rand() % 0 would divide by zero.
    if (range < 1)
        return;
    ForEachPixel32(buffer, [range](uint8_t* pixel) {
        const int32_t grain = QV_Rand() % range - (range >> 1);
        pixel[0] = ClampedByte(pixel[0] + grain);
        pixel[1] = ClampedByte(pixel[1] + grain);
        pixel[2] = ClampedByte(pixel[2] + grain);
    });
}

void SeedImageDistortion(int32_t count)
{
    tDistortCalls = count;
}

void ConvertImageToGray(const QV_PixelBuffer& buffer)
{
    ForEachPixel32(buffer, [](uint8_t* pixel) {
        const uint8_t grey = static_cast<uint8_t>(Grey(pixel));
        pixel[0] = pixel[1] = pixel[2] = grey;
    });
}

void ThresholdImage(const QV_PixelBuffer& buffer, int32_t threshold)
{
    ForEachPixel32(buffer, [threshold](uint8_t* pixel) {
        const uint8_t value = Grey(pixel) < threshold ? 0 : 255;
        pixel[0] = pixel[1] = pixel[2] = value;
    });
}

void DistortImageWithNoise(const QV_PixelBuffer& buffer, float shiftAmplitude, float shiftScale,
                           float colorAmplitude, float colorScale, float alphaAmplitude, float alphaScale)
{
    if (!HasPixels(buffer) || buffer.depth != 32)
        return;
    QV_BaseImage copyImage;
    QV_PixelBuffer copy;
    if (copyImage.Allocate(buffer.width, buffer.height, 32) != 0 || copyImage.GetPixelBuffer(copy) != 0)
        return;
    for (int32_t row = 0; row < buffer.height; ++row)
        std::memcpy(copy.Row(row), buffer.Row(row), static_cast<size_t>(buffer.width) * 4);
    const int32_t seed = tDistortCalls;
    tDistortCalls = seed == INT32_MAX ? 0 : seed + 1;
    const float height = static_cast<float>(buffer.height);
    for (int32_t y = 0; y < buffer.height; ++y) {
        uint8_t* out = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, out += 4) {
            const float noiseX = x / height, noiseY = y / height;
            int32_t sampleX = x, sampleY = y;
            if (shiftAmplitude > kNoiseFloor) {
                const QV_Vector2 shift =
                    TurbulenceOffset2(QV_Vector2(noiseX, noiseY), shiftAmplitude, shiftScale, seed);
                sampleX = std::clamp(RoundedToInt(x + shift.x), 0, buffer.width - 1);
                sampleY = std::clamp(RoundedToInt(y + shift.y), 0, buffer.height - 1);
            }
            std::memcpy(out, copy.PixelAt(sampleX, sampleY), 4);
            VaryPixel(out, noiseX, noiseY, colorAmplitude, colorScale, alphaAmplitude, alphaScale);
        }
    }
}

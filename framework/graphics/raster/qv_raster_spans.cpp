// QV_Raster's spans: the pixel loops of the fixed-point path for every target size and mode, and the float path.
#include "framework/graphics/raster/qv_raster.h"

#include <cstring>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/pixelsample.h"
#include "framework/graphics/raster/rasterpixels.h"

using namespace RasterPixels;

namespace {

// Channels a lit texture span has to step: the texture coordinates pick the texel and the shade
// picks the column within that texel's row of the shade table.
constexpr uint32_t kLitTextureChannels = kTextureChannels | ChannelBit(RASTER_CHANNEL_SHADE);

// Texels sampled per call before they are blended: small enough for the stack and the cache.
constexpr int32_t kTexelBlock = 64;

} // namespace

// Turns two 16.16 edges into an inclusive pixel range plus a start value and step per channel.
// False means no pixel of the row is covered, and span is then left unwritten, so callers must
// stop there.
bool QV_Raster::PrepareSpan(const QV_RasterEdge& left, const QV_RasterEdge& right, Span& span) const
{
    // A pixel is filled when the left edge lies left of its centre and the right edge at or right of it.
    int32_t first = static_cast<int32_t>((static_cast<int64_t>(left.value[RASTER_CHANNEL_X]) - 32768) >> 16) + 1;
    // With left x 2.25 the first pixel is 2, with 2.5 it is 3; with right x 2.5 the last pixel is
    // 2. Two polygons sharing an edge at 2.5 therefore neither both fill pixel 2 nor leave it
    // open. The subtraction is done in 64 bits so that an x near the int32 minimum cannot
    // overflow.
    int32_t last = static_cast<int32_t>((static_cast<int64_t>(right.value[RASTER_CHANNEL_X]) - 32768) >> 16);
    if (last < first || first >= fTarget.width || last < 0)
        return false;
    // Number of steps between the first and last pixel, one less than the pixel count. It is taken
    // before clipping to the target, so a partly hidden span keeps the same gradient.
    const int32_t length = last - first;
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
        // The first pixel gets the left edge's value unchanged and the division truncates toward
        // zero, so the last pixel may fall short of the right value but not pass it: 0 to 10 over
        // 4 steps gives step 2 and ends at 8. A one-pixel span has length 0 and takes step 0
        // instead of dividing by it.
        const int64_t step =
            length ? (static_cast<int64_t>(right.value[c]) - left.value[c]) / length : 0;
        int64_t value = left.value[c];
        // Pixels left of the target are skipped by advancing the value, so first = -3 adds three
        // steps. Clipping on the right needs no such correction because values run from the left.
        if (first < 0)
            value += step * -static_cast<int64_t>(first);
        span.value[c] = static_cast<int32_t>(value);
        span.step[c] = static_cast<int32_t>(step);
    }
    span.first = first < 0 ? 0 : first;
    span.last = last >= fTarget.width ? fTarget.width - 1 : last;
    return true;
}

// Fixed-point entry for one row. It rejects what cannot be drawn, then picks the FillPixels
// instance for the target's pixel size; a mode that FillPixels has no case for draws nothing.
void QV_Raster::FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode)
{
    const int32_t bytes = fTarget.bytesPerPixel;
    if (bytes != 1 && bytes != 2 && bytes != 4)
        return;
    Span span;
    if (!PrepareSpan(left, right, span))
        return;
    // This range test relies on the texture modes being contiguous in the enum. Modes outside it
    // go on without a texture.
    const bool textured = mode >= RASTER_TEXTURE_SHADED && mode <= RASTER_TEXTURE_SMOOTH_BLEND;
    if (textured && !HasTexture())
        return;
    // The pixel size and the texture mode become constants of the inner loops.
    if (bytes == 1)
        FillPixels<1>(fTarget.Row(row), span, mode);
    else if (bytes == 2)
        FillPixels<2>(fTarget.Row(row), span, mode);
    else
        FillPixels<4>(fTarget.Row(row), span, mode);
}

// The pixel loops take copies of what they read: stores through byte pointers could alias the
// raster's own fields and force the compiler to reload them for every pixel.
template <int32_t kBytes>
void QV_Raster::FillPixels(uint8_t* pixels, const Span& span, int32_t mode)
{
    const uint8_t index = fColorIndex;
    const uint16_t word = fColor15;
    const uint32_t value32 = fColor32;
    // The shade tables hold 256 entries per colour index, so colour 3 with shade 128 reads entry 3
    // * 256 + 128 = 896. The shade must stay within 0 to 255 or the lookup runs into another
    // colour's row.
    const int32_t shadeRow = fColorIndex * 256;
    const uint8_t* inverseMap = fInverseMap.get();
    const uint32_t* shade32 = ShadeTable32();
    const uint16_t* shade15 = ShadeTable15();
    const uint8_t* shadeIndex = ShadeTableIndex();
    const TexelReader texels(*this);
    switch (mode) {
    case RASTER_FLAT:
        // The template argument names the channels to step; a flat fill reads none, hence 0.
        ForEachPixel<0>(pixels, kBytes, span, [=](uint8_t* pixel, const int32_t*) {
            StoreForm(pixel, kBytes, index, word, value32);
        });
        break;
    case RASTER_SHADED:
        ForEachPixel<ChannelBit(RASTER_CHANNEL_SHADE)>(pixels, kBytes, span, [=](uint8_t* pixel, const int32_t* value) {
            const int32_t at = shadeRow + Channel255(value[RASTER_CHANNEL_SHADE]);
            StoreForm(pixel, kBytes, shadeIndex[at], shade15[at], shade32[at]);
        });
        break;
    case RASTER_GOURAUD:
    case RASTER_GOURAUD_ALPHA:
        ForEachPixel<kColorChannels>(pixels, kBytes, span, [=](uint8_t* pixel, const int32_t* value) {
            const int32_t red = Channel255(value[RASTER_CHANNEL_R]);
            const int32_t green = Channel255(value[RASTER_CHANNEL_G]);
            const int32_t blue = Channel255(value[RASTER_CHANNEL_B]);
            // Only 32-bit pixels carry the interpolated alpha, so on smaller targets both Gouraud
            // modes draw alike. For 8-bit targets the inverse map is indexed by 5 bits per
            // channel, red highest: white gives 31 * 1024 + 31 * 32 + 31 = 32767.
            if (kBytes == 4) {
                const int32_t alpha = mode == RASTER_GOURAUD_ALPHA ? Channel255(value[RASTER_CHANNEL_A]) : 255;
                Store32(pixel, Pack32(red, green, blue, alpha));
            } else if (kBytes == 2) {
                Store16(pixel, Pack555(red, green, blue));
            } else {
                *pixel = inverseMap[(red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3)];
            }
        });
        break;
    case RASTER_TEXTURE_SHADED:
        // The texel serves as a colour index into the shade tables, so the texture must be 8-bit
        // whatever the target's pixel size is.
        if (fTexture.bytesPerPixel != 1)
            return;
        ForEachPixel<kLitTextureChannels>(pixels, kBytes, span, [=](uint8_t* pixel, const int32_t* value) {
            const uint8_t texel = *texels.At(value[RASTER_CHANNEL_U] >> 16, value[RASTER_CHANNEL_V] >> 16);
            // Same layout as the shaded mode, but the row comes from the texel: texel 5 with shade
            // 200 reads entry 1480.
            const int32_t at = texel * 256 + Channel255(value[RASTER_CHANNEL_SHADE]);
            StoreForm(pixel, kBytes, shadeIndex[at], shade15[at], shade32[at]);
        });
        break;
    case RASTER_TEXTURE: TexturePixels<RASTER_TEXTURE, kBytes>(pixels, span); break;
    case RASTER_TEXTURE_AVERAGE: TexturePixels<RASTER_TEXTURE_AVERAGE, kBytes>(pixels, span); break;
    case RASTER_TEXTURE_DIFFERENCE: TexturePixels<RASTER_TEXTURE_DIFFERENCE, kBytes>(pixels, span); break;
    case RASTER_TEXTURE_KEYED: TexturePixels<RASTER_TEXTURE_KEYED, kBytes>(pixels, span); break;
    case RASTER_TEXTURE_BLEND: TexturePixels<RASTER_TEXTURE_BLEND, kBytes>(pixels, span); break;
    case RASTER_TEXTURE_SMOOTH_BLEND: TexturePixels<RASTER_TEXTURE_SMOOTH_BLEND, kBytes>(pixels, span); break;
    default: break;
    }
}

// The texture modes that read a texel of the target's own size.
template <int32_t kMode, int32_t kBytes>
void QV_Raster::TexturePixels(uint8_t* pixels, const Span& span) const
{
    // Texels are not converted between pixel sizes here, so a texture that differs from the target
    // in size draws nothing.
    if (fTexture.bytesPerPixel != kBytes)
        return;
    const TexelReader texels(*this);
    if (kMode == RASTER_TEXTURE_SMOOTH_BLEND && kBytes == 4) {
        // Sampled a block at a time, then blended by the row kernel.
        const PixelKernels& kernels = ActivePixelKernels();
        // Within this branch the name hides the TexelReader declared above; the array holds the
        // sampled block.
        uint32_t texels[kTexelBlock];
        int32_t u = span.value[RASTER_CHANNEL_U];
        int32_t v = span.value[RASTER_CHANNEL_V];
        const int32_t du = span.step[RASTER_CHANNEL_U];
        const int32_t dv = span.step[RASTER_CHANNEL_V];
        uint8_t* pixel = pixels + static_cast<ptrdiff_t>(span.first) * 4;
        for (int32_t left = span.last - span.first + 1; left > 0;) {
            const int32_t count = left < kTexelBlock ? left : kTexelBlock;
            SampleTextureRow(u, v, du, dv, count, texels);
            kernels.overTexelsRow(reinterpret_cast<const uint8_t*>(texels), pixel, count);
            // Moves u on by a whole block at once: a step of half a texel (32768) over 64 pixels
            // adds 32 texels. The product is formed unsigned because signed overflow is undefined,
            // and it wraps to the same result as count single wrapping steps.
            u = AddWrapping(u, static_cast<int32_t>(static_cast<uint32_t>(du) * static_cast<uint32_t>(count)));
            v = AddWrapping(v, static_cast<int32_t>(static_cast<uint32_t>(dv) * static_cast<uint32_t>(count)));
            pixel += count * 4;
            left -= count;
        }
        return;
    }
    if (kMode == RASTER_TEXTURE_BLEND && kBytes == 4) {
        // Texels gathered a block at a time, then blended by the row kernel.
        const PixelKernels& kernels = ActivePixelKernels();
        uint32_t gathered[kTexelBlock];
        int32_t value[RASTER_CHANNEL_COUNT];
        // Stepping changes the values, and span is const, so a local copy runs along. It carries
        // over from block to block and needs no recomputing at a block's start.
        std::memcpy(value, span.value, sizeof value);
        uint8_t* pixel = pixels + static_cast<ptrdiff_t>(span.first) * 4;
        for (int32_t left = span.last - span.first + 1; left > 0;) {
            const int32_t count = left < kTexelBlock ? left : kTexelBlock;
            for (int32_t i = 0; i < count; ++i) {
                gathered[i] = Load32(texels.At(value[RASTER_CHANNEL_U] >> 16, value[RASTER_CHANNEL_V] >> 16));
                StepChannels<kTextureChannels>(value, span.step);
            }
            kernels.overTexelsRow(reinterpret_cast<const uint8_t*>(gathered), pixel, count);
            pixel += count * 4;
            left -= count;
        }
        return;
    }
    // Handles the remaining modes, and also both blend modes when the pixels are not 32-bit. The
    // reader is captured by value to keep the loop working on a copy.
    ForEachPixel<kTextureChannels>(pixels, kBytes, span, [texels](uint8_t* pixel, const int32_t* value) {
        WriteTexel(pixel, texels.At(value[RASTER_CHANNEL_U] >> 16, value[RASTER_CHANNEL_V] >> 16), kBytes, kMode);
    });
}

// Float counterpart of FillSpan, for 32-bit targets only. It evaluates the channels at the pixel
// positions themselves, where PrepareSpan gives the first pixel the left edge's value.
void QV_Raster::FillSpanFiltered(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right,
                                 int32_t mode)
{
    if (fTarget.bytesPerPixel != 4)
        return;
    const float leftX = left.value[RASTER_CHANNEL_X];
    const float rightX = right.value[RASTER_CHANNEL_X];
    // A pixel is filled when the left edge lies left of its left side and the right edge at or right of it.
    int32_t first = FloorToInt(leftX) + 1;
    // Pixel x is filled when leftX < x <= rightX, so edges at 2.0 and 5.0 fill 3 to 5. There is no
    // half-pixel shift as in PrepareSpan: a left edge at 2.25 starts at pixel 3 here, not 2.
    int32_t last = FloorToInt(rightX);
    if (last < first || first >= fTarget.width || last < 0)
        return;

    const float width = rightX - leftX;
    float value[RASTER_CHANNEL_COUNT];
    float step[RASTER_CHANNEL_COUNT];
    for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c) {
        // Example: x from 1.5 to 5.5 and a channel from 0 to 8 give gradient 2, so pixel 2 gets 1,
        // pixel 5 gets 7 and the step is 2.
        const float gradient = width > 0.0f ? (right.value[c] - left.value[c]) / width : 0.0f;
        const float atFirst = left.value[c] + (first - leftX) * gradient;
        const float atLast = left.value[c] + (last - leftX) * gradient;
        step[c] = last > first ? (atLast - atFirst) / (last - first) : 0.0f;
        value[c] = first < 0 ? atFirst + step[c] * -first : atFirst;
    }
    // The range is clamped only now because the loop above needs the unclamped first and last for
    // its values and steps.
    if (first < 0)
        first = 0;
    if (last >= fTarget.width)
        last = fTarget.width - 1;

    const bool textured = mode >= RASTER_TEXTURE_KEYED && mode <= RASTER_TEXTURE_SMOOTH_BLEND;
    if (textured && (!HasTexture() || fTexture.bytesPerPixel != 4))
        return;
    // The callback is called without a further check in the pixel loop, so its absence has to end
    // the span here.
    if ((mode == RASTER_CALLBACK || mode == RASTER_CALLBACK_BLEND) && !fColorCallback)
        return;
    // Other modes draw nothing. The pixel loop at the end depends on this: its last branch can
    // take the mode to be RASTER_CALLBACK_BLEND.
    if (mode != RASTER_GOURAUD_ALPHA && mode != RASTER_CALLBACK && mode != RASTER_CALLBACK_BLEND && !textured)
        return;

    uint8_t* pixel = fTarget.Row(row) + first * 4;
    if (textured) {
        // Texels are gathered a block at a time from the same running sums, then stored or
        // blended by the row kernel.
        const PixelKernels& kernels = ActivePixelKernels();
        const TexelReader texels(*this);
        const bool wrap = fWrapTexture;
        float u = value[RASTER_CHANNEL_U];
        float v = value[RASTER_CHANNEL_V];
        const float du = step[RASTER_CHANNEL_U];
        const float dv = step[RASTER_CHANNEL_V];
        float us[kTexelBlock], vs[kTexelBlock];
        uint32_t sampled[kTexelBlock];
        for (int32_t left = last - first + 1; left > 0;) {
            const int32_t count = left < kTexelBlock ? left : kTexelBlock;
            for (int32_t i = 0; i < count; ++i) {
                us[i] = u;
                vs[i] = v;
                u += du;
                v += dv;
            }
            // Bilinear sampling needs the fractional coordinates as they are, while the other
            // modes read the single texel at the rounded position.
            if (mode == RASTER_TEXTURE_SMOOTH_BLEND) {
                SampleImageBilinearPoints(fTexture, us, vs, count, wrap, sampled);
            } else {
                for (int32_t i = 0; i < count; ++i)
                    sampled[i] = Load32(texels.At(RoundToInt(us[i]), RoundToInt(vs[i])));
            }
            if (mode == RASTER_TEXTURE_KEYED) {
                for (int32_t i = 0; i < count; ++i) {
                    // Keyed texels are stored whole or skipped, with no blending: alpha 128
                    // replaces the pixel, 127 leaves it alone.
                    if ((sampled[i] >> 24) >= 128)
                        Store32(pixel + i * 4, sampled[i]);
                }
            } else {
                kernels.overTexelsRow(reinterpret_cast<const uint8_t*>(sampled), pixel, count);
            }
            pixel += count * 4;
            left -= count;
        }
        return;
    }
    for (int32_t x = first; x <= last; ++x, pixel += 4) {
        const float u = value[RASTER_CHANNEL_U];
        const float v = value[RASTER_CHANNEL_V];
        if (mode == RASTER_GOURAUD_ALPHA) {
            // The interpolated alpha is stored with the colour; the old pixel is overwritten, not
            // blended.
            Store32(pixel, Pack32(FloatTo255(value[RASTER_CHANNEL_R]), FloatTo255(value[RASTER_CHANNEL_G]),
                                  FloatTo255(value[RASTER_CHANNEL_B]), FloatTo255(value[RASTER_CHANNEL_A])));
        } else if (mode == RASTER_CALLBACK) {
            Store32(pixel, SwapRedBlue(fColorCallback(u, v, fColorCallbackData)));
        } else {
            const PackedColor color = fColorCallback(u, v, fColorCallbackData);
            // A colour with zero alpha leaves the pixel untouched and saves the blend.
            if (color >> 24)
                BlendPixel32(pixel, color);
        }
        for (int32_t c = 0; c < RASTER_CHANNEL_COUNT; ++c)
            value[c] += step[c];
    }
}

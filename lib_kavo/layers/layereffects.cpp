// The image steps of layer effects. Each step cuts windows of the layer image and the scratch
// image over its working rectangle, so that an effect costs what the layer covers, not the frame.
#include "lib_kavo/layers/layereffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"

namespace {

// Applies occlusion, recolouring, shading, outlines, shadows and blur to a layer's pixels in
// place. Shading, outline and shadow grow the caller's rectangle, which stays grown for whatever
// step follows, then copy the layer into the scratch image, shape the copy's alpha, colour it and
// combine it with the layer. The steps that use the scratch image overwrite their window of it
// first, so it carries nothing from one to the next. Placing a finished shadow image behind a
// buffer is separate and blends pixel by pixel.
const rgb_color kClear = {0, 0, 0, 0};

// Lengths come from documents; nothing an image can show lies beyond this many pixels.
constexpr float kMaxReach = 1000000.0f;

int32_t RoundHalfAway(float value)
{
    // The negated comparison also catches NaN, which ends as 0. Larger lengths stop at the limit
    // before the conversion to an integer could overflow. Within it, 2.5 gives 3 and -2.5 gives
    // -3.
    if (!(std::fabs(value) <= kMaxReach))
        return value > 0.0f ? static_cast<int32_t>(kMaxReach) : value < 0.0f ? -static_cast<int32_t>(kMaxReach) : 0;
    return static_cast<int32_t>(std::lround(value));
}

// The window shares the buffer's pixels: callers draw into it and then drop it, and the result has
// to stay in the buffer. When no window can be cut the result is an empty buffer, which callers
// detect by its pixels.
QV_PixelBuffer Window(const QV_PixelBuffer& buffer, const QV_Rect& rect)
{
    QV_PixelBuffer window;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, true, buffer, window) != 0)
        return QV_PixelBuffer();
    return window;
}

// The scratch window over rect, cleared, with the layer's pixels copied in moved by (dx, dy).
QV_PixelBuffer MovedSilhouette(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, const QV_Rect& rect,
                               int32_t dx, int32_t dy)
{
    const QV_PixelBuffer work = Window(scratch, rect);
    // A moved copy leaves strips of the window unwritten, and without clearing they would show
    // what an earlier step left there.
    FillImage(work, kClear);
    CopyImageRect(Window(buffer, rect), work, dx, dy);
    return work;
}

// Grows (positive) or shrinks the alpha by the rounded number of pixels, from half a pixel on.
void SpreadAlpha(const QV_PixelBuffer& work, float pixels)
{
    if (std::fabs(pixels) < 0.5f)
        return;
    // Beyond the window's size a larger square changes nothing but the cost.
    const int32_t radius = std::min(RoundHalfAway(std::fabs(pixels)), std::max(work.width, work.height));
    if (pixels > 0.0f)
        DilateImageAlpha(work, work, radius);
    else
        ErodeImageAlpha(work, work, radius);
}

void BlurAlpha(const QV_PixelBuffer& work, float pixels)
{
    if (pixels >= 0.5f)
        BoxBlurImageAlpha(work, RoundHalfAway(pixels));
}

void Distort(const QV_PixelBuffer& work, const LayerShade& shade)
{
    if (shade.noiseAmplitude > 1e-6f)
        DistortImageWithNoise(work, shade.noiseAmplitude, shade.noiseScale, 0.0f, 0.1f, 0.0f, 32.0f);
}

int32_t ShadeReach(const LayerShade& shade)
{
    // Widened to 64 bits because the absolute value of the lowest 32-bit number does not fit in
    // 32. With dx -6, dy 4, spread 1.5 and blur 2.2 the sum is 9.7, so the reach is 10 plus one
    // spare pixel, 11.
    const float moved = static_cast<float>(std::max(std::abs(int64_t(shade.dx)), std::abs(int64_t(shade.dy))));
    return RoundHalfAway(moved + std::fabs(shade.spread) + std::fabs(shade.blur)) + 1;
}

// The layer (made straight first) over the effect in the scratch window, alpha combined; the
// result goes back into the layer.
void LayerOverScratch(const QV_PixelBuffer& layer, const QV_PixelBuffer& work)
{
    UnpremultiplyImage(layer);
    // The layer has to end on top, so the picture is built in the scratch window and then copied
    // back.
    CompositeImage(layer, work, 0, 0, true);
    CopyImageRect(work, layer, 0, 0);
}

} // namespace

void GrowEffectRect(QV_Rect& rect, int32_t pixels, const QV_PixelBuffer& buffer)
{
    // Limiting the growth to the larger side keeps the sums below from overflowing, and a negative
    // amount counts as 0. In a buffer 100 wide, 90 to 95 grown by 11 becomes 79 to 99.
    pixels = std::clamp(pixels, 0, std::max(buffer.width, buffer.height));
    rect.left = std::max(0, rect.left - pixels);
    rect.top = std::max(0, rect.top - pixels);
    rect.right = std::min(buffer.width - 1, rect.right + pixels);
    rect.bottom = std::min(buffer.height - 1, rect.bottom + pixels);
}

void PaintSilhouette(const QV_PixelBuffer& window, const rgb_color& color)
{
    const uint8_t* scale = AlphaMulTable[color.a];
    for (int32_t y = 0; y < window.height; ++y) {
        uint8_t* pixel = window.Row(y);
        for (int32_t x = 0; x < window.width; ++x, pixel += 4) {
            // Premultiplied by the alpha the pixel ends with, so that unpremultiplying the
            // layer gives back the colour itself, whatever the colour's own alpha.
            const uint8_t alpha = scale[pixel[3]];
            const uint8_t* weights = AlphaMulTable[alpha];
            pixel[0] = weights[color.b];
            pixel[1] = weights[color.g];
            pixel[2] = weights[color.r];
            pixel[3] = alpha;
        }
    }
}

void ApplyAmbientOcclusion(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, const QV_Rect& rect,
                           int32_t size)
{
    const QV_PixelBuffer layer = Window(buffer, rect);
    const QV_PixelBuffer work = Window(scratch, rect);
    if (!layer.pixels || !work.pixels)
        return;
    CopyImageRect(layer, work, 0, 0);
    BoxBlurImage(work, size);
    // Where the blurred copy equals the layer the difference is black, and white once inverted, so
    // the final multiply darkens mainly where the two differ.
    BlendImageDifference(layer, work, 0, 0, false);
    BoxBlurImage(work, 1);
    InvertImageColors(work);
    ConvertImageToGray(work);
    AdjustImageMidtones(work, 0.1f);
    BlendImageMultiply(work, layer, 0, 0, false);
}

void ApplyHsvImage(const QV_PixelBuffer& buffer, const QV_Rect& rect, const QV_PixelBuffer& picture)
{
    if (!picture.pixels || picture.width < 1 || picture.height < 1)
        return;
    const QV_PixelBuffer layer = Window(buffer, rect);
    if (!layer.pixels)
        return;
    for (int32_t y = 0; y < layer.height; ++y) {
        uint8_t* pixel = layer.Row(y);
        // Tiling counts from the buffer's origin, not the rectangle's, so the pattern stays put
        // when the rectangle changes. With left 70, x 5 and a picture 64 wide, column 11 is read.
        const int32_t pictureY = (rect.top + y) % picture.height;
        for (int32_t x = 0; x < layer.width; ++x, pixel += 4) {
            const rgb_color shift = GetImagePixel(picture, (rect.left + x) % picture.width, pictureY);
            uint8_t hsl[3];
            RgbToHsl(pixel[2], pixel[1], pixel[0], hsl[0], hsl[1], hsl[2]);
            const int32_t moves[3] = {shift.r - 128, shift.g - 128, shift.b - 128};
            // Hue is clamped like the other two and does not wrap round: 200 moved by 72 stops at
            // 255.
            for (int32_t i = 0; i < 3; ++i)
                hsl[i] = static_cast<uint8_t>(std::clamp(hsl[i] + moves[i], 0, 255));
            HslToRgb(hsl[0], hsl[1], hsl[2], pixel[2], pixel[1], pixel[0]);
        }
    }
}

void ApplyShading(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect,
                  const LayerShade& shade)
{
    GrowEffectRect(rect, ShadeReach(shade), buffer);
    const QV_PixelBuffer work = MovedSilhouette(buffer, scratch, rect, shade.dx, shade.dy);
    if (!work.pixels)
        return;
    // Negated because spread means contraction here, while SpreadAlpha grows on positive values.
    SpreadAlpha(work, -shade.spread);
    rgb_color solid = shade.color;
    // The colour is laid on opaque; its own alpha is handed to the remap below instead.
    solid.a = 255;
    BlendColorOverImage(work, PackColor(solid));
    BlurAlpha(work, shade.blur);
    // Inverted: the shade is where the moved silhouette is not.
    RemapImageAlpha(work, 255, 0, shade.color.a);
    Distort(work, shade);
    CompositeImage(work, Window(buffer, rect), 0, 0, false);
}

void ApplyOutline(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect, float width,
                  const rgb_color& color)
{
    if (width > 0.5f)
        GrowEffectRect(rect, RoundHalfAway(width) + 1, buffer);
    const QV_PixelBuffer work = MovedSilhouette(buffer, scratch, rect, 0, 0);
    if (!work.pixels)
        return;
    // Width 50 grows the rectangle by 51 but the silhouette by 30. Below half a pixel nothing
    // widens, yet the colour is still painted beneath the layer.
    if (width >= 0.5f)
        DilateImageAlpha(work, work, RoundHalfAway(std::min(width, 30.0f)));
    PaintSilhouette(work, color);
    LayerOverScratch(Window(buffer, rect), work);
}

void ApplyShadow(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect,
                 const LayerShade& shade)
{
    GrowEffectRect(rect, ShadeReach(shade), buffer);
    const QV_PixelBuffer work = MovedSilhouette(buffer, scratch, rect, shade.dx, shade.dy);
    if (!work.pixels)
        return;
    SpreadAlpha(work, shade.spread);
    BlurAlpha(work, shade.blur);
    // Painting follows the spread and blur because the colour is premultiplied by the alpha they
    // leave.
    PaintSilhouette(work, shade.color);
    Distort(work, shade);
    LayerOverScratch(Window(buffer, rect), work);
}

void ApplyLayerBlur(const QV_PixelBuffer& buffer, QV_Rect& rect, float pixels)
{
    // The blur needs room outside the old bounds, or its soft edge would be cut off. For 2.5
    // pixels the radius is 3 and the rectangle grows by 4.
    if (pixels > 0.5f)
        GrowEffectRect(rect, RoundHalfAway(pixels) + 1, buffer);
    BoxBlurImage(Window(buffer, rect), RoundHalfAway(pixels));
}

void PlaceShadowBehind(const QV_PixelBuffer& shadow, const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    // Clips the shadow to the buffer, right and bottom exclusive. At x -5 a shadow 20 wide covers
    // columns 0 to 14, reading from its own column 5.
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t right = std::min(buffer.width, x + shadow.width);
    const int32_t bottom = std::min(buffer.height, y + shadow.height);
    for (int32_t row = top; row < bottom; ++row) {
        const uint8_t* source = shadow.PixelAt(left - x, row - y);
        uint8_t* pixel = buffer.PixelAt(left, row);
        for (int32_t column = left; column < right; ++column, source += 4, pixel += 4) {
            const uint8_t shadowAlpha = source[3], alpha = pixel[3];
            if (shadowAlpha == 0 || alpha == 255)
                continue;
            if (alpha == 0) {
                std::memcpy(pixel, source, 4);
                continue;
            }
            const uint8_t* keep = AlphaMulTable[alpha];
            const uint8_t* lift = AlphaDivideTable[alpha];
            const uint8_t* behind = AlphaMulTable[255 - alpha];
            for (int32_t channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>(std::min(255, lift[keep[pixel[channel]]] + behind[source[channel]]));
            // Alpha 128 over shadow alpha 200 gives about 128 + 100 = 228. The limit keeps a sum
            // above 255 from wrapping in the byte.
            pixel[3] = static_cast<uint8_t>(std::min(255, alpha + behind[shadowAlpha]));
        }
    }
}

// The colour picker's areas: pixel painting and the mapping between points and values.
//
// The field's rows are interpolated in 16.16 fixed point: a row starts at start << 16 and adds
// ((end - start) << 16) / (width - 1) per column; the upper 16 bits are the channel. Every
// channel stays within 0..255 because the truncated step never overshoots the end.
#include "framework/gui/dialogs/colorpickerareas.h"

#include <cstring>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imageadjust.h"

namespace {

// Paints the picker's areas into 32-bit pixel buffers and converts between mouse positions,
// channel values and marker positions. The painters leave a buffer that fails Usable untouched and
// write opaque pixels row by row. The position functions all go through Scaled, which rounds and
// copes with an empty area; those that return a value also clamp it, so points outside the area
// give its nearest end. Lightness, hue and alpha grow upwards, saturation to the right.
const uint8_t kPreviewGrey = 128;
// Testing this bit of a row or column flips the answer every 8 pixels, which makes checkerboard
// squares of 8 by 8.
const int32_t kSquareBit = 8;

uint32_t PixelValue(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<uint32_t>(blue) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(red) << 16) |
           0xFF000000u;
}

void StorePixel(uint8_t* pixel, uint32_t value)
{
    // Copying the bytes makes no demand on the alignment of the row.
    std::memcpy(pixel, &value, 4);
}

int32_t ClampChannel(float value)
{
    // The fraction is cut, not rounded: 127.5 gives 127.
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated < 0 ? 0 : (truncated > 255 ? 255 : truncated);
}

// A row's position from 0 at the top to 1 at the bottom; a one-row area counts as the top.
float RowFraction(int32_t row, int32_t height)
{
    return height > 1 ? static_cast<float>(row) / static_cast<float>(height - 1) : 0.0f;
}

uint32_t PureHuePixel(uint8_t hue)
{
    uint8_t red = 0, green = 0, blue = 0;
    HslToRgb(hue, 255, 128, red, green, blue);
    return PixelValue(red, green, blue);
}

int32_t RoundHalfAway(double value)
{
    // The cast cuts towards zero, so the half is added away from it: 2.5 gives 3 and -2.5 gives
    // -3.
    return static_cast<int32_t>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

uint8_t ClampTo(int32_t value, int32_t top)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > top ? top : value));
}

// value x span / full, rounded half away from zero; 0 for an empty span.
int32_t Scaled(int32_t value, int32_t span, int32_t full)
{
    if (full == 0)
        return 0;
    // Multiplied as double, so a large value times span cannot overflow an int32_t.
    return RoundHalfAway(static_cast<double>(value) * span / full);
}

bool Usable(const QV_PixelBuffer& pixels)
{
    return pixels.pixels && pixels.depth == 32 && pixels.width > 0 && pixels.height > 0;
}

} // namespace

void PaintLightnessField(const QV_PixelBuffer& pixels, uint8_t hue)
{
    if (!Usable(pixels))
        return;
    uint8_t pure[3] = {};
    HslToRgb(hue, 255, 128, pure[0], pure[1], pure[2]);
    const int32_t width = pixels.width;
    for (int32_t row = 0; row < pixels.height; ++row) {
        const float t = RowFraction(row, pixels.height);
        // The left edge runs from white at the top to black at the bottom.
        const int32_t grey = ClampChannel(255.0f - 255.0f * t);
        int32_t value[3];
        int32_t step[3];
        for (int32_t channel = 0; channel < 3; ++channel) {
            const float p = static_cast<float>(pure[channel]);
            // The right edge runs from white through the pure hue at half height to black. For p =
            // 200, t = 0.25 gives 227.5, t = 0.5 gives 200 and t = 0.75 gives 100.
            const float tint = t < 0.5f ? 255.0f + (p - 255.0f) * 2.0f * t : p - p * 2.0f * (t - 0.5f);
            const int32_t end = ClampChannel(tint);
            value[channel] = grey << 16;
            // Multiplied rather than shifted, because end - grey can be negative. From 127 to 255
            // over 5 columns the step is 32 << 16, giving 127, 159, 191, 223, 255. A single column
            // takes no step, which avoids dividing by zero.
            step[channel] = width > 1 ? ((end - grey) * 65536) / (width - 1) : 0;
        }
        uint8_t* pixel = pixels.Row(row);
        for (int32_t column = 0; column < width; ++column, pixel += 4) {
            StorePixel(pixel, PixelValue(value[0] >> 16, value[1] >> 16, value[2] >> 16));
            for (int32_t channel = 0; channel < 3; ++channel)
                value[channel] += step[channel];
        }
    }
}

void PaintHueStrip(const QV_PixelBuffer& pixels)
{
    if (!Usable(pixels))
        return;
    for (int32_t row = 0; row < pixels.height; ++row) {
        // (1 - row / (h - 1)) x 255 worked in integers, so that whole hues come out whole.
        const int32_t hue = pixels.height > 1 ? 255 * (pixels.height - 1 - row) / (pixels.height - 1) : 255;
        const uint32_t value = PureHuePixel(static_cast<uint8_t>(hue));
        uint8_t* pixel = pixels.Row(row);
        for (int32_t column = 0; column < pixels.width; ++column, pixel += 4)
            StorePixel(pixel, value);
    }
}

void PaintAlphaStrip(const QV_PixelBuffer& pixels)
{
    if (!Usable(pixels))
        return;
    for (int32_t row = 0; row < pixels.height; ++row) {
        const float a = 1.0f - RowFraction(row, pixels.height);
        // At the top a is 1 and all three channels reach 255, so the squares fade into white; at
        // the bottom they are 154, 179 and 205.
        const int32_t c1 = ClampChannel(a * 101.0f + 154.0f);
        const int32_t c2 = ClampChannel(a * 76.0f + 179.0f);
        const int32_t c3 = ClampChannel(a * 50.0f + 205.0f);
        const uint32_t firstTint = PixelValue(c1, c2, c3);
        // The same three values in another order, so both kinds of square fade at the same pace.
        const uint32_t secondTint = PixelValue(c2, c3, c1);
        const bool rowBit = (row & kSquareBit) != 0;
        uint8_t* pixel = pixels.Row(row);
        for (int32_t column = 0; column < pixels.width; ++column, pixel += 4) {
            const bool columnBit = (column & kSquareBit) != 0;
            StorePixel(pixel, rowBit == columnBit ? secondTint : firstTint);
        }
    }
}

void PaintColorPreview(const QV_PixelBuffer& pixels, const rgb_color& color, const rgb_color& startColor)
{
    if (!Usable(pixels))
        return;
    const uint32_t white = PixelValue(255, 255, 255);
    const uint32_t grey = PixelValue(kPreviewGrey, kPreviewGrey, kPreviewGrey);
    for (int32_t row = 0; row < pixels.height; ++row) {
        const bool rowBit = (row & kSquareBit) != 0;
        uint8_t* pixel = pixels.Row(row);
        // The checkerboard must be complete before the blends below, which lay the colours over
        // it.
        for (int32_t column = 0; column < pixels.width; ++column, pixel += 4)
            StorePixel(pixel, rowBit == ((column & kSquareBit) != 0) ? white : grey);
    }
    // Of 21 rows the upper 10 show the current colour and the lower 11 the start colour; a single
    // row shows only the start colour.
    const int32_t upperRows = pixels.height / 2;
    QV_PixelBuffer half = pixels;
    if (upperRows > 0) {
        half.height = upperRows;
        BlendColorOverImage(half, PackColor(color));
    }
    half.pixels = pixels.Row(upperRows);
    half.height = pixels.height - upperRows;
    BlendColorOverImage(half, PackColor(startColor));
}

uint8_t FieldSaturationAt(const QV_Rect& area, int32_t x)
{
    // With left 10 and right 110, x = 60 gives 127.5, rounded to 128, and x = 5 gives -13, clamped
    // to 0.
    return ClampTo(Scaled(x - area.left, 255, area.right - area.left), 255);
}

uint8_t FieldLightnessAt(const QV_Rect& area, int32_t y)
{
    return ClampTo(Scaled(area.bottom - y, 255, area.bottom - area.top), 255);
}

uint8_t HueAt(const QV_Rect& area, int32_t y)
{
    // Both differences are negative inside the area, so the result is positive: with top 0 and
    // bottom 254, y = 100 gives 154. The top edge gives 254, not 255.
    return ClampTo(Scaled(y - area.bottom, 254, area.top - area.bottom), 254);
}

uint8_t AlphaAt(const QV_Rect& area, int32_t y)
{
    return ClampTo(Scaled(y - area.bottom, 255, area.top - area.bottom), 255);
}

QV_Point FieldMarkerPoint(const QV_Rect& area, uint8_t saturation, uint8_t lightness)
{
    // The inverse of the two field functions up to rounding: saturation 128 across a width of 100
    // lands 50 from the left.
    return QV_Point(area.left + Scaled(area.right - area.left, saturation, 255),
                    area.bottom - Scaled(area.bottom - area.top, lightness, 255));
}

int32_t HueMarkerY(const QV_Rect& area, uint8_t hue)
{
    // One row higher than AlphaMarkerY for the same value. With top 0 and bottom 255, hue 0 sits
    // at 254 and hue 254, the highest HueAt returns, at 0.
    return area.bottom - 1 - Scaled(area.bottom - area.top, hue, 255);
}

int32_t AlphaMarkerY(const QV_Rect& area, uint8_t alpha)
{
    // With top 0 and bottom 100, alpha 191 lands at y = 25, and AlphaAt turns 25 back into 191.
    return area.bottom - Scaled(area.bottom - area.top, alpha, 255);
}

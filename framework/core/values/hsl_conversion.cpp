// Conversion between red-green-blue and hue-saturation-lightness bytes.
#include "framework/core/values/hsl_conversion.h"

#include "framework/core/values/qv_colorvector.h"

#include <cmath>

namespace {

// The float nearest 1/255; all arithmetic stays in float so results match byte for byte.
const float kByteToUnit = 0.003921569f;

// The order of the tests in LargestChannel settles ties, and HueSixths picks its formula from the
// answer, so yellow is handled as red and cyan as green.
enum Largest { LARGEST_RED, LARGEST_GREEN, LARGEST_BLUE };

// Ties go to red over green, and to the larger of red and green over blue.
Largest LargestChannel(float red, float green, float blue)
{
    if (std::fmax(red, green) < blue)
        return LARGEST_BLUE;
    if (green > red)
        return LARGEST_GREEN;
    return LARGEST_RED;
}

// Hue in sixths of a turn, for a colour that is not grey.
float HueSixths(float red, float green, float blue, float max, float min)
{
    // Must not be 0, as it divides all three distances; RgbToHsl returns early for grey. A
    // distance is 0 for the largest channel and 1 for the smallest.
    float delta = max - min;
    float redDistance = (max - red) / delta;
    float greenDistance = (max - green) / delta;
    float blueDistance = (max - blue) / delta;
    switch (LargestChannel(red, green, blue)) {
    case LARGEST_RED:
        // Pure red has green at the minimum and blueDistance 1, giving 6, a full turn. Yellow
        // gives 1 - 0 = 1.
        return (green == min) ? 5.0f + blueDistance : 1.0f - greenDistance;
    case LARGEST_GREEN:
        // Pure green gives 1 + 1 = 2, and cyan gives 3 - 0 = 3.
        return (blue == min) ? 1.0f + redDistance : 3.0f - blueDistance;
    case LARGEST_BLUE:
        break;
    }
    // Pure blue gives 3 + 1 = 4.
    return (red == min) ? 3.0f + greenDistance : 5.0f - redDistance;
}

} // namespace

// The inputs are taken by value, so an output may be the same variable as an input.
void RgbToHsl(uint8_t red, uint8_t green, uint8_t blue, uint8_t& hue, uint8_t& saturation, uint8_t& lightness)
{
    float r = red * kByteToUnit;
    float g = green * kByteToUnit;
    float b = blue * kByteToUnit;
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    float l = (max + min) * 0.5f;
    if (l <= 0.0f) {
        hue = saturation = lightness = 0;
        return;
    }
    float delta = max - min;
    // Greys leave before the division by delta, and lightness takes the byte itself, with no
    // rounding.
    if (delta <= 0.0f) {
        hue = saturation = 0;
        lightness = red;
        return;
    }
    // Chroma is measured against the most that this lightness allows: 255, 128, 128 has delta
    // 0.498 and divisor 0.498, so it counts as fully saturated.
    float s = (l < 0.5f) ? delta / (max + min) : delta / (2.0f - max - min);
    float h = HueSixths(r, g, b, max, min);
    hue = ChannelToByte(h / 6.0f);
    if (hue == 255)
        hue = 0;
    saturation = ChannelToByte(s);
    lightness = ChannelToByte(l);
}

void HslToRgb(uint8_t hue, uint8_t saturation, uint8_t lightness, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // At either end the colour is black or white whatever the hue and saturation.
    if (lightness == 255 || lightness == 0) {
        red = green = blue = lightness;
        return;
    }
    float l = lightness * kByteToUnit;
    float s = saturation * kByteToUnit;
    // Keeps sixths below 6, since rgb has rows 0 to 5; hue 254 gives 5.98 and row 5.
    float h = (hue == 255) ? 0.0f : hue * kByteToUnit;
    // v is the largest channel of the result and m, below, the smallest. Lightness 128 at
    // saturation 255 gives v = 1 and m = 0.0039, so bytes 255 and 1.
    float v = (l < 0.5f) ? l * (1.0f + s) : l + s - l * s;
    if (v <= 0.0f) {
        red = green = blue = 0;
        return;
    }
    float m = 2.0f * l - v;
    float sixths = h * 6.0f;
    int32_t sextant = static_cast<int32_t>(sixths);
    float fraction = sixths - static_cast<float>(sextant);
    float vsf = v * ((v - m) / v) * fraction;
    float mid1 = m + vsf;
    float mid2 = v - vsf;
    // One row per sextant: mid1 climbs from m to v and mid2 falls from v to m. Hue 64 gives sixths
    // 1.506, so row 1, with red falling.
    float rgb[6][3] = {{v, mid1, m}, {mid2, v, m}, {m, v, mid1}, {m, mid2, v}, {mid1, m, v}, {v, m, mid2}};
    const float* chosen = rgb[sextant];
    red = ChannelToByte(chosen[0]);
    green = ChannelToByte(chosen[1]);
    blue = ChannelToByte(chosen[2]);
}

rgb_color RgbColorToHsl(const rgb_color& color)
{
    rgb_color hsl;
    RgbToHsl(color.r, color.g, color.b, hsl.r, hsl.g, hsl.b);
    hsl.a = color.a;
    return hsl;
}

rgb_color HslColorToRgb(const rgb_color& hsl)
{
    rgb_color color;
    HslToRgb(hsl.r, hsl.g, hsl.b, color.r, color.g, color.b);
    color.a = hsl.a;
    return color;
}

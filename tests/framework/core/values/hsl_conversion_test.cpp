// Tests for the conversion between red-green-blue and hue-saturation-lightness bytes.
#include "framework/core/values/hsl_conversion.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Holds either red, green, blue or hue, saturation, lightness, in that order; the function it is
// passed to decides which.
struct Triple {
    int first, second, third;
};

// The tables for RgbToHsl put colour bytes in the first triple and HSL in the second; those for
// HslToRgb do the reverse.
struct Case {
    const char* name;
    Triple in, out;
};

Triple ToHsl(const Triple& rgb)
{
    // No expected triple in the tables contains 7, so an output that the conversion fails to write
    // shows up as a mismatch.
    uint8_t hue = 7, saturation = 7, lightness = 7;
    // The casts keep only the low byte, so callers must pass values from 0 to 255.
    RgbToHsl(uint8_t(rgb.first), uint8_t(rgb.second), uint8_t(rgb.third), hue, saturation, lightness);
    return {hue, saturation, lightness};
}

Triple ToRgb(const Triple& hsl)
{
    // Starts from 7 for the same reason as in ToHsl.
    uint8_t red = 7, green = 7, blue = 7;
    HslToRgb(uint8_t(hsl.first), uint8_t(hsl.second), uint8_t(hsl.third), red, green, blue);
    return {red, green, blue};
}

// Uses EXPECT rather than ASSERT so that one run reports each wrong channel together with the name
// of the row.
void ExpectTriple(const Triple& actual, const Triple& expected, const char* name)
{
    EXPECT_EQ(actual.first, expected.first) << name;
    EXPECT_EQ(actual.second, expected.second) << name;
    EXPECT_EQ(actual.third, expected.third) << name;
}

} // namespace

// A full turn of hue spans 255, so green is at 85 and blue at 170. Halves round up: magenta is
// 212.5 and becomes 213, yellow 42.5 becomes 43, and the lightness 127.5 becomes 128.
TEST(RgbToHsl, PrimariesAndSecondariesLandOnTheirHues)
{
    const Case cases[] = {
        {"red", {255, 0, 0}, {0, 255, 128}},
        {"green", {0, 255, 0}, {85, 255, 128}},
        {"blue", {0, 0, 255}, {170, 255, 128}},
        {"magenta", {255, 0, 255}, {213, 255, 128}},
        {"yellow, red and green tied", {255, 255, 0}, {43, 255, 128}},
        {"cyan, green and blue tied", {0, 255, 255}, {128, 255, 128}},
    };
    for (const Case& c : cases)
        ExpectTriple(ToHsl(c.in), c.out, c.name);
}

// With equal channels the spread is 0 and hue has no meaning, so hue and saturation are set to 0.
// For black and white the saturation formula would also divide 0 by 0.
TEST(RgbToHsl, GreysKeepTheirLevelAndBlackIsAllZero)
{
    const Case cases[] = {
        {"grey", {100, 100, 100}, {0, 0, 100}},
        {"white", {255, 255, 255}, {0, 0, 255}},
        {"near black grey", {1, 1, 1}, {0, 0, 1}},
        {"black", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectTriple(ToHsl(c.in), c.out, c.name);
}

// Hues 0 and 255 are the same point on the circle, and this conversion reports it as 0.
TEST(RgbToHsl, AHueThatRoundsToAFullTurnWrapsToZero)
{
    // The hue of (255, 0, 1) is 254.8, which rounds to 255.
    ExpectTriple(ToHsl({255, 0, 1}), {0, 255, 128}, "almost red from the blue side");
}

// Up to half lightness, saturation is spread / (max + min): brown gives 150 / 250 * 255 = 153.
// Above it, the divisor is 510 - max - min: pale blue gives 5 / 5, full saturation. Purple sums to
// 256, just above half, so 128 / 254 * 255 rounds to 129 where the other divisor would give 128.
TEST(RgbToHsl, MixedColoursUseTheLightnessDependentSaturation)
{
    const Case cases[] = {
        {"dark green", {10, 200, 60}, {96, 231, 105}},
        {"brown, lightness below one half", {200, 100, 50}, {14, 153, 125}},
        {"pale blue, lightness above one half", {250, 250, 255}, {170, 255, 253}},
        {"purple", {128, 64, 192}, {191, 129, 128}},
        {"darkest red", {1, 0, 0}, {0, 255, 1}},
    };
    for (const Case& c : cases)
        ExpectTriple(ToHsl(c.in), c.out, c.name);
}

// At lightness 0 or 255 the highest and lowest channel coincide, so hue and saturation have
// nothing to spread. Zero saturation does the same at any lightness.
TEST(HslToRgb, ExtremeLightnessIgnoresHueAndSaturation)
{
    const Case cases[] = {
        {"white", {0, 0, 255}, {255, 255, 255}},
        {"white whatever the hue", {170, 255, 255}, {255, 255, 255}},
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"black whatever the hue", {85, 255, 0}, {0, 0, 0}},
        {"grey", {0, 0, 77}, {77, 77, 77}},
    };
    for (const Case& c : cases)
        ExpectTriple(ToRgb(c.in), c.out, c.name);
}

// Hue * 6 / 255 selects the sextant. Olive at 42 and yellow at 43 lie on either side of the first
// boundary at 42.5: green is still rising in one, while red has begun to fall in the other. At
// lightness 128 the lowest channel is 2 * 128 - 255 = 1, not 0.
TEST(HslToRgb, EachSextantPlacesTheChannelsInTurn)
{
    const Case cases[] = {
        {"red, lightness just above one half", {0, 255, 128}, {255, 1, 1}},
        {"hue 255 acts as hue 0", {255, 255, 128}, {255, 1, 1}},
        {"yellow", {43, 255, 128}, {252, 255, 1}},
        {"green", {85, 255, 128}, {1, 255, 1}},
        {"dark blue, lightness below one half", {170, 255, 64}, {0, 0, 128}},
        {"cyan blue", {128, 128, 200}, {172, 227, 228}},
        {"pink violet", {200, 30, 250}, {250, 249, 251}},
        {"magenta", {213, 255, 128}, {255, 1, 252}},
        {"olive", {42, 100, 50}, {70, 69, 30}},
    };
    for (const Case& c : cases)
        ExpectTriple(ToRgb(c.in), c.out, c.name);
}

TEST(HslToRgb, ComesCloseToTheColourRgbToHslStartedFrom)
{
    // The two directions round through bytes both ways, so only closeness holds.
    int worst = 0;
    // A step of 3 divides 255, so each channel covers both ends in 86 values, about 636,000
    // colours in all.
    for (int red = 0; red < 256; red += 3) {
        for (int green = 0; green < 256; green += 3) {
            for (int blue = 0; blue < 256; blue += 3) {
                Triple back = ToRgb(ToHsl({red, green, blue}));
                // Only the largest error is kept, which leaves a single check after the loops
                // instead of one for each colour.
                worst = std::max(worst, std::abs(back.first - red));
                worst = std::max(worst, std::abs(back.second - green));
                worst = std::max(worst, std::abs(back.third - blue));
            }
        }
    }
    EXPECT_LE(worst, 4);
}

// The same struct carries both forms: after the conversion r holds hue, g saturation and b
// lightness.
TEST(RgbColorToHsl, ConvertsBothWaysAndKeepsAlpha)
{
    // Only r and a are set below, so the expected pure red depends on g and b starting at 0.
    rgb_color red;
    red.r = 255;
    red.a = 77;
    rgb_color hsl = RgbColorToHsl(red);
    EXPECT_EQ(hsl.r, 0);
    EXPECT_EQ(hsl.g, 255);
    EXPECT_EQ(hsl.b, 128);
    EXPECT_EQ(hsl.a, 77);

    // Pure red comes back with 1 in green and blue, because its lightness of 127.5 was rounded up
    // to 128.
    rgb_color back = HslColorToRgb(hsl);
    EXPECT_EQ(back.r, 255);
    EXPECT_EQ(back.g, 1);
    EXPECT_EQ(back.b, 1);
    EXPECT_EQ(back.a, 77);
}

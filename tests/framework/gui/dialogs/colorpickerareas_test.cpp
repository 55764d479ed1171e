// The colour picker's areas painted into small images, and the mapping between points in an
// area and the values and markers of the picker.
#include "framework/gui/dialogs/colorpickerareas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class AreaImage {
public:
    AreaImage(int32_t width, int32_t height)
    {
        EXPECT_EQ(fImage.Allocate(width, height, 32), 0);
        EXPECT_EQ(fImage.GetPixelBuffer(fPixels), 0);
        // Transparent magenta shows any pixel a painter left alone.
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = fPixels.PixelAt(x, y);
                p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 0;
            }
        }
    }
    const QV_PixelBuffer& Pixels() const { return fPixels; }
    Rgb At(int32_t x, int32_t y) const
    {
        const uint8_t* p = fPixels.PixelAt(x, y);
        return Rgb { p[2], p[1], p[0] };
    }
    bool AllOpaque() const
    {
        for (int32_t y = 0; y < fPixels.height; ++y)
            for (int32_t x = 0; x < fPixels.width; ++x)
                if (fPixels.PixelAt(x, y)[3] != 255)
                    return false;
        return true;
    }

private:
    QV_BaseImage fImage;
    QV_PixelBuffer fPixels;
};

Rgb PureHue(uint8_t hue)
{
    uint8_t r = 0, g = 0, b = 0;
    HslToRgb(hue, 255, 128, r, g, b);
    return Rgb { r, g, b };
}

} // namespace

TEST(ColorPickerAreas, TheFieldRunsFromWhiteThroughThePureHueToBlackInFixedPoint)
{
    // Nine rows put t on exact eighths; eleven columns make the 16.16 steps truncate.
    AreaImage field(11, 9);
    PaintLightnessField(field.Pixels(), 0);
    ASSERT_TRUE(field.AllOpaque());
    for (int32_t x = 0; x < 11; ++x) {
        EXPECT_EQ(field.At(x, 0), (Rgb { 255, 255, 255 })) << "top row, column " << x;
        EXPECT_EQ(field.At(x, 8), (Rgb { 0, 0, 0 })) << "bottom row, column " << x;
    }
    // Row 2 (t = 0.25): grey 191 at the left, 255 + (P - 255) x 0.5 = (255, 128, 128) at the
    // right for red (255, 1, 1); fixed point stops short of the right end's red.
    EXPECT_EQ(PureHue(0), (Rgb { 255, 1, 1 }));
    EXPECT_EQ(field.At(0, 2), (Rgb { 191, 191, 191 }));
    EXPECT_EQ(field.At(5, 2), (Rgb { 222, 159, 159 })) << "upper 16 bits of 16.16 sums, not rounded floats";
    EXPECT_EQ(field.At(10, 2), (Rgb { 254, 128, 128 }));
    // The middle row reaches the pure hue at its right end, give or take the fixed point.
    const Rgb middleEnd = field.At(10, 4);
    EXPECT_NEAR(middleEnd.r, 255, 1);
    EXPECT_NEAR(middleEnd.g, 1, 1);
    EXPECT_NEAR(middleEnd.b, 1, 1);
    EXPECT_EQ(field.At(0, 4), (Rgb { 127, 127, 127 }));
    // Row 6 (t = 0.75) darkens the hue: P - P x 0.5.
    EXPECT_NEAR(field.At(10, 6).r, 127, 1);
}

TEST(ColorPickerAreas, TheFieldFollowsTheHue)
{
    AreaImage field(5, 9);
    PaintLightnessField(field.Pixels(), 85);
    const Rgb green = PureHue(85);
    ASSERT_GT(green.g, 250);
    EXPECT_NEAR(field.At(4, 4).g, green.g, 1);
    EXPECT_LT(field.At(4, 4).r, 5);
}

TEST(ColorPickerAreas, TheHueStripGrowsUpwardsAndItsTopRowIsTheRedOfItsBottomRow)
{
    AreaImage strip(3, 256);
    PaintHueStrip(strip.Pixels());
    ASSERT_TRUE(strip.AllOpaque());
    // The top row is hue 255, which counts as 0.
    EXPECT_EQ(strip.At(0, 0), PureHue(0));
    EXPECT_EQ(strip.At(2, 255), PureHue(0));
    // Row 85 of 256 is hue (1 - 85 / 255) x 255 = 170, blue.
    EXPECT_EQ(strip.At(1, 85), PureHue(170));
    EXPECT_EQ(strip.At(1, 170), PureHue(85));
}

TEST(ColorPickerAreas, TheAlphaStripIsWhiteAtTheTopAndContrastsInSquaresAtTheBottom)
{
    AreaImage strip(20, 17);
    PaintAlphaStrip(strip.Pixels());
    ASSERT_TRUE(strip.AllOpaque());
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(strip.At(x, 0), (Rgb { 255, 255, 255 })) << x;
    // The bottom row (a = 0): c1 = 154, c2 = 179, c3 = 205; row 16 has bit 3 clear, so columns
    // with bit 3 clear take the second tint (c2, c3, c1) and the others the first (c1, c2, c3).
    const Rgb first { 154, 179, 205 }, second { 179, 205, 154 };
    struct Case {
        int32_t x, y;
        Rgb expected;
    };
    const Case cases[] = {
        { 0, 16, second }, { 7, 16, second }, { 8, 16, first }, { 15, 16, first }, { 16, 16, second },
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip.At(c.x, c.y), c.expected) << c.x << "," << c.y;
    // Row 8 has bit 3 set: the squares change places.
    EXPECT_NE(strip.At(0, 8), strip.At(8, 8));
    EXPECT_EQ(strip.At(0, 8), strip.At(16, 8));
}

TEST(ColorPickerAreas, ThePreviewBlendsTheColourOverItsUpperHalfAndTheStartOverItsLowerHalf)
{
    BuildAlphaTables();
    AreaImage preview(16, 10);
    const rgb_color half { 0, 0, 255, 128 };
    const rgb_color solid { 10, 200, 30, 255 };
    PaintColorPreview(preview.Pixels(), half, solid);
    ASSERT_TRUE(preview.AllOpaque());
    // Upper half: the translucent blue over white squares and grey squares.
    auto over = [&](uint8_t grey) {
        return Rgb { AlphaMulTable[127][grey], AlphaMulTable[127][grey], AlphaMulTable[128][255] + AlphaMulTable[127][grey] };
    };
    EXPECT_EQ(preview.At(0, 0), over(255)) << "white where the row's and column's bit 3 agree";
    EXPECT_EQ(preview.At(8, 0), over(128));
    EXPECT_EQ(preview.At(8, 4), over(128));
    // Lower half (rows 5 to 9): the opaque start colour hides the squares.
    for (int32_t x : { 0, 8, 15 })
        for (int32_t y : { 5, 9 })
            EXPECT_EQ(preview.At(x, y), (Rgb { 10, 200, 30 })) << x << "," << y;
}

TEST(ColorPickerAreas, PointsMapToValuesRoundedAndClampedAndValuesToMarkers)
{
    // 250 x 250 at (10, 20), as a picker's field lies in its layer.
    const QV_Rect area(10, 20, 259, 269);
    struct Case {
        const char* what;
        int32_t got, expected;
    };
    const Case cases[] = {
        { "saturation at the left edge", FieldSaturationAt(area, 10), 0 },
        { "saturation at the right edge", FieldSaturationAt(area, 259), 255 },
        { "saturation halfway, 124 x 255 / 249 = 126.99", FieldSaturationAt(area, 134), 127 },
        { "saturation left of the field", FieldSaturationAt(area, -40), 0 },
        { "saturation right of the field", FieldSaturationAt(area, 400), 255 },
        { "lightness at the bottom", FieldLightnessAt(area, 269), 0 },
        { "lightness at the top", FieldLightnessAt(area, 20), 255 },
        { "lightness above the field", FieldLightnessAt(area, 0), 255 },
        { "hue at the very top is 254", HueAt(area, 20), 254 },
        { "hue above the strip stays 254", HueAt(area, -100), 254 },
        { "hue at the very bottom", HueAt(area, 269), 0 },
        { "hue below the strip", HueAt(area, 500), 0 },
        { "hue halfway, 125 x 254 / 249 = 127.51", HueAt(area, 144), 128 },
        { "alpha at the top", AlphaAt(area, 20), 255 },
        { "alpha at the bottom", AlphaAt(area, 269), 0 },
        { "alpha halfway, 124 x 255 / 249 = 126.99", AlphaAt(area, 145), 127 },
        { "hue marker of hue 0", HueMarkerY(area, 0), 268 },
        { "hue marker of hue 255", HueMarkerY(area, 255), 19 },
        { "alpha marker of alpha 0", AlphaMarkerY(area, 0), 269 },
        { "alpha marker of alpha 255", AlphaMarkerY(area, 255), 20 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_EQ(FieldMarkerPoint(area, 0, 0), QV_Point(10, 269));
    EXPECT_EQ(FieldMarkerPoint(area, 255, 255), QV_Point(259, 20));
    // 249 x 128 / 255 = 124.99 rounds to 125.
    EXPECT_EQ(FieldMarkerPoint(area, 128, 128), QV_Point(135, 144));
}

TEST(ColorPickerAreas, PaintersLeaveImagesOfOtherDepthsAlone)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 4, 24), 0);
    QV_PixelBuffer pixels;
    ASSERT_EQ(image.GetPixelBuffer(pixels), 0);
    std::fill(pixels.pixels, pixels.pixels + pixels.rowBytes * 4, uint8_t { 7 });
    PaintLightnessField(pixels, 0);
    PaintHueStrip(pixels);
    PaintAlphaStrip(pixels);
    PaintColorPreview(pixels, rgb_color { 1, 2, 3, 4 }, rgb_color { 5, 6, 7, 8 });
    for (int32_t i = 0; i < pixels.rowBytes * 4; ++i)
        ASSERT_EQ(pixels.pixels[i], 7) << i;
}

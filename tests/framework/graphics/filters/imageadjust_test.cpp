// Tests for adjusting one image's colours and alpha in place.
#include "framework/graphics/filters/imageadjust.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelformat.h"
#include "tests/framework/graphics/imagetestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::TestImage;

class ImageAdjust : public test::ImageTest {};

// Channels go in as red, green, blue here but as blue, green, red in Bgra, so Color(255, 0, 10,
// 128) shows up in the expectations with 10 as its blue and 255 as its red.
PackedColor Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    rgb_color color;
    color.r = r, color.g = g, color.b = b, color.a = a;
    return PackColor(color);
}

} // namespace

TEST_F(ImageAdjust, InvertImageColorsKeepsAlphaAndIgnoresOtherDepths)
{
    // Pixel (0, 0) is never set. Its expected white with alpha 0 relies on a new TestImage
    // starting as all zeros.
    TestImage image(2, 1, 32, true);
    image.Set(1, 0, Bgra(0, 100, 255, 33));
    InvertImageColors(image.Buffer());
    EXPECT_EQ(image.Get(1, 0), Bgra(255, 155, 0, 33));
    EXPECT_EQ(image.Get(0, 0), Bgra(255, 255, 255, 0));

    // The pixel starts at 0, so any inversion of a 16-bit image would show as a nonzero value.
    TestImage narrow(1, 1, 16);
    InvertImageColors(narrow.Buffer());
    EXPECT_EQ(narrow.Value(0, 0), 0u);
}

TEST_F(ImageAdjust, BlendColorOverImageMixesByTheColourAlphaAndKeepsCoverage)
{
    TestImage image(2, 2);
    image.Fill(Bgra(0, 100, 200, 60));
    // The colour's alpha 128 weighs the new colour and the remaining 127 weighs the old one, so
    // blue becomes Mul(128, 10) + Mul(127, 0). The image's own alpha 60 takes no part and stays.
    BlendColorOverImage(image.Buffer(), Color(255, 0, 10, 128));
    EXPECT_EQ(image.Get(1, 1),
              Bgra(Mul(128, 10), Mul(127, 100), Mul(128, 255) + Mul(127, 200), 60));
    // The three blends run on the same image in turn. Alpha 255 replaces the colour outright, and
    // alpha 0 must then leave that result as it is, which is why the last two expectations are
    // equal.
    BlendColorOverImage(image.Buffer(), Color(1, 2, 3, 255));
    EXPECT_EQ(image.Get(0, 0), Bgra(3, 2, 1, 60));
    BlendColorOverImage(image.Buffer(), Color(90, 90, 90, 0));
    EXPECT_EQ(image.Get(0, 1), Bgra(3, 2, 1, 60));
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(ImageAdjust, BlendColorOverImageWorksOnFifteenAndSixteenBitPixels)
{
    rgb_color white;
    white.r = white.g = white.b = 255;
    white.a = 255;
    TestImage sixteen(2, 1, 16);
    // Full white sets each bit of a 16-bit pixel. At 15 bits the three channels take five bits
    // each, so the top bit stays clear and the value is 0x7FFF.
    BlendColorOverImage(sixteen.Buffer(), PackColor(white));
    EXPECT_EQ(sixteen.Value(1, 0), 0xFFFFu);
    TestImage fifteen(2, 1, 15);
    BlendColorOverImage(fifteen.Buffer(), PackColor(white));
    EXPECT_EQ(fifteen.Value(1, 0), 0x7FFFu);

    // Half red over black: T[128][255] = 128 keeps its top five bits.
    sixteen.SetValue(0, 0, 0);
    // The red byte 128 is 0x80. Masking with 0xF8 leaves it unchanged, and shifting by 8 puts it
    // in the top five bits, giving 0x8000.
    BlendColorOverImage(sixteen.Buffer(), Color(255, 0, 0, 128));
    EXPECT_EQ(sixteen.Value(0, 0), static_cast<uint32_t>((Mul(128, 255) & 0xF8) << 8));
    EXPECT_TRUE(sixteen.GuardsIntact());

    TestImage eight(1, 1, 8);
    BlendColorOverImage(eight.Buffer(), PackColor(white));
    EXPECT_EQ(eight.Value(0, 0), 0u);
}

TEST_F(ImageAdjust, SetAndInvertImageAlphaTouchOnlyAlpha)
{
    TestImage image(2, 1);
    image.Set(0, 0, Bgra(1, 2, 3, 4));
    SetImageAlpha(image.Buffer(), 99);
    EXPECT_EQ(image.Get(0, 0), Bgra(1, 2, 3, 99));
    // This inverts the 99 set just before: 255 - 99 = 156. Pixel (1, 0) never had a colour, so it
    // shows that the alpha is written to black pixels as well.
    InvertImageAlpha(image.Buffer());
    EXPECT_EQ(image.Get(0, 0), Bgra(1, 2, 3, 156));
    EXPECT_EQ(image.Get(1, 0), Bgra(0, 0, 0, 156));
}

// Alpha maps to (alpha - low) / (high - low) * top, held within 0 and top, and the colour bytes
// stay. With 0..100 onto 0..50, alpha 51 gives 25.5 and rounds to 26, while 200 lies past high and
// gives 50. With low 255 and high 0, alpha 55 gives -200 / -255 * 255 = 200.
TEST_F(ImageAdjust, RemapImageAlphaStretchesTheRangeFromLowToHighOntoZeroToTop)
{
    struct RemapCase {
        int32_t low, high, top, alpha, expected;
    };
    const RemapCase cases[] = {
        { 0, 255, 255, 0, 0 }, { 0, 255, 255, 77, 77 }, { 0, 255, 255, 255, 255 },
        { 128, 255, 255, 127, 0 }, { 128, 255, 255, 0, 0 }, { 128, 255, 255, 255, 255 },
        // (192 - 128) / 127 * 255 = 128.5 rounds away from zero.
        { 128, 255, 255, 192, 129 },
        { 0, 100, 50, 200, 50 }, { 0, 100, 50, 51, 26 },
        // A reversed ramp inverts.
        { 255, 0, 255, 55, 200 },
        // No ramp at all: a step at low.
        { 90, 90, 200, 89, 0 }, { 90, 90, 200, 90, 200 }, { 90, 90, 200, 255, 200 },
    };
    for (const RemapCase& c : cases) {
        // The remap works in place, so each case needs a new image with its own starting alpha.
        TestImage image(1, 1);
        image.Set(0, 0, Bgra(1, 2, 3, c.alpha));
        RemapImageAlpha(image.Buffer(), c.low, c.high, c.top);
        EXPECT_EQ(image.Get(0, 0), Bgra(1, 2, 3, c.expected))
            << c.low << ".." << c.high << " onto 0.." << c.top << " of " << c.alpha;
    }
}

TEST_F(ImageAdjust, UnpremultiplyImageDividesByAlphaAndKeepsTransparentColours)
{
    TestImage image(3, 1);
    // Blue 100 at alpha 128 becomes 100 * 255 / 128 = 199. In the next pixel blue 200 at alpha 10
    // would be 5100, so it is capped at 255. The last pixel has alpha 0, where there is nothing to
    // divide by, and keeps its colour.
    image.Set(0, 0, Bgra(100, 50, 128, 128));
    image.Set(1, 0, Bgra(200, 10, 0, 10));
    image.Set(2, 0, Bgra(7, 8, 9, 0));
    UnpremultiplyImage(image.Buffer());
    EXPECT_EQ(image.Get(0, 0), Bgra(199, AlphaDivideTable[128][50], 255, 128));
    EXPECT_EQ(image.Get(1, 0), Bgra(255, 255, 0, 10));
    EXPECT_EQ(image.Get(2, 0), Bgra(7, 8, 9, 0));
}

TEST_F(ImageAdjust, UnpremultiplyImageTakesEveryColourAtEveryAlphaThroughTheDivideTable)
{
    for (int32_t alpha = 0; alpha < 256; ++alpha) {
        TestImage image(256, 1);
        for (int32_t value = 0; value < 256; ++value)
            image.Set(value, 0, Bgra(value, 255 - value, value / 2, alpha));
        UnpremultiplyImage(image.Buffer());
        const uint8_t* divide = AlphaDivideTable[alpha];
        // ASSERT stops at the first wrong pixel, which keeps a broken table from printing
        // thousands of failures.
        for (int32_t value = 0; value < 256; ++value)
            ASSERT_EQ(image.Get(value, 0), Bgra(divide[value], divide[255 - value], divide[value / 2], alpha))
                << "alpha " << alpha << ", value " << value;
    }
}

TEST_F(ImageAdjust, ImageAlphaBoundsFindsTheCoveredBox)
{
    TestImage image(6, 5);
    QV_Rect bounds;
    EXPECT_FALSE(ImageAlphaBounds(&bounds, image.Buffer()));
    // With no covered pixel the box comes back inside out, its left 16 beyond its right -10, so it
    // must not be used as an area when the call returns false. A null box is accepted, and then
    // just the return value counts.
    EXPECT_EQ(bounds, QV_Rect(16, 15, -10, -10));
    EXPECT_FALSE(ImageAlphaBounds(nullptr, image.Buffer()));

    // Alpha 1 already counts as covered. The two pixels lie at opposite corners, so columns come
    // from one row and the other: left 2 and bottom 3 from the second pixel, right 4 and top 1
    // from the first. Right and bottom are inclusive.
    image.Set(4, 1, Bgra(0, 0, 0, 1));
    image.Set(2, 3, Bgra(0, 0, 0, 255));
    EXPECT_TRUE(ImageAlphaBounds(&bounds, image.Buffer()));
    EXPECT_EQ(bounds, QV_Rect(2, 1, 4, 3));
    EXPECT_TRUE(ImageAlphaBounds(nullptr, image.Buffer()));

    // A 16-bit image counts as covered even though its pixels are all zero.
    TestImage narrow(2, 2, 16);
    EXPECT_TRUE(ImageAlphaBounds(&bounds, narrow.Buffer()));
}

// Rows are read two pixels at a time from each end: every odd and even width and every place of
// the first and last covered pixel must still give their exact columns, colour alone counts for
// nothing, and the guard bytes past a row are never taken for alpha.
TEST_F(ImageAdjust, ImageAlphaBoundsFindsTheExactColumnsAtEveryWidthAndPlace)
{
    for (bool bottomUp : {false, true}) {
        for (int32_t width = 1; width <= 7; ++width) {
            for (int32_t first = 0; first < width; ++first) {
                for (int32_t last = first; last < width; ++last) {
                    TestImage image(width, 3, 32, bottomUp);
                    for (int32_t x = 0; x < width; ++x)
                        image.Set(x, 1, Bgra(255, 255, 255, 0));
                    image.Set(first, 1, Bgra(0, 0, 0, 3));
                    // When first equals last this overwrites the alpha 3 with 200, leaving a
                    // single covered pixel and a box one column wide. Rows 0 and 2 stay empty, so
                    // top and bottom must both be 1.
                    image.Set(last, 1, Bgra(0, 0, 0, 200));
                    QV_Rect bounds;
                    ASSERT_TRUE(ImageAlphaBounds(&bounds, image.Buffer()));
                    EXPECT_EQ(bounds, QV_Rect(first, 1, last, 1))
                        << "width " << width << " first " << first << " last " << last << " bottom-up " << bottomUp;
                }
            }
        }
    }
}

// Tests for the whole-image effects: shadow frame, midtones, grain, grey, threshold and distortion.
#include "framework/graphics/filters/imageeffects.h"

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/filters/imageblur.h"
#include "tests/framework/graphics/imagetestsupport.h"

namespace {

using test::Bgra;
using test::Pixel;
using test::TestImage;

// Checks effects that change a 32-bit image in place, mostly with expected values that follow from
// simple arithmetic. The random effects are held to bounds instead: how far a value may move,
// which channels move together, and that something changed at all. Distortion also keeps a count
// from call to call, which SeedImageDistortion sets, so the order of seeding and distorting
// decides the result. The shadow frame is compared with tiles that a test builds and blurs itself,
// and is then tried on rectangles too small for its tiles or far larger than the image.
class ImageEffects : public test::ImageTest {};

// The divisors are kept at 1 or more, so a width or height of 1 does not divide by zero. Alpha
// alternates between 90 and 255 and is never 0, so every pixel counts as covered.
TestImage Gradient(int32_t width, int32_t height)
{
    TestImage image(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.Set(x, y, Bgra(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128,
                                 (x + y) % 2 ? 255 : 90));
    }
    return image;
}

} // namespace

// Grey is (blue + 2 * green + 2 * red) / 5, so the first pixel gives (10 + 40 + 60) / 5 = 22.
// White stays 255 because the weights add up to the divisor.
TEST_F(ImageEffects, ConvertImageToGrayWeighsRedAndGreenDouble)
{
    TestImage image(2, 1);
    image.Set(0, 0, Bgra(10, 20, 30, 44));
    image.Set(1, 0, Bgra(255, 255, 255, 255));
    ConvertImageToGray(image.Buffer());
    EXPECT_EQ(image.Get(0, 0), Bgra(22, 22, 22, 44));
    EXPECT_EQ(image.Get(1, 0), Bgra(255, 255, 255, 255));
}

TEST_F(ImageEffects, ThresholdImageSplitsAtTheGrey)
{
    TestImage image(3, 1);
    image.Set(0, 0, Bgra(10, 20, 30, 1));  // grey 22
    image.Set(1, 0, Bgra(0, 0, 0, 2));
    image.Set(2, 0, Bgra(255, 255, 255, 3));
    // A grey equal to the threshold turns white. The later calls work on this result, so pixel 1
    // is black and pixel 2 white when they start.
    ThresholdImage(image.Buffer(), 22);
    EXPECT_EQ(image.Get(0, 0), Bgra(255, 255, 255, 1));
    EXPECT_EQ(image.Get(1, 0), Bgra(0, 0, 0, 2));
    // Even black reaches a threshold of 0, while 256 lies above the largest grey and turns white
    // black.
    ThresholdImage(image.Buffer(), 0);
    EXPECT_EQ(image.Get(1, 0), Bgra(255, 255, 255, 2));
    ThresholdImage(image.Buffer(), 256);
    EXPECT_EQ(image.Get(2, 0), Bgra(0, 0, 0, 3));
}

TEST_F(ImageEffects, AdjustImageMidtonesBendsTheCurveAtItsMiddle)
{
    struct MidtoneCase {
        float amount;
        int value, expected;
    };
    // The values follow two lines around m = |amount| * 127, cut to 255: value * m / 127 up to
    // 127, then m + (value - 128) * (255 - m) / 127. At amount 0, 200 gives 72 * 255 / 127 =
    // 144.57, rounded to 145. At amount 3, 60 gives 60 * 255 / 127 = 120.47, rounded to 120.
    const MidtoneCase cases[] = {
        { 0.0f, 0, 0 }, { 0.0f, 127, 0 }, { 0.0f, 128, 0 }, { 0.0f, 129, 2 }, { 0.0f, 200, 145 }, { 0.0f, 255, 255 },
        { 1.0f, 127, 127 }, { 1.0f, 128, 127 }, { 1.0f, 64, 64 }, { 1.0f, 255, 255 },
        // m = 0.5 * 127 = 63.5 stays unrounded: 127 and 128 both give 64 after rounding.
        { 0.5f, 127, 64 }, { -0.5f, 127, 64 }, { 0.5f, 128, 64 }, { 0.5f, 1, 1 },
        // m is clamped to 255.
        { 3.0f, 60, 120 }, { 3.0f, 128, 255 },
    };
    for (const MidtoneCase& c : cases) {
        TestImage image(1, 1);
        image.Set(0, 0, Bgra(c.value, c.value, c.value, 9));
        AdjustImageMidtones(image.Buffer(), c.amount);
        EXPECT_EQ(image.Get(0, 0), Bgra(c.expected, c.expected, c.expected, 9))
            << "amount " << c.amount << " value " << c.value;
    }
}

TEST_F(ImageEffects, AddImageNoiseAddsOneColourlessAmountPerPixel)
{
    QV_Srand(1234);
    TestImage image(30, 20);
    // A range of 9 allows -4 to 4. These colours are far enough from 0 and 255 that no channel is
    // cut, so blue alone tells the grain of all three.
    image.Fill(Bgra(100, 110, 120, 7));
    AddImageNoise(image.Buffer(), 9);
    bool varied = false;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            const Pixel p = image.Get(x, y);
            const int grain = p.b - 100;
            EXPECT_GE(grain, -4);
            EXPECT_LE(grain, 4);
            EXPECT_EQ(p, Bgra(100 + grain, 110 + grain, 120 + grain, 7));
            varied = varied || grain != image.Get(0, 0).b - 100;
        }
    }
    EXPECT_TRUE(varied);
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(ImageEffects, AddImageNoiseOfTheSmallestRanges)
{
    TestImage image(20, 10);
    image.Fill(Bgra(0, 128, 255, 50));
    // Range 1 holds only the amount 0, and ranges of 0 and below do nothing, so the image is still
    // unchanged when range 2 is tried.
    AddImageNoise(image.Buffer(), 1);
    AddImageNoise(image.Buffer(), 0);
    AddImageNoise(image.Buffer(), -5);
    EXPECT_EQ(image.Get(13, 7), Bgra(0, 128, 255, 50));
    // Range 2 gives -1 or 0. Green shows which it was, red follows it down to 254, and blue is cut
    // at 0.
    AddImageNoise(image.Buffer(), 2);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const int green = image.Get(x, y).g;
            EXPECT_TRUE(green == 127 || green == 128) << green;
            EXPECT_EQ(image.Get(x, y).r, 255 + (green - 128));
            EXPECT_EQ(image.Get(x, y).b, 0);
        }
    }
}

TEST_F(ImageEffects, DistortionWithoutAmplitudesLeavesTheImageAlone)
{
    TestImage image = Gradient(16, 9);
    TestImage original = Gradient(16, 9);
    DistortImageWithNoise(image.Buffer(), 0.0f, 4.0f, 0.0f, 4.0f, 0.0f, 4.0f);
    EXPECT_TRUE(image.SamePixels(original));
}

TEST_F(ImageEffects, DistortionShiftsPixelsWithinTheImage)
{
    TestImage image(24, 16);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x)
            image.Set(x, y, Bgra(x, y, 0, 255));
    }
    DistortImageWithNoise(image.Buffer(), 6.0f, 2.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    bool moved = false;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const Pixel p = image.Get(x, y);
            // Every pixel is one of the original pixels, taken from within the shift's reach.
            EXPECT_LT(p.b, 24);
            EXPECT_LT(p.g, 16);
            EXPECT_LE(std::abs(p.b - x), 6 + 1);
            EXPECT_LE(std::abs(p.g - y), 6 + 1);
            moved = moved || p.b != x || p.g != y;
        }
    }
    EXPECT_TRUE(moved);
}

TEST_F(ImageEffects, ConsecutiveDistortionsMoveDifferently)
{
    TestImage first = Gradient(20, 20), second = Gradient(20, 20);
    DistortImageWithNoise(first.Buffer(), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    DistortImageWithNoise(second.Buffer(), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(first.SamePixels(second));
}

// A render seeds the count from its frame; distortions on other threads must not move it.
TEST_F(ImageEffects, ADistortionRepeatsFromItsSeedWhateverOtherThreadsDistort)
{
    TestImage first = Gradient(20, 20), second = Gradient(20, 20);
    SeedImageDistortion(40);
    DistortImageWithNoise(first.Buffer(), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    SeedImageDistortion(40);
    // Joining at once makes the other thread's distortion run wholly between the second seeding
    // and the second call. A count shared by all threads would have moved on by then, and the
    // images would differ.
    std::thread([] {
        TestImage other = Gradient(20, 20);
        DistortImageWithNoise(other.Buffer(), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    }).join();
    DistortImageWithNoise(second.Buffer(), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(first.SamePixels(second));
}

TEST_F(ImageEffects, DistortionVariesOnlyCoveredPixels)
{
    TestImage image(12, 12);
    image.Fill(Bgra(128, 128, 128, 128));
    for (int32_t x = 0; x < 12; ++x)
        image.Set(x, 5, Bgra(40, 50, 60, 0));
    // The first amplitude is 0, so no pixel moves and row 5 can be compared in place; its alpha of
    // 0 must keep it out of the variation.
    DistortImageWithNoise(image.Buffer(), 0.0f, 1.0f, 40.0f, 2.0f, 40.0f, 2.0f);
    bool changed = false;
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            if (y == 5) {
                EXPECT_EQ(image.Get(x, y), Bgra(40, 50, 60, 0));
            } else {
                changed = changed || image.Get(x, y) != Bgra(128, 128, 128, 128);
            }
        }
    }
    EXPECT_TRUE(changed);
}

TEST_F(ImageEffects, SoftShadowFrameDarkensTheInsideBorderSymmetrically)
{
    TestImage image(32, 28);
    image.Fill(Bgra(255, 255, 255, 200));
    DrawSoftShadowFrame(image.Buffer(), 0, 0, 31, 27);
    EXPECT_EQ(image.Get(16, 14), Bgra(255, 255, 255, 200));
    EXPECT_LT(image.Get(0, 14).r, 255);
    EXPECT_LT(image.Get(16, 0).r, 255);
    EXPECT_LT(image.Get(0, 0).r, 255);
    for (int32_t y = 0; y < 28; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const Pixel p = image.Get(x, y);
            // Black at alpha 64 at most, blended: the colour never drops below 255 - 64.
            ASSERT_GE(p.r, 191) << x << ", " << y;
            ASSERT_EQ(p.a, 200);
            ASSERT_EQ(p, image.Get(31 - x, y)) << x << ", " << y;
            ASSERT_EQ(p, image.Get(x, 27 - y)) << x << ", " << y;
            // Darker toward the edge along the middle of each side.
            if (y == 14 && x > 0 && x < 16) {
                ASSERT_GE(p.r, image.Get(x - 1, y).r) << x;
            }
        }
    }
    EXPECT_TRUE(image.GuardsIntact());
}

// The pieces are 8 x 8 tiles of black at alpha 64 with one half or quarter cleared, blurred
// with diameter 4 and blended without keeping coverage.
TEST_F(ImageEffects, SoftShadowFramePiecesAreBlurredTilesOfAlpha64)
{
    TestImage corner(8, 8), edge(8, 8);
    corner.Fill(Bgra(0, 0, 0, 64));
    edge.Fill(Bgra(0, 0, 0, 64));
    // The edge tile loses its whole lower half, the corner tile only its lower right quarter, so
    // the corner stays dark along both its top and its left side.
    for (int32_t y = 4; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            edge.Set(x, y, Bgra(0, 0, 0, 0));
            if (x >= 4)
                corner.Set(x, y, Bgra(0, 0, 0, 0));
        }
    }
    DiscBlurImage(corner.Buffer(), 4);
    DiscBlurImage(edge.Buffer(), 4);
    EXPECT_EQ(corner.Get(0, 0).a, 64);
    EXPECT_EQ(corner.Get(7, 7).a, 0);

    TestImage image(32, 28);
    image.Fill(Bgra(255, 255, 255, 200));
    DrawSoftShadowFrame(image.Buffer(), 0, 0, 31, 27);
    // Black over white leaves the part that the shadow does not cover: alpha 64 gives 191 and
    // alpha 0 leaves 255.
    auto shaded = [](int alpha) {
        const int level = AlphaMulTable[255 - alpha][255];
        return Bgra(level, level, level, 200);
    };
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(image.Get(x, y), shaded(corner.Get(x, y).a)) << x << ", " << y;
            EXPECT_EQ(image.Get(8 + x, y), shaded(edge.Get(x, y).a)) << 8 + x << ", " << y;
        }
    }
}

// Both ends belong to the rectangle, so it is 14 - 3 + 1 = 12 pixels wide, less than the 16 that
// two 8-pixel corners take. All four corners must still be shaded, and the pixels just outside
// must not.
TEST_F(ImageEffects, SoftShadowFrameOfANarrowRectangleStillPlacesItsCorners)
{
    TestImage image(20, 20);
    image.Fill(Bgra(255, 255, 255, 255));
    DrawSoftShadowFrame(image.Buffer(), 3, 3, 14, 14);
    EXPECT_EQ(image.Get(2, 2), Bgra(255, 255, 255, 255));
    EXPECT_EQ(image.Get(15, 8), Bgra(255, 255, 255, 255));
    EXPECT_LT(image.Get(3, 3).r, 255);
    EXPECT_LT(image.Get(14, 14).r, 255);
    EXPECT_LT(image.Get(3, 14).r, 255);
    EXPECT_LT(image.Get(14, 3).r, 255);
}

// The rectangle is 4000000001 pixels wide, more than int32_t can hold. Its top is at -5, so the
// 8-row tiles along it end at image row 2: row 0 is shaded and row 5 is not.
TEST_F(ImageEffects, SoftShadowFrameClipsARectangleLargerThanTheImage)
{
    TestImage image(10, 6);
    image.Fill(Bgra(255, 255, 255, 255));
    DrawSoftShadowFrame(image.Buffer(), -2000000000, -5, 2000000000, 2000000);
    EXPECT_LT(image.Get(5, 0).r, 255);
    EXPECT_EQ(image.Get(5, 5), Bgra(255, 255, 255, 255));
    EXPECT_TRUE(image.GuardsIntact());

    TestImage narrow(4, 4, 16);
    DrawSoftShadowFrame(narrow.Buffer(), 0, 0, 3, 3);
    EXPECT_EQ(narrow.Value(1, 1), 0u);
}

// These arguments would change a 32-bit image, so the unchanged value shows that each effect turns
// away at 16 bits.
TEST_F(ImageEffects, EffectsLeaveOtherDepthsAlone)
{
    TestImage narrow(3, 3, 16);
    narrow.SetValue(1, 1, 0x1234);
    ConvertImageToGray(narrow.Buffer());
    ThresholdImage(narrow.Buffer(), 100);
    AdjustImageMidtones(narrow.Buffer(), 0.3f);
    AddImageNoise(narrow.Buffer(), 50);
    DistortImageWithNoise(narrow.Buffer(), 3.0f, 1.0f, 3.0f, 1.0f, 3.0f, 1.0f);
    EXPECT_EQ(narrow.Value(1, 1), 0x1234u);
    EXPECT_TRUE(narrow.GuardsIntact());
}

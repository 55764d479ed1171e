// The sketchy edge on small 32-bit images in a 486-pixel-high document: its ramp, the blur's
// size, and what blurring and re-sharpening do to hairlines and solid areas.
#include "lib_kavo/styles/ss_sketchy.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_rect.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

constexpr float kFrameHeight = 486.0f;

struct SketchyFixture : ::testing::Test {
    SketchyFixture() { document.SetShape(648, 486); }

    // Filters the whole image with a new scratch of the same size, so nothing is carried over from
    // one call to the next.
    void Filter(SS_Sketchy& sketchy, FilledImage& image, float scale = 1.0f)
    {
        FilledImage scratch(image.buffer.width, image.buffer.height, 32);
        sketchy.FilterImage(&image.buffer, QV_Rect(0, 0, image.buffer.width - 1, image.buffer.height - 1),
                            &scratch.buffer, &document, scale);
    }
    // The count is in pixels at scale 1. It is stored unrounded, so 0.2 reaches the effect as 0.2
    // / 486 and the rounding is left to BlurPixels.
    static std::unique_ptr<SS_Sketchy> WithPixels(float pixels)
    {
        auto sketchy = std::make_unique<SS_Sketchy>();
        sketchy->fRadius = pixels / kFrameHeight;
        return sketchy;
    }

    KavoDoc document;
};

uint8_t AlphaAt(const FilledImage& image, int32_t x, int32_t y) { return GetImagePixel(image.buffer, x, y).a; }

// Packs blue into the lowest byte and alpha into the highest, the order that Raw returns and that
// the colour mask 0x00FFFFFF relies on.
void Put(FilledImage& image, int32_t x, int32_t y, rgb_color color)
{
    image.SetRaw(x, y, static_cast<uint32_t>(color.b) | static_cast<uint32_t>(color.g) << 8
                           | static_cast<uint32_t>(color.r) << 16 | static_cast<uint32_t>(color.a) << 24);
}

// A one-pixel opaque vertical line at column x.
void DrawHairline(FilledImage& image, int32_t x)
{
    for (int32_t y = 0; y < image.buffer.height; ++y)
        Put(image, x, y, ColorOf(30, 60, 90, 255));
}

// An opaque square from (from, from) up to, not including, (to, to).
void DrawBlock(FilledImage& image, int32_t from, int32_t to)
{
    for (int32_t y = from; y < to; ++y) {
        for (int32_t x = from; x < to; ++x)
            Put(image, x, y, ColorOf(200, 100, 50, 255));
    }
}

} // namespace

TEST(SS_SketchyTest, DefaultTypeAndRecordOfOneFloatAndOneBlank)
{
    SS_Sketchy sketchy;
    EXPECT_FLOAT_EQ(sketchy.fRadius, 0.004166667f);
    EXPECT_EQ(sketchy.StyleType(), 7);
    EXPECT_EQ(sketchy.CountChannels(), 0);
    EXPECT_FLOAT_EQ(sketchy.Extent(), 0.0f);
    // The text keeps 0.004167 of 0.004166667, so a saved default comes back slightly different.
    // The blank at the end separates it from whatever is written next.
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { sketchy.Save(stream); }), "0.004167 ");
    sketchy.fRadius = 3.0f;
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { sketchy.Save(stream); }), "3 ");

    QV_MemStream stream;
    // The radius is the first number; the 1.5 behind it must not replace it.
    test::FillStream(stream, "0.02 1.5 ");
    SS_Sketchy loaded;
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_FLOAT_EQ(loaded.fRadius, 0.02f);
    // Nothing at all, a word that is no number, and a lone blank must each make Load report
    // failure.
    for (const char* broken : { "", "x", " " }) {
        QV_MemStream bad;
        test::FillStream(bad, broken);
        SS_Sketchy failed;
        EXPECT_FALSE(failed.Load(bad)) << '"' << broken << '"';
    }
}

TEST(SS_SketchyTest, TheRampIsBuiltOnceForAllAndCutsAt56RisesThroughAndIsFullFrom120)
{
    // Alpha climbs over 64 steps from 56 to 120, rounded to the nearest value. Entry 57 is 255 /
    // 64 = 3.98, so 4, and entry 88 is halfway, 127.5, so 128.
    const uint8_t* ramp = SketchyAlphaRamp();
    for (int32_t i = 0; i <= 56; ++i)
        EXPECT_EQ(ramp[i], 0) << i;
    EXPECT_EQ(ramp[57], 4);
    EXPECT_EQ(ramp[88], 128);
    for (int32_t i = 57; i < 120; ++i)
        EXPECT_EQ(ramp[i], static_cast<int32_t>((i - 56) * 255.0 / 64.0 + 0.5)) << i;
    for (int32_t i = 120; i < 256; ++i)
        EXPECT_EQ(ramp[i], 255) << i;
    // Constructing more effects must leave the shared table where it is, so a pointer obtained
    // earlier stays good.
    SS_Sketchy more[3];
    EXPECT_EQ(SketchyAlphaRamp(), ramp) << "not rebuilt by further effects";
    EXPECT_EQ(ramp[88], 128);
}

TEST_F(SketchyFixture, TheBlurIsTheRadiusInWholePixelsAndAtLeastOne)
{
    struct Case {
        float radius;
        float scale;
        int32_t pixels;
    };
    // The scaled radius is rounded to the nearest pixel and then held to 1 to 256: 2.5 gives 3,
    // 0.4 rounds to 0 and is raised to 1, and 1000 is cut to 256. A negative or undefined radius
    // ends at 1 and an infinite one at 256.
    const Case cases[] = {
        { 0.004166667f, 1.0f, 2 }, // 486 / 240 = 2.025
        { 0.004166667f, 4.0f, 8 },
        { 2.5f / kFrameHeight, 1.0f, 3 },
        { 0.4f / kFrameHeight, 1.0f, 1 },
        { 0.0f, 1.0f, 1 },
        { -3.0f / kFrameHeight, 1.0f, 1 },
        { 1000.0f / kFrameHeight, 1.0f, 256 },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 1 },
        { std::numeric_limits<float>::infinity(), 1.0f, 256 },
    };
    for (const Case& test : cases) {
        SS_Sketchy sketchy;
        sketchy.fRadius = test.radius;
        EXPECT_EQ(sketchy.BlurPixels(document, test.scale), test.pixels) << test.radius << " x " << test.scale;
    }

    // A radius that rounds to 0 still blurs: the hairline loses its full alpha, as with 1.
    FilledImage first(16, 16, 32), second(16, 16, 32);
    DrawHairline(first, 8);
    DrawHairline(second, 8);
    Filter(*WithPixels(0.2f), first);
    Filter(*WithPixels(1.0f), second);
    EXPECT_TRUE(first.SamePixels(second));
    // A line of alpha 255 spread over three columns leaves 255 / 3 = 85 in the middle, which the
    // ramp turns into 116. The line runs the full height, so blurring along it changes nothing at
    // row 8.
    EXPECT_EQ(AlphaAt(first, 8, 8), SketchyAlphaRamp()[85]) << "a third of the line's alpha after the blur";
}

TEST_F(SketchyFixture, AHairlineThinnerThanTheBlurVanishesAndASolidAreaKeepsItsInterior)
{
    const auto owned = WithPixels(8.0f);
    SS_Sketchy& wide = *owned;
    FilledImage line(32, 32, 32);
    DrawHairline(line, 16);
    // The line vanishes once no pixel keeps more than 56. Spread evenly over just five columns it
    // would already be down to 51, and a blur of 8 pixels spreads it wider.
    Filter(wide, line);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(AlphaAt(line, x, y), 0) << "blurred to 56 or less at " << x << ", " << y;
    }

    FilledImage block(40, 40, 32);
    DrawBlock(block, 8, 32);
    Filter(wide, block);
    // The block covers 8 to 31, and the loop starts four pixels in from each side. Alpha there may
    // drop in the blur, but whatever stays at 120 or more is lifted back to 255 by the ramp.
    for (int32_t y = 12; y < 28; ++y) {
        for (int32_t x = 12; x < 28; ++x)
            ASSERT_EQ(AlphaAt(block, x, y), 255) << x << ", " << y;
    }
    EXPECT_EQ(AlphaAt(block, 2, 2), 0);
    // Only about a quarter of the area around a corner lies inside the block, so its blurred alpha
    // falls short of the 120 needed for full coverage.
    EXPECT_LT(AlphaAt(block, 8, 8), 255) << "the corner is rounded off";

    // At the default blur of 2 pixels a three-pixel line stays, crisp in its middle.
    SS_Sketchy standard;
    FilledImage thick(24, 24, 32);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 11; x < 14; ++x)
            Put(thick, x, y, ColorOf(1, 2, 3, 255));
    }
    // The line covers columns 11 to 13. Its middle needs to keep only 120 of 255 to come out
    // opaque, while column 6 is five columns away and out of the blur's reach.
    Filter(standard, thick);
    EXPECT_EQ(AlphaAt(thick, 12, 12), 255);
    EXPECT_EQ(AlphaAt(thick, 6, 12), 0);
}

TEST_F(SketchyFixture, RedGreenAndBlueNeverChange)
{
    std::mt19937 random(11);
    FilledImage image(32, 32, 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // Opaque patches alternate with patches of alpha below 80, so the blur yields values
            // on both sides of the ramp's cut at 56. Colours are random even under low alpha,
            // where a change would be easy to miss by eye.
            const uint8_t alpha = (x / 6 + y / 5) % 2 ? 255 : static_cast<uint8_t>(random() % 80);
            image.SetRaw(x, y, (random() & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24));
        }
    }
    FilledImage before(32, 32, 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            before.SetRaw(x, y, image.Raw(x, y));
    }
    Filter(*WithPixels(4.0f), image);
    int32_t alphaChanged = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(image.Raw(x, y) & 0x00FFFFFFu, before.Raw(x, y) & 0x00FFFFFFu) << x << ", " << y;
            // The assertion above has already shown the colours equal, so a raw difference here
            // can only be alpha. The count guards against a filter that passes by doing nothing.
            alphaChanged += image.Raw(x, y) != before.Raw(x, y);
        }
    }
    EXPECT_GT(alphaChanged, 0);
}

// The base render hands over a scratch of the image's size; a caller with a larger one must not
// get the scratch's other pixels blurred into the shape's edge.
TEST_F(SketchyFixture, OnlyTheImagesOwnPixelsAreBlurred)
{
    const auto owned = WithPixels(6.0f);
    SS_Sketchy& sketchy = *owned;
    FilledImage expected(20, 20, 32);
    // The block touches the right and bottom edges of the image, just where a larger scratch has
    // further pixels next to it.
    DrawBlock(expected, 4, 20);
    Filter(sketchy, expected);

    FilledImage image(20, 20, 32);
    DrawBlock(image, 4, 20);
    // The surplus scratch pixels are opaque white. If the blur read them, alpha along the right
    // and bottom edges would come out higher than in expected.
    FilledImage scratch(40, 40, 32, ColorOf(255, 255, 255, 255));
    sketchy.FilterImage(&image.buffer, QV_Rect(0, 0, 19, 19), &scratch.buffer, &document, 1.0f);
    EXPECT_TRUE(image.SamePixels(expected));

    const uint32_t corner = image.Raw(0, 0);
    // A null scratch, a null document and a scale of 0 must each leave the image as the one valid
    // call made it.
    sketchy.FilterImage(&image.buffer, QV_Rect(0, 0, 19, 19), nullptr, &document, 1.0f);
    sketchy.FilterImage(&image.buffer, QV_Rect(0, 0, 19, 19), &scratch.buffer, nullptr, 1.0f);
    sketchy.FilterImage(&image.buffer, QV_Rect(0, 0, 19, 19), &scratch.buffer, &document, 0.0f);
    EXPECT_EQ(image.Raw(0, 0), corner);
    EXPECT_TRUE(image.SamePixels(expected));
}

TEST_F(SketchyFixture, EveryKernelLevelGivesTheScalarBytes)
{
    const auto draw = [](FilledImage& image) {
        // The fixed seed gives each image the same starting pixels, so differences at the end come
        // from the kernels alone.
        std::mt19937 random(98);
        for (int32_t y = 0; y < image.buffer.height; ++y) {
            for (int32_t x = 0; x < image.buffer.width; ++x) {
                const uint32_t alpha = (x / 6 + y / 4) % 3 == 0 ? 255 : random() % 256;
                image.SetRaw(x, y, (random() & 0x00FFFFFFu) | alpha << 24);
            }
        }
    };
    // Neither 45 nor 37 is a multiple of four, so vector code also has to deal with the pixels
    // left over at the end of a row.
    FilledImage expected(45, 37, 32);
    draw(expected);
    {
        // The braces end this scope before the loop below selects the vector levels.
        const test::KernelLevelScope scalar(KERNEL_SCALAR);
        Filter(*WithPixels(3.0f), expected);
    }
    for (KernelLevel level : test::VectorLevels()) {
        const test::KernelLevelScope vector(level);
        FilledImage actual(45, 37, 32);
        draw(actual);
        Filter(*WithPixels(3.0f), actual);
        EXPECT_TRUE(actual.SamePixels(expected)) << test::LevelName(level);
    }
}

// The splotchy filter on small 32-bit shapes: how far colours move, what stays, where the
// pattern is taken.
#include "lib_kavo/styles/ss_splotchy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

constexpr int32_t kSize = 40;

// Makes the effect through the style factory and not by its constructor, so the command number is
// covered too. The cast is unchecked and relies on the factory returning the matching type;
// release passes on ownership, leaving one owner.
std::unique_ptr<SS_Splotchy> Splotchy(int32_t magnitude, bool monochrome)
{
    std::unique_ptr<K_ShapeStyle> made(K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_SPLOTCHY));
    std::unique_ptr<SS_Splotchy> splotchy(static_cast<SS_Splotchy*>(made.release()));
    splotchy->fMagnitude = magnitude;
    splotchy->fMonochrome = monochrome;
    return splotchy;
}

struct SplotchyFixture : ::testing::Test {
    SplotchyFixture() { document.SetShape(648, 486); }

    // A square of the colour inside a transparent frame, filtered over the whole image.
    void Filter(SS_Splotchy& effect, FilledImage& image, QV_Rect rect = QV_Rect(0, 0, kSize - 1, kSize - 1))
    {
        // The scratch has a fixed size, so this helper fits only images of kSize by kSize. The
        // test with other sizes calls FilterImage itself.
        FilledImage scratch(kSize, kSize, 32);
        effect.FilterImage(&image.buffer, rect, &scratch.buffer, &document, 1.0f);
    }
    static void PaintSquare(FilledImage& image, rgb_color color)
    {
        // Edges are inclusive: the square covers 4 to 35 and leaves a frame four pixels wide on
        // each side.
        FillImageRect(image.buffer, color, 4, 4, kSize - 5, kSize - 5);
    }

    KavoDoc document;
};

rgb_color At(const FilledImage& image, int32_t x, int32_t y) { return GetImagePixel(image.buffer, x, y); }

// The cast drops the fraction towards zero, so 0.9 and -0.9 both add nothing. The sum is clamped
// rather than wrapped: 250 with 9.7 steps is 259 and becomes 255.
uint8_t AddSteps(uint8_t channel, float steps)
{
    const int32_t value = static_cast<int32_t>(channel) + static_cast<int32_t>(steps);
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

// The filter pixel by pixel, as the effect defines it: the reference the row form must match.
void FilterPixelByPixel(QV_PixelBuffer area, float magnitude, float size, bool monochrome)
{
    // One noise cell spans size pixels, so larger sizes give broader splotches.
    const float frequency = 1.0f / size;
    for (int32_t y = 0; y < area.height; ++y) {
        uint8_t* pixel = area.Row(y);
        for (int32_t x = 0; x < area.width; ++x, pixel += 4) {
            // Coordinates count from the corner of the area, not of the image, which is why the
            // pattern travels with the rect.
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The first noise bends the position at which the second is read, and its z picks the
            // slice, so the splotches do not line up with the noise grid. The order matters: the
            // second lookup needs the result of the first.
            const QV_Vector3 twist = TurbulenceVector(fx, fy, 0.0f, 2.0f * size, frequency);
            const QV_Vector3 noise = ValueNoiseVector(fx + twist.x, fy + twist.y, twist.z, magnitude, frequency);
            if (monochrome) {
                uint8_t hue, saturation, lightness;
                // Bytes lie as blue, green, red, alpha, hence the indices 2, 1, 0. Only lightness
                // moves, by one noise component; the colour branch gives each channel its own.
                // Neither branch writes alpha.
                RgbToHsl(pixel[2], pixel[1], pixel[0], hue, saturation, lightness);
                HslToRgb(hue, saturation, AddSteps(lightness, noise.x), pixel[2], pixel[1], pixel[0]);
            } else {
                pixel[2] = AddSteps(pixel[2], noise.x);
                pixel[1] = AddSteps(pixel[1], noise.y);
                pixel[0] = AddSteps(pixel[0], noise.z);
            }
        }
    }
}

// Patches of a few colours and single pixels of others, so that remembered conversions are
// both reused and replaced.
void PaintPatches(FilledImage& image, uint32_t seed)
{
    // The same seed and size give the same picture, so the expected image and those for each
    // kernel level start out equal without being copied.
    QV_CRandom random(seed);
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        for (int32_t x = 0; x < image.buffer.width; ++x) {
            // Patches are 5 by 3 pixels in four colours. The formulas stay within a byte: patch 3
            // is 220, 50, 180 with alpha 240.
            const uint32_t patch = static_cast<uint32_t>((x / 5 + y / 3) % 4);
            rgb_color color = ColorOf(static_cast<uint8_t>(40 + 60 * patch), static_cast<uint8_t>(200 - 50 * patch),
                                      static_cast<uint8_t>(90 + 30 * patch), static_cast<uint8_t>(patch * 80));
            // About one pixel in seven gets a random colour, which breaks up the runs of equal
            // pixels inside a patch.
            if (random.Next() % 7 == 0)
                color = ColorOf(static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                                static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()));
            uint8_t* pixel = image.buffer.Row(y) + 4 * x;
            pixel[0] = color.b;
            pixel[1] = color.g;
            pixel[2] = color.r;
            pixel[3] = color.a;
        }
    }
}

} // namespace

TEST(SS_SplotchyTest, NeedsNoChannelsAndReachesNoFurtherThanTheShape)
{
    auto splotchy = Splotchy(24, true);
    EXPECT_EQ(splotchy->CountChannels(), 0);
    EXPECT_FLOAT_EQ(splotchy->Extent(), 0.0f);
    EXPECT_EQ(splotchy->StyleType(), SS_TYPE_SPLOTCHY);
}

TEST(SS_SplotchyTest, LoadFailsOnTheFirstItemItCannotRead)
{
    // Each text after the empty one breaks a different item: the whole number, the fraction and
    // then the flag. Reading must stop with a failure at whichever it is.
    for (const char* text : {"", "x 0.5 true ", "24 y true ", "24 0.5 maybe "}) {
        QV_MemStream stream;
        test::FillStream(stream, text);
        SS_Splotchy splotchy;
        EXPECT_FALSE(splotchy.Load(stream)) << '"' << text << '"';
    }
}

TEST_F(SplotchyFixture, MagnitudeOneMovesEachChannelByAtMostOneStep)
{
    for (bool monochrome : {true, false}) {
        FilledImage image(kSize, kSize, 32);
        PaintSquare(image, ColorOf(100, 150, 200));
        FilledImage before(kSize, kSize, 32);
        // Painted afresh with the same colour, as the untouched reference for the comparison.
        PaintSquare(before, ColorOf(100, 150, 200));
        auto splotchy = Splotchy(1, monochrome);
        Filter(*splotchy, image);
        for (int32_t y = 4; y < kSize - 4; ++y) {
            for (int32_t x = 4; x < kSize - 4; ++x) {
                const rgb_color now = At(image, x, y);
                const rgb_color was = At(before, x, y);
                // HSL round trips may lose a step on top of the noise in lightness mode.
                const int slack = monochrome ? 2 : 1;
                // The bytes are widened to int before the subtraction, so a channel that went down
                // gives a negative difference and not a wrapped one.
                EXPECT_LE(std::abs(now.r - was.r), slack) << x << "," << y;
                EXPECT_LE(std::abs(now.g - was.g), slack) << x << "," << y;
                EXPECT_LE(std::abs(now.b - was.b), slack) << x << "," << y;
                EXPECT_EQ(now.a, 255);
            }
        }
    }
}

TEST_F(SplotchyFixture, AlphaNeverChangesEvenWhereColoursDo)
{
    // The clear frame holds grey under alpha 0, so a colour change there can be seen although the
    // pixels are invisible.
    FilledImage image(kSize, kSize, 32, ColorOf(128, 128, 128, 0));
    PaintSquare(image, ColorOf(128, 128, 128, 200));
    auto splotchy = Splotchy(128, false);
    Filter(*splotchy, image);
    bool clearChanged = false;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            const bool inside = x >= 4 && y >= 4 && x <= kSize - 5 && y <= kSize - 5;
            const rgb_color pixel = At(image, x, y);
            EXPECT_EQ(pixel.a, inside ? 200 : 0) << x << "," << y;
            // One changed pixel is enough, since the noise may leave others where they were.
            if (!inside && (pixel.r != 128 || pixel.g != 128 || pixel.b != 128))
                clearChanged = true;
        }
    }
    EXPECT_TRUE(clearChanged) << "transparent pixels are filtered too";
}

TEST_F(SplotchyFixture, MonochromeKeepsGreyGreyAndTheColourModeTintsIt)
{
    FilledImage mono(kSize, kSize, 32);
    PaintSquare(mono, ColorOf(128, 128, 128));
    Filter(*Splotchy(60, true), mono);
    FilledImage colour(kSize, kSize, 32);
    PaintSquare(colour, ColorOf(128, 128, 128));
    Filter(*Splotchy(60, false), colour);

    bool lightnessMoved = false;
    bool tinted = false;
    for (int32_t y = 4; y < kSize - 4; ++y) {
        for (int32_t x = 4; x < kSize - 4; ++x) {
            const rgb_color m = At(mono, x, y);
            // Grey has no saturation, so moving its lightness must keep the three channels equal.
            // In colour mode each channel gets separate noise, and a tint appears.
            EXPECT_TRUE(m.r == m.g && m.g == m.b) << x << "," << y;
            lightnessMoved |= m.r != 128;
            const rgb_color c = At(colour, x, y);
            tinted |= c.r != c.g || c.g != c.b;
        }
    }
    EXPECT_TRUE(lightnessMoved);
    EXPECT_TRUE(tinted);
}

TEST_F(SplotchyFixture, ThePatternMovesWithTheRect)
{
    FilledImage whole(kSize, kSize, 32);
    // An even colour over the whole image means that differences between pixels come from the
    // noise alone.
    FillImage(whole.buffer, ColorOf(90, 140, 60));
    FilledImage shifted(kSize, kSize, 32);
    FillImage(shifted.buffer, ColorOf(90, 140, 60));
    auto splotchy = Splotchy(80, false);
    // Both rects are 30 by 30, with corners at 0, 0 and 10, 6. Pixel 3, 4 of the first must
    // therefore equal pixel 13, 10 of the second.
    Filter(*splotchy, whole, QV_Rect(0, 0, 29, 29));
    Filter(*splotchy, shifted, QV_Rect(10, 6, 39, 35));
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            EXPECT_EQ(whole.Pixel32(x, y), shifted.Pixel32(x + 10, y + 6)) << x << "," << y;
        }
    }
    // Outside the rect nothing changes.
    EXPECT_EQ(At(shifted, 2, 2).r, 90);
    // 35, 35 lies beyond the first rect, which ends at 29, just as 2, 2 lies before the second
    // one.
    EXPECT_EQ(At(whole, 35, 35).g, 140);
}

TEST_F(SplotchyFixture, TheSameShapeGetsTheSameSplotchesEveryTime)
{
    FilledImage first(kSize, kSize, 32);
    PaintSquare(first, ColorOf(200, 80, 40));
    FilledImage second(kSize, kSize, 32);
    PaintSquare(second, ColorOf(200, 80, 40));
    auto splotchy = Splotchy(24, false);
    Filter(*splotchy, first);
    // The same object is used twice, so state carried over from the first run, such as an
    // advancing random sequence, would show as a difference.
    Filter(*splotchy, second);
    EXPECT_TRUE(first.SamePixels(second));
}

TEST_F(SplotchyFixture, StoredValuesOutOfRangeAreTakenWithinRangeAndKeptForSaving)
{
    QV_MemStream stream;
    stream.Open(256);
    stream.SetVersion(32);
    SS_Splotchy stored;
    stored.fMagnitude = 0;
    stored.fScale = 0.0f;
    stored.Save(stream);
    stream.Rewind();
    SS_Splotchy loaded;
    ASSERT_TRUE(loaded.Load(stream));
    // Load hands back the zeros as they were saved. Limits apply when filtering, so saving again
    // does not alter the stored values.
    EXPECT_EQ(loaded.fMagnitude, 0);
    EXPECT_EQ(loaded.fScale, 0.0f);

    const float scales[] = {0.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    // All 24 combinations must run through. The splotches themselves are left open, and only the
    // alpha of a pixel in the middle is checked.
    for (float scale : scales) {
        for (int32_t magnitude : {0, -5, 100000}) {
            for (bool monochrome : {true, false}) {
                SS_Splotchy odd;
                odd.fMagnitude = magnitude;
                odd.fScale = scale;
                odd.fMonochrome = monochrome;
                FilledImage image(kSize, kSize, 32);
                PaintSquare(image, ColorOf(128, 128, 128));
                Filter(odd, image);
                EXPECT_EQ(At(image, 20, 20).a, 255);
            }
        }
    }
}

TEST_F(SplotchyFixture, EveryKernelLevelGivesThePixelByPixelBytes)
{
    // sizeInFrame is the splotch size as a fraction of the frame height, and scale is the render
    // scale applied on top of it.
    struct Case {
        int32_t width, height;
        QV_Rect rect;
        float scale;
        int32_t magnitude;
        float sizeInFrame;
    };
    // Odd widths, rows shorter than a vector, rects at and past the image's edges, splotches of a
    // pixel (whose points change cells between neighbours) and of the largest size.
    const Case cases[] = {
        {37, 23, QV_Rect(0, 0, 36, 22), 1.0f, 24, 0.13333334f},
        {41, 19, QV_Rect(3, 2, 29, 17), 0.37f, 128, 0.13333334f},
        {5, 9, QV_Rect(0, 0, 4, 8), 1.0f, 60, 0.13333334f},
        {33, 12, QV_Rect(-6, -3, 40, 8), 2.5f, 90, 0.002f},
        {20, 20, QV_Rect(12, 10, 60, 44), 1.0f, 1, 1.0f},
    };
    const int32_t frameHeight = document.Height();
    for (const Case& c : cases) {
        for (bool monochrome : {true, false}) {
            auto splotchy = Splotchy(c.magnitude, monochrome);
            splotchy->fScale = c.sizeInFrame;
            FilledImage expected(c.width, c.height, 32);
            PaintPatches(expected, static_cast<uint32_t>(c.width));
            QV_PixelBuffer area;
            // The area is a view into expected's own pixels, so the reference filter below writes
            // straight into that image. Rects reaching past the image must still succeed here.
            ASSERT_EQ(PixelBufferRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, true, expected.buffer,
                                      area),
                      0);
            // The limits of 1 and 256 pixels apply before the scale. 0.002 of 486 is 0.97, raised
            // to 1 and then scaled by 2.5 to 2.5 pixels; a fraction of 1.0 is cut from 486 to 256.
            const float size = std::min(std::max(c.sizeInFrame * frameHeight, 1.0f), 256.0f) * c.scale;
            FilterPixelByPixel(area, static_cast<float>(c.magnitude), size, monochrome);
            // The scalar level is compared as well, because the reference is the plain function
            // above and not the effect's own scalar code.
            for (int32_t level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
                const KernelLevel previous = SetKernelLevel(static_cast<KernelLevel>(level));
                FilledImage image(c.width, c.height, 32);
                PaintPatches(image, static_cast<uint32_t>(c.width));
                FilledImage scratch(c.width, c.height, 32);
                // The effect gets the rect as it stands, even where it leaves the image, and has
                // to arrive at the same area as the reference.
                splotchy->FilterImage(&image.buffer, c.rect, &scratch.buffer, &document, c.scale);
                // The level is a global setting, so it is put back before the comparison and later
                // tests run at the level they expect.
                SetKernelLevel(previous);
                EXPECT_TRUE(image.SamePixels(expected)) << c.width << "x" << c.height << " level " << level
                                                        << " monochrome " << monochrome;
            }
        }
    }
}

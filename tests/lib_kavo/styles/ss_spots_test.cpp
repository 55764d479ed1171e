// The spots filter on small 32-bit shapes: the alpha ramp, the staggered rows, and that spots
// only colour what is drawn.
#include "lib_kavo/styles/ss_spots.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

constexpr float kFrameHeight = 486.0f;

struct SpotsFixture : ::testing::Test {
    SpotsFixture() { document.SetShape(648, 486); }

    void Filter(SS_Spots& spots, FilledImage& image)
    {
        FilledImage scratch(image.buffer.width, image.buffer.height, 32);
        spots.FilterImage(&image.buffer, QV_Rect(0, 0, image.buffer.width - 1, image.buffer.height - 1),
                          &scratch.buffer, &document, 1.0f);
    }
    // A spots effect with its lengths given in frame pixels.
    static void SetPixels(SS_Spots& spots, float length, float width, float lengthSpacing, float widthSpacing)
    {
        spots.fSpotLength = length / kFrameHeight;
        spots.fSpotWidth = width / kFrameHeight;
        spots.fLengthSpacing = lengthSpacing / kFrameHeight;
        spots.fWidthSpacing = widthSpacing / kFrameHeight;
    }

    KavoDoc document;
};

// Red spots over grey: red grows where a spot shows.
bool Spotted(const FilledImage& image, int32_t x, int32_t y)
{
    const rgb_color pixel = GetImagePixel(image.buffer, x, y);
    return pixel.r > pixel.g;
}

bool AnySpot(const FilledImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            if (Spotted(image, x, y))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(SS_SpotsTest, DefaultsNeedNoChannelsAndReachNoFurtherThanTheShape)
{
    SS_Spots spots;
    EXPECT_FLOAT_EQ(spots.fSpotLength, 0.06666667f);
    EXPECT_FLOAT_EQ(spots.fSpotWidth, 0.016666668f);
    EXPECT_FLOAT_EQ(spots.fLengthSpacing, 0.13333334f);
    EXPECT_FLOAT_EQ(spots.fWidthSpacing, 0.033333335f);
    EXPECT_FLOAT_EQ(spots.fAngle, 0.7853982f);
    EXPECT_EQ(PackColor(spots.fSpotColor), PackColor(rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(spots.CountChannels(), 0);
    EXPECT_FLOAT_EQ(spots.Extent(), 0.0f);
}

TEST(SS_SpotsTest, TheAlphaRampIsSteepAroundItsMiddle)
{
    const uint8_t* ramp = SpotsAlphaRamp();
    for (int32_t i = 0; i <= 64; ++i) {
        EXPECT_EQ(ramp[i], 0) << i;
    }
    EXPECT_EQ(ramp[65], 4);
    EXPECT_EQ(ramp[96], 128);
    for (int32_t i = 128; i < 256; ++i) {
        EXPECT_EQ(ramp[i], 255) << i;
    }
    EXPECT_EQ(SpotsAlphaRamp(), ramp) << "built once and shared";
}

TEST(SS_SpotsTest, LoadFailsOnTheFirstItemItCannotRead)
{
    const char* texts[] = {"", "x 0.1 0.1 0.1 0.1 1 2 3 4 ", "0.1 0.1 0.1 0.1 y 1 2 3 4 ",
                           "0.1 0.1 0.1 0.1 0.2 1 2 z 4 "};
    for (const char* text : texts) {
        QV_MemStream stream;
        test::FillStream(stream, text);
        SS_Spots spots;
        EXPECT_FALSE(spots.Load(stream)) << '"' << text << '"';
    }
}

// With angle 0 the rows lie along the pixel rows, WS apart, and every odd row is shifted by
// half the length spacing. Jitter stays below the half width (4 px), so the bands between rows
// and the gaps between spots are empty.
TEST_F(SpotsFixture, RowsRunAlongPixelRowsAndOddRowsAreShiftedByHalfASpacing)
{
    SS_Spots spots;
    SetPixels(spots, 40.0f, 8.0f, 100.0f, 60.0f);
    spots.fAngle = 0.0f;
    FilledImage image(200, 140, 32, ColorOf(128, 128, 128));
    Filter(spots, image);

    EXPECT_FALSE(AnySpot(image, 0, 24, 199, 36)) << "between rows 0 and 1";
    EXPECT_FALSE(AnySpot(image, 0, 84, 199, 96)) << "between rows 1 and 2";
    // Even rows have spots centred on multiples of 100, the odd row halfway between.
    EXPECT_TRUE(AnySpot(image, 30, 40, 70, 80));
    EXPECT_FALSE(AnySpot(image, 88, 40, 112, 80));
    EXPECT_TRUE(AnySpot(image, 80, 100, 120, 139));
    EXPECT_FALSE(AnySpot(image, 38, 100, 62, 139));
}

TEST_F(SpotsFixture, SpotsColourOnlyWhatIsDrawnAndKeepItsAlpha)
{
    FilledImage image(60, 60, 32, ColorOf(128, 128, 128, 0));
    FillImageRect(image.buffer, ColorOf(128, 128, 128, 180), 10, 10, 49, 49);
    SS_Spots spots;
    Filter(spots, image);
    bool spotted = false;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            const bool inside = x >= 10 && y >= 10 && x <= 49 && y <= 49;
            EXPECT_EQ(GetImagePixel(image.buffer, x, y).a, inside ? 180 : 0) << x << "," << y;
            spotted |= inside && Spotted(image, x, y);
        }
    }
    EXPECT_TRUE(spotted);
}

TEST_F(SpotsFixture, ASpotColourWithAlphaZeroLeavesTheShapeUnchanged)
{
    FilledImage image(60, 60, 32, ColorOf(0, 0, 0, 0));
    FillImageRect(image.buffer, ColorOf(40, 200, 90), 5, 5, 54, 54);
    FilledImage before(60, 60, 32, ColorOf(0, 0, 0, 0));
    FillImageRect(before.buffer, ColorOf(40, 200, 90), 5, 5, 54, 54);
    SS_Spots spots;
    spots.fSpotColor = rgb_color{255, 0, 0, 0};
    Filter(spots, image);
    EXPECT_TRUE(image.SamePixels(before));
}

TEST_F(SpotsFixture, AHalfTransparentSpotColourBlendsHalfway)
{
    SS_Spots spots;
    SetPixels(spots, 40.0f, 40.0f, 100.0f, 100.0f);
    spots.fAngle = 0.0f;
    spots.fSpotColor = rgb_color{255, 0, 0, 128};
    FilledImage image(20, 20, 32, ColorOf(0, 0, 0));
    Filter(spots, image);
    // The spot at the origin covers the corner whatever the jitter.
    const rgb_color corner = GetImagePixel(image.buffer, 0, 0);
    EXPECT_NEAR(corner.r, 128, 2);
    EXPECT_EQ(corner.a, 255);
}

TEST_F(SpotsFixture, TheSameShapeGetsTheSameSpotsEveryTime)
{
    SS_Spots spots;
    FilledImage first(64, 64, 32, ColorOf(128, 128, 128));
    FilledImage second(64, 64, 32, ColorOf(128, 128, 128));
    Filter(spots, first);
    Filter(spots, second);
    EXPECT_TRUE(first.SamePixels(second));
}

TEST_F(SpotsFixture, StoredZerosAreTakenWithinRangeAndKeptForSaving)
{
    SS_Spots stored;
    SetPixels(stored, 0.0f, 0.0f, 0.0f, 0.0f);
    QV_MemStream stream;
    stream.Open(256);
    stream.SetVersion(32);
    stored.Save(stream);
    stream.Rewind();
    SS_Spots loaded;
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_EQ(loaded.fSpotLength, 0.0f);
    EXPECT_EQ(loaded.fWidthSpacing, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][5] = {
        {0, 0, 0, 0, 0},        {0, 20, 40, 40, 0},  {20, 0, 40, 40, 0},     {20, 20, 0, 40, 0},
        {20, 20, 40, 0, 0},     {-5, -5, -9, -9, 1}, {1e30f, 1e30f, 1e30f, 1e30f, 1e30f},
        {nan, nan, nan, nan, nan},
    };
    for (const auto& values : cases) {
        SS_Spots odd;
        SetPixels(odd, values[0], values[1], values[2], values[3]);
        odd.fAngle = values[4];
        FilledImage image(32, 32, 32, ColorOf(128, 128, 128));
        Filter(odd, image);
        EXPECT_EQ(GetImagePixel(image.buffer, 16, 16).a, 255);
    }
}

/*
 * Checks a flood fill that spreads from a seed pixel in two ways: by an exact stored value, or by
 * colour within a tolerance, where alpha marks the pixels already done. The tests draw walls, run
 * a fill, then count or sample pixels. The answer tells whether the region stayed off the left and
 * right columns, so false can come with a completed fill. Refused calls can answer false too, and
 * the untouched pixels tell the two apart.
 */
#include "framework/graphics/shapes/qv_floodfill.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::Pixel;
using test::ColorOf;
using test::TestImage;

namespace {

const Pixel kWall = Bgra(0, 0, 255, 255);
const Pixel kOpen = Bgra(0, 0, 0, 0);
// Stored 32-bit values: zero is kOpen, and all ones is the opaque white that CountWhite looks for.
const uint32_t kOpenForm = 0;
const uint32_t kFillForm = 0xFFFFFFFFu;

// A box of wall pixels from (left, top) to (right, bottom), inclusive.
void DrawBox(TestImage& image, int left, int top, int right, int bottom)
{
    for (int x = left; x <= right; ++x) {
        image.Set(x, top, kWall);
        image.Set(x, bottom, kWall);
    }
    for (int y = top; y <= bottom; ++y) {
        image.Set(left, y, kWall);
        image.Set(right, y, kWall);
    }
}

int CountWhite(const TestImage& image)
{
    int count = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            count += image.Get(x, y) == Bgra(255, 255, 255, 255) ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(FloodFill, FillsAnEnclosedRegionUpToItsWalls)
{
    TestImage image(12, 10);
    DrawBox(image, 2, 1, 9, 8);
    image.Set(5, 4, kWall);
    EXPECT_TRUE(QV_FloodFill(image.Buffer()).FillExact(3, 3, kOpenForm, kFillForm));
    // The box encloses columns 3 to 8 and rows 2 to 7, less the wall pixel at (5, 4): 35.
    EXPECT_EQ(CountWhite(image), 6 * 6 - 1);
    EXPECT_EQ(image.Get(5, 4), kWall);
    EXPECT_EQ(image.Get(1, 1), kOpen);
    EXPECT_EQ(image.Get(10, 9), kOpen);
}

TEST(FloodFill, AnswersFalseWhenTheRegionReachesTheLeftOrRightColumn)
{
    TestImage open(12, 10);
    EXPECT_FALSE(QV_FloodFill(open.Buffer()).FillExact(5, 5, kOpenForm, kFillForm));
    // The whole image is filled although the answer was false.
    EXPECT_EQ(CountWhite(open), 120);

    // A corridor from the top row to the bottom row, walled on both sides, is not open.
    TestImage corridor(12, 10);
    for (int y = 0; y < 10; ++y) {
        corridor.Set(3, y, kWall);
        corridor.Set(8, y, kWall);
    }
    // The region touches the top and bottom rows at columns 4 to 7, which does not count as open.
    EXPECT_TRUE(QV_FloodFill(corridor.Buffer()).FillExact(5, 0, kOpenForm, kFillForm));
    EXPECT_EQ(CountWhite(corridor), 4 * 10);
}

TEST(FloodFill, FillsAWindingRegionOfThousandsOfRunsCompletely)
{
    TestImage image(40, 3001);
    const int region = test::DrawSerpentine(image, kWall, kOpen, kOpen);
    EXPECT_TRUE(QV_FloodFill(image.Buffer()).FillExact(5, 0, kOpenForm, kFillForm));
    // The count below matters as well as this far pixel: a run dropped on the way would leave part
    // of the region unfilled.
    EXPECT_EQ(image.Get(5, 3000), Bgra(255, 255, 255, 255));
    EXPECT_EQ(CountWhite(image), region);
}

TEST(FloodFillTolerance, ClearsAWindingRegionOfThousandsOfRunsCompletely)
{
    // Colours near the key, walled by colours far from it.
    TestImage image(40, 3001);
    const int region =
        test::DrawSerpentine(image, Bgra(0, 0, 250, 255), Bgra(100, 100, 100, 255), Bgra(104, 97, 100, 255));
    // The second region colour is 4 and 3 off the key, inside the tolerance of 8; the wall is 100
    // or more off. Walls keep alpha 255, so counting zero alpha counts the region.
    EXPECT_TRUE(QV_FloodFill(image.Buffer()).FillWithinTolerance(5, 0, 8, ColorOf(100, 100, 100, 255), 0, nullptr));
    int cleared = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            cleared += image.Get(x, y).a == 0 ? 1 : 0;
    }
    EXPECT_EQ(image.Get(5, 3000).a, 0);
    EXPECT_EQ(cleared, region);
}

TEST(FloodFill, RefusesASeedThatDoesNotHoldTheKeyOrAKeyEqualToTheFill)
{
    TestImage image(6, 6);
    QV_FloodFill flood(image.Buffer());
    // A filled pixel would still hold the key here, so nothing could mark it as done.
    EXPECT_FALSE(flood.FillExact(2, 2, kOpenForm, kOpenForm));
    EXPECT_FALSE(flood.FillExact(2, 2, 0x12345678u, kFillForm));
    EXPECT_FALSE(flood.FillExact(-1, 2, kOpenForm, kFillForm));
    EXPECT_FALSE(flood.FillExact(2, 6, kOpenForm, kFillForm));
    EXPECT_EQ(CountWhite(image), 0);
}

TEST(FloodFill, FillsEightAndSixteenBitImagesByTheirStoredValues)
{
    TestImage wide(8, 6, 16);
    for (int y = 0; y < 6; ++y)
        wide.SetValue(4, y, 0x1234);
    // The seed's side of the wall includes column 0, hence false with a completed fill.
    EXPECT_FALSE(QV_FloodFill(wide.Buffer()).FillExact(1, 1, 0, 0xF800));
    EXPECT_EQ(wide.Value(3, 5), 0xF800u);
    EXPECT_EQ(wide.Value(5, 0), 0u);

    TestImage indexed(8, 6, 8);
    EXPECT_FALSE(QV_FloodFill(indexed.Buffer()).FillExact(7, 5, 0, 42));
    EXPECT_EQ(indexed.Value(0, 0), 42u);

    TestImage deep(8, 6, 24);
    // At 24 bits false means a refusal: the pixel keeps its 0.
    EXPECT_FALSE(QV_FloodFill(deep.Buffer()).FillExact(1, 1, 0, 0xFFFFFF));
    EXPECT_EQ(deep.Value(1, 1), 0u);
}

TEST(FloodFillTolerance, MatchesColoursWithinTheToleranceThatAreStillUnprocessed)
{
    const rgb_color key = ColorOf(100, 100, 100, 255);
    // A channel may differ by exactly the tolerance. In mode 0 alpha 0 means done, and even alpha
    // 1 is still open; in mode 1 the done mark is 255.
    EXPECT_TRUE(QV_FloodFill::ColorWithinTolerance(10, key, ColorOf(110, 90, 100, 1), 0));
    EXPECT_FALSE(QV_FloodFill::ColorWithinTolerance(10, key, ColorOf(111, 100, 100, 255), 0));
    EXPECT_FALSE(QV_FloodFill::ColorWithinTolerance(10, key, ColorOf(100, 100, 100, 0), 0));
    EXPECT_TRUE(QV_FloodFill::ColorWithinTolerance(10, key, ColorOf(100, 100, 100, 0), 1));
    EXPECT_FALSE(QV_FloodFill::ColorWithinTolerance(10, key, ColorOf(100, 100, 100, 255), 1));
}

TEST(FloodFillTolerance, ClearsTheAlphaOfSimilarColoursAndMarksWhereItStopped)
{
    TestImage image(10, 5);
    image.Fill(Bgra(100, 100, 100, 255));
    for (int y = 0; y < 5; ++y) {
        image.Set(2, y, Bgra(100, 100, 130, 255)); // within twice the tolerance
        image.Set(7, y, Bgra(0, 0, 0, 255));       // far off
    }
    image.Set(4, 2, Bgra(104, 96, 100, 255));
    TestImage border(10, 5, 8);
    // Columns 3 to 6 are cleared. Column 2 differs by 30, over the tolerance of 20 but within
    // twice it, so it stops the fill and is marked 255 in the border image. Column 7 differs by
    // 100 and stops the fill unmarked.
    const bool closed = QV_FloodFill(image.Buffer())
                            .FillWithinTolerance(4, 1, 20, ColorOf(100, 100, 100, 255), 0, &border.Buffer());
    EXPECT_TRUE(closed);
    EXPECT_EQ(image.Get(4, 2).a, 0);
    EXPECT_EQ(image.Get(6, 4).a, 0);
    EXPECT_EQ(image.Get(2, 2).a, 255);
    EXPECT_EQ(image.Get(1, 2).a, 255);
    EXPECT_EQ(image.Get(4, 2).r, 100);
    EXPECT_EQ(border.Value(2, 3), 255u);
    EXPECT_EQ(border.Value(7, 3), 0u);
}

// Unlike FillExact, a seed that does not match gives true, as the second call shows: nothing was
// filled, so no side column was reached.
TEST(FloodFillTolerance, ModeOneMakesPixelsOpaqueAndNeverVisitsOneTwice)
{
    TestImage image(6, 4);
    image.Fill(Bgra(50, 50, 50, 0));
    EXPECT_FALSE(QV_FloodFill(image.Buffer()).FillWithinTolerance(2, 2, 5, ColorOf(50, 50, 50, 0), 1, nullptr));
    EXPECT_EQ(image.Get(0, 0).a, 255);
    EXPECT_EQ(image.Get(5, 3).a, 255);
    // Processed pixels no longer match: a second fill changes nothing.
    EXPECT_TRUE(QV_FloodFill(image.Buffer()).FillWithinTolerance(2, 2, 5, ColorOf(50, 50, 50, 0), 1, nullptr));
}

TEST(FloodFillTolerance, WorksOnlyOnThirtyTwoBitImages)
{
    TestImage wide(6, 4, 16);
    EXPECT_FALSE(QV_FloodFill(wide.Buffer()).FillWithinTolerance(1, 1, 5, ColorOf(0, 0, 0, 255), 0, nullptr));
    EXPECT_EQ(wide.Value(1, 1), 0u);
}

TEST(FloodFillTolerance, AnyToleranceUpToTheLargestIntMatchesEveryColourAndStillMarksTheBorder)
{
    TestImage image(6, 1);
    image.Fill(Bgra(10, 200, 90, 255));
    image.Set(1, 0, Bgra(250, 0, 30, 255));
    image.Set(3, 0, Bgra(40, 40, 40, 0)); // already processed: the run stops here
    TestImage border(6, 1, 8);
    // Twice this tolerance does not fit in a signed 32-bit integer, yet the border check works
    // with double the tolerance. Column 3 stops the run by its zero alpha, so column 4 stays
    // opaque, and column 3 goes unmarked although its colour would match.
    EXPECT_FALSE(QV_FloodFill(image.Buffer())
                     .FillWithinTolerance(0, 0, std::numeric_limits<int32_t>::max(), ColorOf(0, 0, 0, 255), 0,
                                          &border.Buffer()));
    EXPECT_EQ(image.Get(0, 0).a, 0);
    EXPECT_EQ(image.Get(2, 0).a, 0);
    EXPECT_EQ(image.Get(4, 0).a, 255);
    EXPECT_EQ(border.Value(3, 0), 0u);
}

/*
 * Checks the line drawer, which paints thin, thick and anti-aliased lines into an image, or hands
 * a wide line to a shape sink as an outline. Tests change the fixture's state first, then draw and
 * compare the painted pixels with an expected set or weight. PixelLineTo starts at the pen and
 * leaves it at the line's end; the other drawing calls take both ends as arguments. Checks at 16
 * and 24 bits bring their own image and state.
 */
#include "framework/graphics/shapes/qv_linedrawer.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "framework/graphics/shapes/linetables.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::Pixel;
using test::ColorOf;
using test::TestImage;

namespace {

// A set ignores drawing order and pixels painted twice, so it compares the shape of a line and
// nothing else.
typedef std::set<std::pair<int, int>> PixelSet;

PixelSet Painted(const TestImage& image)
{
    PixelSet pixels;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            // Nonzero alpha counts as painted, so the image must be transparent before the line is
            // drawn.
            if (image.Get(x, y).a != 0)
                pixels.insert(std::make_pair(x, y));
        }
    }
    return pixels;
}

// The weight an anti-aliased pixel gets: coverage 256 (a middle column) of a level line,
// times the profile entry, as the drawer computes it.
int LevelLineWeight(int profileIndex)
{
    const int coverage = (256 * LineSlopeTable[0]) & 0x1FF00;
    return ((coverage * LineProfileTable[profileIndex]) >> 16) & 255;
}

class LineDrawerTest : public test::ImageTest {
protected:
    LineDrawerTest() : image(20, 20), state(test::PaintStateFor(image, ColorOf(255, 255, 255, 255))) {}

    // The drawer moves the fixture's own pen, which lets a test read the end position and chain
    // lines.
    QV_LineDrawer Drawer(QV_ShapeSink* shapes = nullptr) { return QV_LineDrawer(state, pen, shapes); }

    TestImage image;
    QV_PaintState state;
    QV_Point pen;
};

} // namespace

TEST(LineTables, HoldTheSlopeCompensationAndTheGaussianProfile)
{
    BuildLineTables();
    EXPECT_EQ(LineSlopeTable[0], 181);
    EXPECT_EQ(LineSlopeTable[31], 254);
    EXPECT_EQ(LineProfileTable[0], 255);
    EXPECT_EQ(LineProfileTable[31], 45);
    EXPECT_EQ(LineProfileTable[32], 40);
    for (int j = 1; j < 64; ++j)
        EXPECT_LE(LineProfileTable[j], LineProfileTable[j - 1]);
}

TEST_F(LineDrawerTest, LineToThePenPositionSetsOnePixel)
{
    pen.Set(4, 7);
    Drawer().PixelLineTo(4, 7);
    EXPECT_EQ(Painted(image), PixelSet({{4, 7}}));
    EXPECT_EQ(pen, QV_Point(4, 7));
}

TEST_F(LineDrawerTest, LevelAndUprightLinesIncludeBothEndsInEitherOrder)
{
    pen.Set(9, 3);
    QV_LineDrawer drawer = Drawer();
    drawer.PixelLineTo(6, 3);
    // Starts at (6, 3), where the first line left the pen, so that pixel belongs to both lines.
    drawer.PixelLineTo(6, 5);
    EXPECT_EQ(Painted(image), PixelSet({{6, 3}, {7, 3}, {8, 3}, {9, 3}, {6, 4}, {6, 5}}));
    EXPECT_EQ(pen, QV_Point(6, 5));
}

TEST_F(LineDrawerTest, SlantedLinesFollowBresenhamsErrorRule)
{
    pen.Set(0, 0);
    Drawer().PixelLineTo(5, 2);
    // Each column takes the row nearest to y = 0.4x: 0.4 gives 0, 0.8 and 1.2 give 1, 1.6 gives 2.
    EXPECT_EQ(Painted(image), PixelSet({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    image.Fill(Bgra(0, 0, 0, 0));
    pen.Set(5, 2);
    Drawer().PixelLineTo(0, 0);
    // The reverse direction is held to the pixel count alone: one for each of the columns 0 to 5.
    EXPECT_EQ(Painted(image).size(), 6u);
}

TEST_F(LineDrawerTest, ThinLinesStoreATranslucentColourUnblended)
{
    image.Fill(Bgra(10, 20, 30, 255));
    state.color = ColorOf(200, 100, 50, 128);
    // Thin lines store the packed form, so it must be packed again after the colour changes.
    state.pixelForm = test::PixelForm(32, state.color);
    pen.Set(1, 1);
    Drawer().PixelLineTo(7, 4);
    EXPECT_EQ(image.Get(1, 1), Bgra(50, 100, 200, 128));
    EXPECT_EQ(image.Get(7, 4), Bgra(50, 100, 200, 128));
}

TEST_F(LineDrawerTest, LinesStayInsideTheClipRectangle)
{
    state.clip = QV_Rect(5, 5, 14, 14);
    pen.Set(0, 0);
    Drawer().PixelLineTo(19, 19);
    // The clip includes its right and bottom edges, so the diagonal keeps 5 to 14, ten pixels.
    EXPECT_EQ(Painted(image).size(), 10u);
    EXPECT_EQ(image.Get(5, 5).a, 255);
    EXPECT_EQ(image.Get(14, 14).a, 255);
    EXPECT_EQ(image.Get(4, 4).a, 0);
    EXPECT_EQ(image.Get(15, 15).a, 0);
}

TEST_F(LineDrawerTest, ThinLinesStoreThePackedFormAtSixteenBitsAndSkipTwentyFourBits)
{
    TestImage wide(10, 4, 16);
    QV_PaintState wideState = test::PaintStateFor(wide, ColorOf(255, 0, 0, 255));
    QV_LineDrawer(wideState, pen, nullptr).PixelLineTo(3, 2);
    EXPECT_EQ(wide.Value(0, 0), 0xF800u);
    EXPECT_EQ(wide.Value(3, 2), 0xF800u);

    TestImage deep(10, 4, 24);
    QV_PaintState deepState = test::PaintStateFor(deep, ColorOf(255, 0, 0, 255));
    // The 16-bit line left the shared pen at (3, 2), so it has to go back to the start.
    pen.Set(0, 0);
    QV_LineDrawer(deepState, pen, nullptr).PixelLineTo(3, 2);
    EXPECT_EQ(deep.Value(1, 0), 0u);
    EXPECT_TRUE(deep.GuardsIntact());
}

TEST_F(LineDrawerTest, AThickLineWithEqualEndsSetsOnePixel)
{
    state.penWidth = 4;
    Drawer().ThickPixelLine(8, 8, 8, 8);
    EXPECT_EQ(Painted(image), PixelSet({{8, 8}}));
}

TEST_F(LineDrawerTest, AThickLineSweepsItsSquareAndKeepsItInsideTheClip)
{
    state.penWidth = 3;
    // The 3 by 3 square reaches one pixel around each centre, so centres 4 to 10 on row 6 cover
    // columns 3 to 11 and rows 5 to 7.
    Drawer().ThickPixelLine(4, 6, 10, 6);
    PixelSet expected;
    for (int x = 3; x <= 11; ++x) {
        for (int y = 5; y <= 7; ++y)
            expected.insert(std::make_pair(x, y));
    }
    EXPECT_EQ(Painted(image), expected);

    image.Fill(Bgra(0, 0, 0, 0));
    state.clip = QV_Rect(0, 0, 9, 9);
    // The line starts and ends outside the clip; columns 0 to 9 of rows 0 to 2 are what remains.
    Drawer().ThickPixelLine(-5, 1, 30, 1);
    for (const auto& pixel : Painted(image)) {
        EXPECT_LE(pixel.first, 9);
        EXPECT_LE(pixel.second, 9);
    }
    EXPECT_EQ(image.Get(0, 0).a, 255);
    EXPECT_EQ(image.Get(9, 2).a, 255);
}

TEST_F(LineDrawerTest, FractionalLinesFarBeyondOneSideOfTheClipDrawNothing)
{
    // Both ends lie left of the image, though y runs through its rows. The next line enters at
    // column 0 and stops at column 5, which makes six pixels.
    Drawer().DrawPixelLine(-20.0f, 5.0f, -17.5f, 40.0f);
    EXPECT_TRUE(Painted(image).empty());
    Drawer().DrawPixelLine(-10.0f, 5.0f, 5.0f, 5.0f);
    EXPECT_EQ(Painted(image).size(), 6u);
}

TEST_F(LineDrawerTest, FractionalLinesRoundTheirEndsHalfAwayFromZero)
{
    // 1.5 goes up to 2, 2.5 to 3, and 4.4 down to 4.
    Drawer().DrawPixelLine(1.5f, 2.5f, 4.4f, 2.5f);
    EXPECT_EQ(Painted(image), PixelSet({{2, 3}, {3, 3}, {4, 3}}));
}

TEST_F(LineDrawerTest, EdgeNoiseMovesLineEndsTheSameWayEveryTime)
{
    state.edgeNoise = true;
    state.noiseAmplitude = 6;
    Drawer().DrawPixelLine(2.0f, 10.0f, 17.0f, 10.0f);
    const PixelSet first = Painted(image);
    image.Fill(Bgra(0, 0, 0, 0));
    Drawer().DrawPixelLine(2.0f, 10.0f, 17.0f, 10.0f);
    EXPECT_EQ(Painted(image), first);
    // Two empty images would also be equal, so this keeps the comparison above meaningful.
    EXPECT_NE(first, PixelSet({}));
}

TEST_F(LineDrawerTest, AnAntialiasedLevelLineCoversThreeRowsByTheProfile)
{
    state.smoothing = true;
    Drawer().AntialiasedLine(2.0f, 10.0f, 17.0f, 10.0f);
    // f = 16: rows 9, 10 and 11 take profile entries 32, 0 and 31 (40, 255 and 45).
    for (int x = 4; x <= 15; ++x) {
        EXPECT_EQ(image.Get(x, 9).a, LevelLineWeight(32)) << x;
        EXPECT_EQ(image.Get(x, 10).a, LevelLineWeight(0)) << x;
        EXPECT_EQ(image.Get(x, 11).a, LevelLineWeight(31)) << x;
        EXPECT_EQ(image.Get(x, 8).a, 0);
        EXPECT_EQ(image.Get(x, 12).a, 0);
    }
    // Coverage 256 times the level slope weight 181, times the profile: 28, 180 and 31 of 255.
    EXPECT_EQ(LevelLineWeight(32), 28);
    EXPECT_EQ(LevelLineWeight(0), 180);
    EXPECT_EQ(LevelLineWeight(31), 31);
    // The ends fade: half a pixel at the start column, a trace beyond the end.
    EXPECT_LT(image.Get(2, 10).a, image.Get(3, 10).a);
    EXPECT_LT(image.Get(18, 10).a, image.Get(17, 10).a);
    EXPECT_EQ(image.Get(1, 10).a, 0);
    EXPECT_EQ(image.Get(19, 10).a, 0);
}

TEST_F(LineDrawerTest, AnAntialiasedSteepLineCoversThreeColumnsPerRow)
{
    // The level line turned upright: columns 9, 10 and 11 take the weights that rows 9, 10 and 11
    // had.
    Drawer().AntialiasedLine(10.0f, 2.0f, 10.0f, 17.0f);
    for (int y = 4; y <= 15; ++y) {
        EXPECT_EQ(image.Get(9, y).a, LevelLineWeight(32));
        EXPECT_EQ(image.Get(10, y).a, LevelLineWeight(0));
        EXPECT_EQ(image.Get(11, y).a, LevelLineWeight(31));
    }
}

TEST_F(LineDrawerTest, AnAntialiasedLineJustBelowFullAlphaKeepsItsWholeCoverage)
{
    state.color = ColorOf(255, 255, 255, 254);
    Drawer().AntialiasedLine(2.0f, 10.0f, 17.0f, 10.0f);
    // Alpha 254 scales the weight slightly, which can cost a level, hence the margin of 1.
    EXPECT_NEAR(image.Get(8, 10).a, LevelLineWeight(0), 1);
    EXPECT_NEAR(image.Get(8, 9).a, LevelLineWeight(32), 1);

    image.Fill(Bgra(0, 0, 0, 0));
    state.color = ColorOf(255, 255, 255, 128);
    Drawer().AntialiasedLine(2.0f, 10.0f, 17.0f, 10.0f);
    EXPECT_EQ(image.Get(8, 10).a, AlphaMulTable[LevelLineWeight(0)][128]);
}

TEST_F(LineDrawerTest, AntialiasedPixelsOutsideTheClipAreLeftOut)
{
    Drawer().AntialiasedLine(2.0f, 5.0f, 17.0f, 5.0f);
    // Kept to show that clipping drops row 4 without changing the weight of a row that remains.
    const Pixel unclippedEdgeRow = image.Get(8, 5);
    image.Fill(Bgra(0, 0, 0, 0));
    state.clip = QV_Rect(0, 5, 19, 19);
    Drawer().AntialiasedLine(2.0f, 5.0f, 17.0f, 5.0f);
    EXPECT_EQ(image.Get(8, 4).a, 0);
    EXPECT_EQ(image.Get(8, 5), unclippedEdgeRow);
    EXPECT_EQ(image.Get(8, 6).a, LevelLineWeight(31));
}

TEST_F(LineDrawerTest, AntialiasedLinesBlendAtSixteenBits)
{
    TestImage wide(20, 20, 16);
    QV_PaintState wideState = test::PaintStateFor(wide, ColorOf(255, 255, 255, 255));
    QV_LineDrawer(wideState, pen, nullptr).AntialiasedLine(2.0f, 10.0f, 17.0f, 10.0f);
    EXPECT_NE(wide.Value(8, 10), 0u);
    // Shifting by 11 leaves the top five bits, the red channel, so the two rows are compared by
    // brightness.
    EXPECT_LT(wide.Value(8, 9) >> 11, wide.Value(8, 10) >> 11);
    EXPECT_EQ(wide.Value(8, 8), 0u);
}

TEST_F(LineDrawerTest, WideAntialiasedLinesBecomeAFilledHexagon)
{
    test::RecordingSink shapes;
    state.smoothing = true;
    state.penWidth = 4;
    pen.Set(3, 3);
    // Smoothing with a pen of width 4 sends this line to the sink as an outline, so the drawer has
    // to be given one.
    Drawer(&shapes).PixelLineTo(12, 8);
    ASSERT_EQ(shapes.shapes.size(), 1u);
    ASSERT_EQ(shapes.shapes[0].size(), 6u);
    EXPECT_TRUE(test::ClosedChain(shapes.shapes[0]));
    // Rising to the right: the corners run from the left end's top-left over the right end.
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].x0, 1.0f);
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].y0, 1.0f);
    // Width 4 spans from 2 before an end to 1 after it. The left end gives 3 - 2 = 1 for both
    // coordinates; the right end gives 12 + 1 = 13 and 8 - 2 = 6.
    EXPECT_FLOAT_EQ(shapes.shapes[0][1].x1, 13.0f);
    EXPECT_FLOAT_EQ(shapes.shapes[0][1].y1, 6.0f);
}

TEST_F(LineDrawerTest, AHexagonLineIsFilledThroughTheShapeSink)
{
    test::FillingSink shapes(state);
    state.penWidth = 3;
    Drawer(&shapes).ThickLinePolygon(4.0f, 10.0f, 15.0f, 10.0f);
    EXPECT_EQ(shapes.shapeCount, 1);
    EXPECT_EQ(image.Get(10, 10).a, 255);
    EXPECT_EQ(image.Get(10, 5).a, 0);
}

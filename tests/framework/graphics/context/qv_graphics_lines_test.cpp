// Lines, curve strokes and dots of the drawing context, through its matrix and the eye plane.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

// Draws lines, curve strokes and dots into a 24 by 24 image and judges them by which pixels are
// left there. A test sets up the context (matrix, pen width, smoothing), draws in opaque white,
// then asks Painted about single pixels or Count about the total. The image keeps what earlier
// calls drew, so a second drawing in one test is either counted on top of the first or preceded by
// Clear, which resets the pixels but not the matrix or pen.
class GraphicsLinesTest : public test::ImageTest {
protected:
    GraphicsLinesTest() : image(24, 24)
    {
        graphics.SetTarget(&image.Buffer());
        graphics.SetColor(ColorOf(255, 255, 255, 255));
    }

    bool Painted(int x, int y) const { return image.Get(x, y).a != 0; }
    int Count() const { return test::CountPainted(image); }
    void Clear() { image.Fill(Bgra(0, 0, 0, 0)); }

    // Homogeneous w = 1 - x / 10: points from x = 10 on lie at or behind the eye.
    void LookAlongX()
    {
        QV_Matrix matrix;
        matrix[3] = -0.1f;
        graphics.ApplyMatrix(matrix);
    }

    TestImage image;
    QV_Graphics graphics;
};

// Both ends sit on row 12 while the handles pull up to row 2 and down to row 22. At t = 0.5 the
// curve is at (11.6, 12), and its rows swing from about 9.1 to 14.9.
const QV_Vector2 kCurve[4] = {QV_Vector2(3, 12), QV_Vector2(8, 2), QV_Vector2(15, 22), QV_Vector2(21, 12)};

} // namespace

TEST_F(GraphicsLinesTest, LinesGoThroughTheCurrentMatrix)
{
    graphics.Translate(5, 3);
    graphics.DrawLine(0, 0, 4, 0);
    EXPECT_TRUE(Painted(5, 3));
    EXPECT_TRUE(Painted(9, 3));
    EXPECT_FALSE(Painted(4, 3));
    EXPECT_EQ(Count(), 5);
}

TEST_F(GraphicsLinesTest, LineToDrawsFromThePenAndMovesIt)
{
    graphics.MoveTo(2.0f, 2.0f);
    graphics.LineTo(2, 6);
    graphics.LineTo(6.0f, 6.0f);
    // Two runs of five pixels share the corner (2, 6), so 5 + 5 - 1 = 9.
    EXPECT_EQ(Count(), 9);
    EXPECT_FLOAT_EQ(graphics.fPen.x, 6.0f);
    graphics.DrawHLine(10, 14, 20);
    graphics.DrawVLine(15, 17, 1);
    EXPECT_TRUE(Painted(14, 20));
    EXPECT_TRUE(Painted(1, 17));
    EXPECT_EQ(Count(), 9 + 5 + 3);
}

TEST_F(GraphicsLinesTest, ALineWithBothEndsBehindTheEyeDrawsNothingAndOneBehindOnlyItsVisiblePart)
{
    // W - Z here is 1 - x / 10 as well.
    QV_Matrix matrix;
    // This leaves w at 1, so nothing is divided and the line stays in its own columns until it is
    // cut at x = 10.
    matrix[2] = 0.1f;
    graphics.ApplyMatrix(matrix);
    graphics.DrawLine(12, 5, 20, 5);
    EXPECT_EQ(Count(), 0);
    graphics.DrawLine(2, 5, 20, 5);
    EXPECT_TRUE(Painted(2, 5));
    EXPECT_TRUE(Painted(10, 5));
    EXPECT_FALSE(Painted(11, 5));
}

TEST_F(GraphicsLinesTest, WidePensAndSmoothingReachTheThickAndAntialiasedBackEnds)
{
    graphics.SetPenWidth(3);
    graphics.DrawLine(4, 10, 14, 10);
    EXPECT_TRUE(Painted(9, 9));
    EXPECT_TRUE(Painted(9, 11));
    EXPECT_EQ(image.Get(9, 10).a, 255);
    Clear();
    graphics.SetPenWidth(1);
    graphics.SetSmoothing(true);
    graphics.DrawLine(4, 10, 14, 10);
    EXPECT_GT(image.Get(9, 10).a, 0);
    EXPECT_LT(image.Get(9, 10).a, 255);
    EXPECT_GT(image.Get(9, 11).a, 0);
}

TEST_F(GraphicsLinesTest, DrawingWithoutATargetDoesNothing)
{
    QV_Graphics idle;
    idle.DrawLine(0, 0, 10, 10);
    idle.BeginShape();
    idle.AddLine(0, 0, 10, 10);
    // With a target a single open line answers false; without one the answer is true.
    EXPECT_TRUE(idle.EndShape());
    idle.FillDot(5, 3, 3);
    EXPECT_FALSE(idle.FloodFillStep(1, 1, ColorOf(0, 0, 0, 0)));
}

TEST_F(GraphicsLinesTest, AThinBezierFollowsTheCurve)
{
    graphics.DrawBezier(kCurve[0], kCurve[1], kCurve[2], kCurve[3]);
    EXPECT_TRUE(Painted(3, 12));
    EXPECT_TRUE(Painted(21, 12));
    EXPECT_TRUE(Painted(12, 12));
    // At least one pixel per column, and it swings up and down between the ends.
    EXPECT_GE(Count(), 19);
    EXPECT_LT(Count(), 40);
    // Starting from the opposite extremes makes an empty picture fail both limits below.
    int top = 24, bottom = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (Painted(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_LE(top, 10);
    EXPECT_GE(bottom, 14);
}

TEST_F(GraphicsLinesTest, ABezierWithAWidePenDrawsAsTheStrokeOfThatWidth)
{
    graphics.SetPenWidth(3);
    graphics.DrawBezier(kCurve[0], kCurve[1], kCurve[2], kCurve[3]);
    const std::vector<uint8_t> drawn = test::PackedBgra(image);
    Clear();
    graphics.StrokeBezier(kCurve[0], kCurve[1], kCurve[2], kCurve[3], 3.0f, 3.0f, -1.0f, 2.0f);
    EXPECT_EQ(test::PackedBgra(image), drawn);
    // Two empty pictures would also compare equal, so the count shows that something was drawn.
    EXPECT_GT(Count(), 30);
}

TEST_F(GraphicsLinesTest, AnAliasedStrokeNarrowerThanTwoIsDrawnTwoWide)
{
    graphics.StrokeBezier(kCurve[0], kCurve[1], kCurve[2], kCurve[3], 1.0f, 1.0f, -1.0f, 2.0f);
    const std::vector<uint8_t> narrow = test::PackedBgra(image);
    Clear();
    graphics.StrokeBezier(kCurve[0], kCurve[1], kCurve[2], kCurve[3], 2.0f, 2.0f, -1.0f, 2.0f);
    EXPECT_EQ(test::PackedBgra(image), narrow);
    EXPECT_GT(Count(), 0);
}

TEST_F(GraphicsLinesTest, StrokesWidenTheDrawnBoundsByHalfTheirWidth)
{
    graphics.fTrackBounds = true;
    graphics.ResetDrawnBounds();
    graphics.StrokeBezier(QV_Vector2(4, 4), QV_Vector2(8, 4), QV_Vector2(12, 4), QV_Vector2(16, 4), 2.0f, 6.0f,
                          -1.0f, 2.0f);
    // Half of the larger width counts even at the narrow end: 4 - 3 = 1 here, and 4 + 3 = 7 below
    // the curve.
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.minX, 1.0f);
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.maxY, 7.0f);
}

TEST_F(GraphicsLinesTest, AStrokePartlyBehindTheEyeIsOutlinedUpToThePlane)
{
    LookAlongX();
    graphics.StrokeBezier(QV_Vector2(1, 6), QV_Vector2(6, 6), QV_Vector2(12, 6), QV_Vector2(16, 6), 6.0f, 6.0f,
                          -1.0f, 2.0f);
    // Column 3 shows world x of about 2.3, where w is 0.77 and row 6 lands near 7.8. Rows 6 and 7
    // are within the half width, row 12 is not.
    EXPECT_TRUE(Painted(3, 6));
    EXPECT_TRUE(Painted(3, 7));
    EXPECT_FALSE(Painted(3, 12));
}

TEST_F(GraphicsLinesTest, ADotHasItsPixelDiameterWhateverTheZoom)
{
    graphics.Scale(4, 4);
    graphics.FillDot(10, 3, 3);
    EXPECT_TRUE(Painted(12, 12));
    EXPECT_TRUE(Painted(8, 12));
    EXPECT_TRUE(Painted(12, 16));
    EXPECT_FALSE(Painted(6, 12));
    EXPECT_FALSE(Painted(12, 18));
    // A disc of diameter 10 covers about 25 * pi = 78.5 pixels; scaled by 4 it would fill the
    // image.
    EXPECT_NEAR(Count(), 78, 12);
}

TEST_F(GraphicsLinesTest, ADotOnABezierSitsOnTheCurvesPointAtT)
{
    // The point at 0.5 is (2 + 3 * 8 + 3 * 14 + 20) / 8 = 11, so a radius of 3 stops well short of
    // columns 6 and 16.
    graphics.FillDotOnBezier(QV_Vector2(2, 2), QV_Vector2(8, 2), QV_Vector2(14, 2), QV_Vector2(20, 2), 0.5f, 6);
    EXPECT_TRUE(Painted(11, 2));
    EXPECT_FALSE(Painted(6, 2));
    EXPECT_FALSE(Painted(16, 2));
}

TEST_F(GraphicsLinesTest, ADotBehindTheEyeIsNotDrawn)
{
    LookAlongX();
    graphics.FillDot(6, 15, 8);
    EXPECT_EQ(Count(), 0);
}

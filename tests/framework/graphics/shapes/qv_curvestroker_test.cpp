/*
 * Checks how a cubic curve becomes pixels or a closed outline. A test adjusts the shared paint
 * state, then calls one of two helpers, which build a line drawer and a stroker over that state
 * and run a thin or tapered stroke. Thin curves land in the test image; outlines go to a sink that
 * either records the edges for inspection or fills them so that painted rows can be counted.
 * Changes to the state must come before the helper call.
 */
#include "framework/graphics/shapes/qv_curvestroker.h"

#include <gtest/gtest.h>

#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/shapes/qv_linedrawer.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

class CurveStrokerTest : public test::ImageTest {
protected:
    CurveStrokerTest() : image(40, 20), state(test::PaintStateFor(image, ColorOf(255, 255, 255, 255))) {}

    void Stroke(QV_ShapeSink& shapes, const QV_Vector2 p[4], float w0, float w1, float t0, float t1)
    {
        QV_LineDrawer lines(state, pen, &shapes);
        QV_CurveStroker(state, lines, shapes).StrokeTaperedBezier(p, w0, w1, t0, t1);
    }

    void DrawThin(QV_ShapeSink& shapes, const QV_Vector2 p[4])
    {
        QV_LineDrawer lines(state, pen, &shapes);
        QV_CurveStroker(state, lines, shapes).DrawPixelBezier(p);
    }

    // The painted rows of one column.
    int ColumnHeight(int x) const
    {
        int height = 0;
        for (int y = 0; y < image.Height(); ++y)
            height += image.Get(x, y).a != 0 ? 1 : 0;
        return height;
    }

    TestImage image;
    // Built from image in the constructor, so image must stay declared above it.
    QV_PaintState state;
    QV_Point pen;
};

const QV_Vector2 kLevel[4] = {QV_Vector2(2, 10), QV_Vector2(14, 10), QV_Vector2(26, 10), QV_Vector2(38, 10)};

} // namespace

TEST_F(CurveStrokerTest, AThinStraightCurveSetsTheSamePixelsAsTheLine)
{
    test::RecordingSink shapes;
    DrawThin(shapes, kLevel);
    for (int x = 0; x < image.Width(); ++x)
        EXPECT_EQ(image.Get(x, 10).a, x >= 2 && x <= 38 ? 255 : 0) << x;
    EXPECT_EQ(test::CountPainted(image), 37);
    EXPECT_TRUE(shapes.shapes.empty());
}

TEST_F(CurveStrokerTest, AThinCurveWhoseBoxMissesTheClipDrawsNothing)
{
    test::RecordingSink shapes;
    state.clip = QV_Rect(0, 0, 39, 5);
    DrawThin(shapes, kLevel);
    EXPECT_EQ(test::CountPainted(image), 0);
}

TEST_F(CurveStrokerTest, AWidePenStrokesTheCurveAsAnOutlineInPixels)
{
    test::RecordingSink shapes;
    state.penWidth = 3;
    DrawThin(shapes, kLevel);
    ASSERT_EQ(shapes.shapes.size(), 1u);
    EXPECT_TRUE(test::ClosedChain(shapes.shapes[0]));
    // Width 3 less the aliased pixel: the sides lie one pixel either side of the curve.
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].y0, 9.0f);
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].y1, 11.0f);
}

TEST_F(CurveStrokerTest, AWholeTaperedStrokeIsStartCapLeftSideEndCapRightSide)
{
    test::RecordingSink shapes;
    Stroke(shapes, kLevel, 5.0f, 5.0f, 0.0f, 1.0f);
    ASSERT_EQ(shapes.shapes.size(), 1u);
    const std::vector<test::Edge>& edges = shapes.shapes[0];
    const int pieces = BezierSegmentCount(kLevel, state.bezierTolerance, state.maxCurveSegments);
    // Each side gives one edge per piece, plus two caps. The start cap is edge 0, the left side
    // takes 1 to pieces, and the end cap follows at pieces + 1.
    ASSERT_EQ(edges.size(), static_cast<size_t>(2 * pieces + 2));
    EXPECT_TRUE(test::ClosedChain(edges));
    // The start cap crosses the curve at its first point, the end cap at its last.
    EXPECT_FLOAT_EQ(edges[0].x0, 2.0f);
    EXPECT_FLOAT_EQ(edges[0].x1, 2.0f);
    EXPECT_FLOAT_EQ(edges[pieces + 1].x0, 38.0f);
    EXPECT_FLOAT_EQ(edges[pieces + 1].x1, 38.0f);
    EXPECT_FLOAT_EQ(edges[0].y1 - edges[0].y0, 4.0f);
}

TEST_F(CurveStrokerTest, APartialStrokeIsClosedAndCoversOnlyItsRange)
{
    test::RecordingSink recorded;
    Stroke(recorded, kLevel, 4.0f, 4.0f, 0.25f, 0.75f);
    ASSERT_EQ(recorded.shapes.size(), 1u);
    EXPECT_TRUE(test::ClosedChain(recorded.shapes[0]));

    test::FillingSink filled(state);
    Stroke(filled, kLevel, 4.0f, 4.0f, 0.25f, 0.75f);
    // Width 4 less one is 3, so the outline runs from y = 8.5 to 11.5 and takes rows 9 to 11.
    // Columns 5 and 35 lie outside the stroked stretch.
    EXPECT_EQ(ColumnHeight(20), 3);
    EXPECT_EQ(ColumnHeight(5), 0);
    EXPECT_EQ(ColumnHeight(35), 0);
}

TEST_F(CurveStrokerTest, TheWidthRunsFromTheStartWidthToTheEndWidth)
{
    test::FillingSink filled(state);
    // The range reaches past both ends, yet the widths belong to t = 0 and t = 1. At column 36, t
    // is about 0.94 and the width about 10.6; less one, that covers the ten rows 5 to 14.
    Stroke(filled, kLevel, 3.0f, 11.0f, -1.0f, 2.0f);
    EXPECT_LT(ColumnHeight(4), ColumnHeight(20));
    EXPECT_LT(ColumnHeight(20), ColumnHeight(36));
    EXPECT_EQ(ColumnHeight(36), 10);
}

TEST_F(CurveStrokerTest, AnAntialiasedStrokeStartsALittleBeforeTheCurve)
{
    test::RecordingSink shapes;
    state.antialiasedShapes = true;
    Stroke(shapes, kLevel, 4.0f, 4.0f, -1.0f, 2.0f);
    ASSERT_FALSE(shapes.shapes.empty());
    // The cap moves back 0.7 from the first point at x = 2.
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].x0, 1.3f);
    // Anti-aliased filling keeps the full width.
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].y1 - shapes.shapes[0][0].y0, 4.0f);
}

TEST_F(CurveStrokerTest, AStrokeWhollyOutsideTheImageHandsOverNothing)
{
    test::RecordingSink shapes;
    const QV_Vector2 away[4] = {QV_Vector2(60, 2), QV_Vector2(70, 2), QV_Vector2(80, 2), QV_Vector2(90, 2)};
    Stroke(shapes, away, 4.0f, 4.0f, -1.0f, 2.0f);
    EXPECT_TRUE(shapes.shapes.empty());
}

TEST_F(CurveStrokerTest, AFirstHandleOfNoLengthStillPutsTheCapAcrossTheStroke)
{
    test::RecordingSink shapes;
    // With the first two points equal, the derivative at t = 0 is zero and gives the cap no
    // direction. The level run to the third point must still yield an upright cap.
    const QV_Vector2 peaked[4] = {QV_Vector2(2, 10), QV_Vector2(2, 10), QV_Vector2(26, 10), QV_Vector2(38, 10)};
    Stroke(shapes, peaked, 5.0f, 5.0f, -1.0f, 2.0f);
    ASSERT_FALSE(shapes.shapes.empty());
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].x0, 2.0f);
    EXPECT_FLOAT_EQ(shapes.shapes[0][0].x1, 2.0f);
}

// Curve segments with a profile: profiled points, the on-screen estimate, flattening, pen
// lines, variable-width outlines and segment edges of anti-aliased and plain shapes.
#include "lib_kavo/draw/xgraphics.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;
using test::MakeCurve;

namespace {

class XGraphicsCurvesTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    // Pixel view: world units are pixels.
    void Target(int32_t width, int32_t height)
    {
        image.reset(new FilledImage(width, height, 32));
        ASSERT_EQ(graphics.SetTarget(&image->buffer), 0);
        graphics.SetColor(ColorOf(255, 255, 255));
        graphics.BeginDraw();
    }

    K_Curve* Polyline(std::initializer_list<QV_Vector2> positions, bool closed = false)
    {
        return MakeCurve(mesh, positions, closed, K_Curve::PEAKED);
    }

    bool Painted(int32_t x, int32_t y) const { return image->Raw(x, y) != 0; }
    uint32_t Alpha(int32_t x, int32_t y) const { return image->Raw(x, y) >> 24; }
    int32_t PaintedInColumn(int32_t x) const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < image->buffer.height; ++y)
            count += Painted(x, y);
        return count;
    }

    std::unique_ptr<FilledImage> image;
    XGraphics graphics;
    K_Mesh mesh;
};

void ExpectPoint(const QV_Vector2& point, float x, float y, float tolerance = 1e-3f)
{
    EXPECT_NEAR(point.x, x, tolerance);
    EXPECT_NEAR(point.y, y, tolerance);
}

} // namespace

TEST_F(XGraphicsCurvesTest, AProfiledPointAddsTheProfilesDeviationScaledToTheRepeatAndTurnedWithThePath)
{
    K_Curve* path = Polyline({QV_Vector2(0, 0), QV_Vector2(10, 0)});
    K_Curve* upwards = Polyline({QV_Vector2(0, 0), QV_Vector2(0, 10)});
    // A tent two units wide and one high: its apex lies at half its length.
    K_Curve* tent = Polyline({QV_Vector2(0, 0), QV_Vector2(1, 1), QV_Vector2(2, 0)});
    K_Curve* flat = Polyline({QV_Vector2(0, 0), QV_Vector2(2, 0)});
    // One repeat spans the path: the scale is 10 / 1 / 2.
    ExpectPoint(XGraphics::ProfiledPoint(path, tent, 1, 0.5f), 5, 5);
    // Elsewhere the deviation from the chord point at the same fraction counts.
    const QV_Vector2 onTent = tent->GetPercentLocation(0.25f, true);
    ExpectPoint(XGraphics::ProfiledPoint(path, tent, 1, 0.25f), 2.5f + (onTent.x - 0.5f) * 5, onTent.y * 5);
    // Two repeats: each spans half the path at half the scale.
    ExpectPoint(XGraphics::ProfiledPoint(path, tent, 2, 0.25f), 2.5f, 2.5f);
    ExpectPoint(XGraphics::ProfiledPoint(path, tent, 2, 0.5f), 5, 0);
    // The offset turns with the path's direction.
    ExpectPoint(XGraphics::ProfiledPoint(upwards, tent, 1, 0.5f), -5, 5);
    // A flat profile, or none, gives the path itself.
    ExpectPoint(XGraphics::ProfiledPoint(path, flat, 3, 0.3f), 3, 0);
    ExpectPoint(XGraphics::ProfiledPoint(path, nullptr, 1, 0.3f), 3, 0);
    // A profile without width adds nothing rather than dividing by nothing.
    K_Curve* upright = Polyline({QV_Vector2(0, 0), QV_Vector2(0, 1)});
    ExpectPoint(XGraphics::ProfiledPoint(path, upright, 1, 0.3f), 3, 0);
}

TEST_F(XGraphicsCurvesTest, TheEstimateProjectsTheSegmentsLengthAsADiagonalThroughTheMatrix)
{
    Target(40, 40);
    graphics.Scale(2.0f, 2.0f);
    K_Curve* path = Polyline({QV_Vector2(0, 0), QV_Vector2(10, 0)});
    K_Curve* flat = Polyline({QV_Vector2(0, 0), QV_Vector2(2, 0)});
    // 10 units: (-7.07, -7.07) and (7.07, 7.07) land on pixels -14 and 14.
    EXPECT_NEAR(graphics.EstimateSegmentPixels(flat, path, 1, 0.0f, 1.0f), 28.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(graphics.EstimateSegmentPixels(nullptr, path, 1, 0.0f, 1.0f), 28.0f * std::sqrt(2.0f), 1e-3f);
    // Half the path: 5 units, pixels -7 and 7.
    EXPECT_NEAR(graphics.EstimateSegmentPixels(flat, path, 3, 0.25f, 0.75f), 14.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(XGraphicsCurvesTest, FlatteningCountsAreEvenAndBoundedAndFollowTheFlatteningLength)
{
    struct Case {
        float pixels;
        bool antialiased;
        float tolerance;
        int32_t pieces;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {3, false, 5, 2},      {25, false, 5, 6},     {25, false, 2, 12},    {0, false, 5, 2},
        {-40, false, 5, 2},    {14.9f, false, 5, 2},  {15, false, 5, 4},     {1000, false, 5, 200},
        {1279, false, 5, 256}, {1e30f, false, 5, 256}, {5000, true, 5, 1000}, {20000, true, 5, 2048},
        {nan, false, 5, 2},    {10, false, 0, 256},
    };
    Target(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, length " << c.tolerance
                                        << (c.antialiased ? ", anti-aliased" : ""));
        graphics.SetAntialiasedShapes(c.antialiased);
        graphics.fBezierTolerance = c.tolerance;
        EXPECT_EQ(graphics.FlatteningCount(c.pixels), c.pieces);
    }
}

TEST_F(XGraphicsCurvesTest, APenLineJoinsTheSamplesFromTheStartToExactlyTheEnd)
{
    Target(40, 40);
    K_Curve* path = Polyline({QV_Vector2(2, 5), QV_Vector2(30, 5)});
    graphics.DrawProfiledCurve(path, nullptr, 1, 0.0f, 1.0f);
    for (int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(Painted(x, 5), x >= 2 && x <= 30) << x;
    EXPECT_EQ(image->CountOthers(), 29);

    // A tent profile lifts the middle of the line by the scale, 28 / 2.
    Target(40, 40);
    K_Curve* tent = Polyline({QV_Vector2(0, 0), QV_Vector2(1, 1), QV_Vector2(2, 0)});
    graphics.DrawProfiledCurve(path, tent, 1, 0.0f, 1.0f);
    EXPECT_TRUE(Painted(16, 19));
    EXPECT_FALSE(Painted(16, 5));

    Target(40, 40);
    graphics.DrawProfiledCurve(path, nullptr, 1, 0.5f, 0.5000005f);
    graphics.DrawProfiledCurve(nullptr, nullptr, 1, 0.0f, 1.0f);
    EXPECT_EQ(image->CountOthers(), 0);
}

TEST_F(XGraphicsCurvesTest, EdgeNoiseDisplacesTheSamples)
{
    Target(40, 40);
    K_Curve* path = Polyline({QV_Vector2(2, 20), QV_Vector2(38, 20)});
    graphics.SetEdgeNoise(4, 8, 3);
    graphics.DrawProfiledCurve(path, nullptr, 1, 0.0f, 1.0f);
    int32_t offTheLine = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x)
            offTheLine += y != 20 && Painted(x, y);
    }
    EXPECT_GT(offTheLine, 5);
}

TEST_F(XGraphicsCurvesTest, AStrokedSegmentRunsItsWidthBySmoothstepInsideTheRange)
{
    // Off whole pixels, so that no edge of the outline lies on a pixel boundary.
    K_Curve* path = Polyline({QV_Vector2(5.3f, 15.2f), QV_Vector2(35.3f, 15.2f)});
    // Equal widths: 8 rows wherever the stroke is, up to its last column.
    Target(40, 30);
    graphics.StrokeCurveSegment(path, nullptr, 1, 0.0f, 1.0f, 8.0f, 8.0f, 0.0f, 1.0f);
    for (int32_t x : {6, 8, 20, 32, 34})
        EXPECT_EQ(PaintedInColumn(x), 8) << "column " << x;
    EXPECT_EQ(PaintedInColumn(3), 0);
    EXPECT_EQ(PaintedInColumn(37), 0);

    // From 0 to 24 the middle is 12 wide.
    Target(40, 30);
    graphics.StrokeCurveSegment(path, nullptr, 1, 0.0f, 1.0f, 0.0f, 24.0f, 0.0f, 1.0f);
    EXPECT_EQ(PaintedInColumn(20), 12);
    EXPECT_LT(PaintedInColumn(8), PaintedInColumn(20));
    EXPECT_GT(PaintedInColumn(33), PaintedInColumn(20));
    std::vector<int32_t> whole;
    for (int32_t x = 0; x < 40; ++x)
        whole.push_back(PaintedInColumn(x));

    // The range keeps the second half only, at the widths the whole segment has there.
    Target(40, 30);
    graphics.StrokeCurveSegment(path, nullptr, 1, 0.0f, 1.0f, 0.0f, 24.0f, 0.5f, 2.0f);
    EXPECT_EQ(PaintedInColumn(19), 0);
    for (int32_t x = 22; x < 35; ++x)
        EXPECT_NEAR(PaintedInColumn(x), whole[x], 1) << "column " << x;

    // Nothing when the range leaves less than a millionth.
    Target(40, 30);
    graphics.StrokeCurveSegment(path, nullptr, 1, 0.0f, 1.0f, 8.0f, 8.0f, 1.0f, 2.0f);
    EXPECT_EQ(image->CountOthers(), 0);
}

TEST_F(XGraphicsCurvesTest, AntialiasedStrokesOverlapAtTheirStartAndFillTheirFoldsByTheNonZeroRule)
{
    K_Curve* path = Polyline({QV_Vector2(5, 15), QV_Vector2(35, 15)});
    Target(40, 30);
    graphics.SetAntialiasedShapes(true);
    graphics.StrokeCurveSegment(path, nullptr, 1, 0.0f, 1.0f, 8.0f, 8.0f, 0.0f, 1.0f);
    // The start is pushed back by one sample, so the next segment's start is covered.
    EXPECT_GT(Alpha(4, 15), 0u);
    EXPECT_EQ(Alpha(20, 15), 255u);
    EXPECT_TRUE(graphics.fAntialiasedShapes);
    EXPECT_FALSE(graphics.fNonZeroWinding);

    // Switching anti-aliased filling on again starts from the even-odd rule.
    graphics.SetNonZeroWinding(true);
    graphics.SetAntialiasedShapes(true);
    EXPECT_FALSE(graphics.fNonZeroWinding);

    // A hairpin: the two arms overlap, and the overlap stays filled.
    K_Curve* hairpin = Polyline({QV_Vector2(5, 14), QV_Vector2(35, 15), QV_Vector2(5, 16)});
    Target(40, 30);
    graphics.SetAntialiasedShapes(true);
    graphics.StrokeCurveSegment(hairpin, nullptr, 1, 0.0f, 1.0f, 8.0f, 8.0f, 0.0f, 1.0f);
    EXPECT_EQ(Alpha(20, 15), 255u);
}

TEST_F(XGraphicsCurvesTest, SegmentEdgesAreRecordedWhileAnAntialiasedShapeCollectsThem)
{
    Target(30, 30);
    K_Curve* path = Polyline({QV_Vector2(2, 2), QV_Vector2(22, 2)});
    K_Curve* tent = Polyline({QV_Vector2(0, 0), QV_Vector2(1, 1), QV_Vector2(2, 0)});
    graphics.SetAntialiasedShapes(true);
    graphics.BeginShape();
    graphics.AddCurveSegmentEdges(path, tent, 2, 0.2f, 0.7f);
    graphics.AddCurveSegmentEdges(path, tent, 2, 0.5f, 0.5000001f);
    ASSERT_EQ(graphics.fCurveCount, 1);
    const QV_Graphics::ShapeEdgeRecord& record = graphics.fCurves[0];
    EXPECT_EQ(record.kind, QV_Graphics::SHAPE_EDGE_CURVE_SEGMENT);
    // The path's own points, without the profile's offset.
    ExpectPoint(record.points[0], 6, 2);
    ExpectPoint(record.points[1], 6, 2);
    ExpectPoint(record.points[2], 16, 2);
    ExpectPoint(record.points[3], 16, 2);
    EXPECT_EQ(record.curve, path);
    EXPECT_EQ(record.profile, tent);
    EXPECT_EQ(record.repeat, 2);
    EXPECT_EQ(record.startPercent, 0.2f);
    EXPECT_EQ(record.endPercent, 0.7f);
    graphics.EndShape();
}

TEST_F(XGraphicsCurvesTest, TwoSegmentsDrawnHeadToHeadCloseTheOutlineWithOrWithoutAntialiasing)
{
    // A closed square: one segment runs round the top and right side to the far corner, the
    // other round the left side and bottom, backwards, to the same corner.
    K_Curve* square = Polyline({QV_Vector2(5, 5), QV_Vector2(25, 5), QV_Vector2(25, 25), QV_Vector2(5, 25)}, true);
    for (bool antialiased : {true, false}) {
        SCOPED_TRACE(antialiased ? "anti-aliased" : "plain");
        Target(30, 30);
        graphics.SetAntialiasedShapes(antialiased);
        graphics.BeginShape();
        graphics.AddCurveSegmentEdges(square, nullptr, 1, 0.0f, 0.5f);
        graphics.AddCurveSegmentEdges(square, nullptr, 1, 1.0f, 0.5f);
        EXPECT_TRUE(graphics.EndShape());
        EXPECT_EQ(Alpha(15, 15), 255u);
        EXPECT_EQ(Alpha(6, 24), 255u);
        EXPECT_EQ(Alpha(3, 3), 0u);
        EXPECT_EQ(Alpha(27, 15), 0u);
        if (antialiased) {
            // The second record was turned round to follow the first.
            EXPECT_EQ(graphics.fCurves[1].startPercent, 0.5f);
            EXPECT_EQ(graphics.fCurves[1].endPercent, 1.0f);
        }
    }
}

TEST_F(XGraphicsCurvesTest, OnAClosedPathPercentsPastTheEndGoRoundAgain)
{
    K_Curve* square = Polyline({QV_Vector2(0, 0), QV_Vector2(10, 0), QV_Vector2(10, 10), QV_Vector2(0, 10)}, true);
    K_Curve* open = Polyline({QV_Vector2(0, 0), QV_Vector2(10, 0), QV_Vector2(10, 10), QV_Vector2(0, 10)});
    // Corners of a curve bow out by a hair.
    ExpectPoint(XGraphics::ProfiledPoint(square, nullptr, 1, 1.125f), 5, 0, 0.01f);
    ExpectPoint(XGraphics::ProfiledPoint(open, nullptr, 1, 1.125f), 0, 10);
}

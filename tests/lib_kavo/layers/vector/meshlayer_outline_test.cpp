// A shape's outline runs: chained end to start, reversed where needed, and in the curve's own
// order for a shape that is one closed curve.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool Near(const QV_Vector2& a, float x, float y)
{
    return std::fabs(a.x - x) < 1e-5f && std::fabs(a.y - y) < 1e-5f;
}

} // namespace

TEST(MeshLayerOutline, AShapeIsClosedOnlyWhenEveryContourIs)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.fMesh;
    K_Curve* square = test::Square(mesh, 0.0f, 0.0f, 1.0f);
    K_Shape* closed = test::ShapeOver(mesh, square, true);
    EXPECT_TRUE(layer.IsOutlineClosed(closed));

    K_Curve* line = test::MakeCurve(mesh, {{3, 0}, {4, 0}}, false, K_Curve::PEAKED);
    K_Shape* both = test::ShapeOver(mesh, square, true);
    both->AppendEdge(mesh.GetCurveID(line), 0, 0);
    EXPECT_FALSE(layer.IsOutlineClosed(both)) << "a second, open contour";

    K_Shape empty;
    EXPECT_TRUE(layer.IsOutlineClosed(&empty)) << "no runs";
}

TEST(MeshLayerOutline, RunsChainEndToStartAndTurnRoundWhereTheyMeetBackwards)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.fMesh;
    // Two open curves from (0, 0) to (1, 1), one along the bottom and one along the left.
    K_Curve* bottom = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, false, K_Curve::PEAKED);
    K_Curve* left = test::MakeCurve(mesh, {{0, 0}, {0, 1}, {1, 1}}, false, K_Curve::PEAKED);
    K_Shape* shape = test::ShapeOver(mesh, bottom, true);
    shape->AppendEdge(mesh.GetCurveID(left), 0, 0);
    shape->AppendEdge(mesh.GetCurveID(left), 1, 0);

    std::vector<MeshOutlineRun> runs;
    layer.CollectShapeOutline(runs, shape, false);
    ASSERT_EQ(runs.size(), 4u);
    // Visited from the last edge: left 1, then the bottom run that ends where it ends, turned
    // round, and so on round the square.
    EXPECT_EQ(runs[0].curve, left);
    EXPECT_EQ(runs[0].segment, 1);
    EXPECT_FALSE(runs[0].reversed);
    EXPECT_EQ(runs[1].curve, bottom);
    EXPECT_EQ(runs[1].segment, 1);
    EXPECT_TRUE(runs[1].reversed);
    EXPECT_TRUE(Near(runs[1].p0, 1, 1) && Near(runs[1].p3, 1, 0));
    EXPECT_EQ(runs[2].segment, 0);
    EXPECT_TRUE(runs[2].reversed);
    EXPECT_EQ(runs[3].curve, left);
    EXPECT_EQ(runs[3].segment, 0);
    EXPECT_FALSE(runs[3].reversed);
    EXPECT_TRUE(runs[0].startsContour);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_FALSE(runs[i].startsContour) << i;
    EXPECT_TRUE(layer.IsOutlineClosed(shape));

    // Without fill, the runs of an open curve go in segment order.
    K_Shape* stroke = test::ShapeOver(mesh, bottom, false, {0, 1});
    runs.clear();
    layer.CollectShapeOutline(runs, stroke, false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].segment, 0);
    EXPECT_EQ(runs[1].segment, 1);
    EXPECT_FALSE(layer.IsOutlineClosed(stroke));
}

TEST(MeshLayerOutline, AShapeThatIsOneClosedCurveKeepsTheCurvesOrder)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.fMesh;
    K_Curve* square = test::Square(mesh, 0.0f, 0.0f, 1.0f);
    K_Shape* shape = test::ShapeOver(mesh, square, true, {2, 0, 3, 1});
    std::vector<MeshOutlineRun> runs;
    layer.CollectShapeOutline(runs, shape, false);
    ASSERT_EQ(runs.size(), 4u);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].segment, i);
        EXPECT_TRUE(Near(runs[i].p0, corners[i][0], corners[i][1])) << i;
        EXPECT_EQ(runs[i].startsContour, i == 0);
        EXPECT_FALSE(runs[i].reversed);
    }
}

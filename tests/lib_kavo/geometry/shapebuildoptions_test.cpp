// The shape builder: moves, lines, Bezier runs, closing, and shapes over the curves it made.
#include "lib_kavo/geometry/shapebuildoptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// The points come back in the mesh's own index order, so a comparison against this list checks the
// order in which the builder added them as well as where they lie.
std::vector<QV_Vector2> Positions(const K_Mesh& mesh)
{
    std::vector<QV_Vector2> positions;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        positions.push_back(mesh.GetPoint(i)->fPos);
    return positions;
}

// A difference in count ends this helper before the loop, which would otherwise index past the
// shorter list. The fatal failure returns only from here, so the calling check goes on. The
// tolerance leaves room for float rounding in values such as 7/3.
void ExpectPositions(const K_Mesh& mesh, const std::vector<QV_Vector2>& expected)
{
    const std::vector<QV_Vector2> got = Positions(mesh);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << "point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << "point " << i;
    }
}

// The position counts along the curve and is not a point index of the mesh. The value is read at
// frame 0.
float CurvatureOf(const K_Mesh& mesh, int32_t curve, int32_t position)
{
    return mesh.GetCurve(curve)->GetCurvature(position, 0);
}

// One table row: build draws into options made with the scale, then check looks at the mesh and at
// the state the options were left in. Return values of the builder calls can only be tested inside
// build, which is why some build steps hold expectations of their own.
struct BuilderCase {
    const char* name;
    float scale;
    std::function<void(ShapeBuildOptions&)> build;
    std::function<void(const K_Mesh&, const ShapeBuildOptions&)> check;
};

// The quadratic case passes this array from its second entry, so its three points read as two
// controls and an on-curve end.
const uint8_t kQuadTags[4] = {0, 0, 0, BUILD_TAG_ON_CURVE};
// Two controls and an on-curve end. The pair case passes the same array with a count of two, so
// its run has no on-curve tag at all.
const uint8_t kCubicTags[3] = {BUILD_TAG_CUBIC, BUILD_TAG_CUBIC, BUILD_TAG_ON_CURVE};

const BuilderCase kCases[] = {
    {"a move right after a move replaces the lone point", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 1, 1);
         // The point at (1, 1) has no line yet, so this move takes its place: the finished mesh
         // has one curve, and it starts at (5, 6).
         BuildMoveTo(&o, 5, 6);
         BuildLineTo(&o, false, -1, 9, 6);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         EXPECT_EQ(mesh.GetNumCurves(), 1);
         ExpectPositions(mesh, {{5, 6}, {9, 6}});
     }},
    {"two moves alone leave no curve", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 1, 1);
         BuildMoveTo(&o, 5, 6);
         // With only a lone point there is no curve to close, and the result is -1 where a closed
         // curve would give its index. The point has to go too, or the mesh would keep one that no
         // curve uses.
         EXPECT_EQ(BuildClosePath(&o, -1), -1);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         EXPECT_EQ(mesh.GetNumCurves(), 0);
         EXPECT_EQ(mesh.GetNumPoints(), 0);
     }},
    {"an equal line point adds nothing", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, false, -1, 10, 0);
         BuildLineTo(&o, false, -1, 10, 0);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) { ExpectPositions(mesh, {{0, 0}, {10, 0}}); }},
    {"a contour on one place closes to nothing", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 5, 5);
         BuildLineTo(&o, false, -1, 5, 5);
         BuildLineTo(&o, false, -1, 5, 5);
         EXPECT_EQ(BuildClosePath(&o, -1), -1);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         EXPECT_EQ(mesh.GetNumCurves(), 0);
         EXPECT_EQ(mesh.GetNumPoints(), 0);
     }},
    {"a rectangle drawn back to its start has four corners on one closed curve", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, false, -1, 10, 0);
         BuildLineTo(&o, false, -1, 10, 10);
         BuildLineTo(&o, false, -1, 0, 10);
         // This line lands on the start, yet the closed curve must count four points and not five:
         // the end is joined to the first point instead of standing beside it.
         BuildLineTo(&o, false, -1, 0, 0);
         EXPECT_EQ(BuildClosePath(&o, -1), 0);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         ASSERT_EQ(mesh.GetNumCurves(), 1);
         const K_Curve* curve = mesh.GetCurve(0);
         EXPECT_TRUE(curve->fClosed);
         ASSERT_EQ(curve->GetNumPoints(), 4);
         // Position 0 is included because the turn at the start exists only once the last side
         // meets the first.
         for (int32_t i = 0; i < 4; ++i)
             EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, i), K_Curve::PEAKED) << "corner " << i;
     }},
    {"a smooth line marks no corner", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, true, -1, 10, 0);
         BuildLineTo(&o, true, -1, 10, 10);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         // Position 1 is the right angle at (10, 0). The rectangle above takes the same turn with
         // the flag false and gets a peaked corner there, so the flag alone makes the difference.
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 1), K_Curve::SMOOTH);
     }},
    {"scale and offset map the points", 2.0f,
     [](ShapeBuildOptions& o) {
         o.fOffset = QV_Vector2(1, -1);
         BuildMoveTo(&o, 1, 2);
         BuildLineTo(&o, false, -1, 3, 2);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions& o) {
         // The scale is applied before the offset: x is 1 * 2 + 1 = 3 and y is 2 * 2 - 1 = 3. The
         // other order would give 4 for x.
         ExpectPositions(mesh, {{3, 3}, {7, 3}});
         EXPECT_FLOAT_EQ(o.fLastPoint.x, 3) << "the last point stays in source units";
     }},
    {"a tiny scale becomes 1/4096", 1e-7f, [](ShapeBuildOptions&) {},
     [](const K_Mesh&, const ShapeBuildOptions& o) { EXPECT_EQ(o.fScale, 1.0f / 4096.0f); }},
    {"a negative corner cosine means 0.999", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, false, -1, 100, 0);
         // About 3.4 degrees: a corner at 0.999, none at 0.99.
         BuildLineTo(&o, false, -1, 200, 6);
         // A line's cosine judges the point the line leaves from, so 0.99 applies to (200, 6) and
         // the -1 of the line before it to (100, 0). Both turns have a cosine of about 0.998,
         // which is below 0.999 but above 0.99.
         BuildLineTo(&o, false, 0.99f, 300, 18);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 1), K_Curve::PEAKED);
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 2), K_Curve::SMOOTH);
     }},
    {"a quadratic run adds the middles of its quadratics before its end", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         BuildMoveTo(&o, 0, 0);
         const QV_Vector2 run[3] = {{4, 8}, {12, 8}, {16, 0}};
         // Each control is weighted with its direct neighbours in the run, giving (5, 6) and (11,
         // 6). Splitting the run at the midpoint (8, 8) between the controls would put the first
         // sample at (4, 6) instead.
         BuildCurveTo(&o, run, 3, kQuadTags + 1, 1);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         // (A + 2P + Q) / 4 and (P + 2Q + E) / 4.
         ExpectPositions(mesh, {{0, 0}, {(0 + 8 + 12) / 4.0f, (0 + 16 + 8) / 4.0f}, {(4 + 24 + 16) / 4.0f, 6}, {16, 0}});
     }},
    {"a cubic with two samples adds the points at a third and two thirds", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         BuildMoveTo(&o, 0, 0);
         const QV_Vector2 run[3] = {{0, 9}, {9, 9}, {9, 0}};
         BuildCurveTo(&o, run, 3, kCubicTags, 2);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) {
         // (1-t)^3 P0 + 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3 P3 at 1/3 and 2/3.
         ExpectPositions(mesh, {{0, 0}, {7 / 3.0f, 6}, {20 / 3.0f, 6}, {9, 0}});
     }},
    {"limited samples cap a cubic at two", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         o.fLimitSamples = true;
         BuildMoveTo(&o, 0, 0);
         const QV_Vector2 run[3] = {{0, 9}, {9, 9}, {9, 0}};
         // Four samples are asked for, but fLimitSamples brings them down to two, so the expected
         // points are those of the case above.
         BuildCurveTo(&o, run, 3, kCubicTags, 4);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions&) { ExpectPositions(mesh, {{0, 0}, {7 / 3.0f, 6}, {20 / 3.0f, 6}, {9, 0}}); }},
    {"a cubic-tagged pair adds one middle and appends its end without a corner", 1.0f,
     [](ShapeBuildOptions& o) {
         o.fSimplify = false;
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, false, -1, 4, 0);
         // The turn at (8, 4) would be a corner if it were tested.
         const QV_Vector2 run[2] = {{8, 4}, {8, 12}};
         // The pair is drawn as one quadratic from (4, 0) with its control at (8, 4), whose middle
         // is (7, 5). The two samples asked for do not add a second point.
         BuildCurveTo(&o, run, 2, kCubicTags, 2);
         // The path turns from upward to sideways at (8, 12). Passing true keeps this line from
         // marking a corner there, so the check at position 3 sees what the run itself left.
         BuildLineTo(&o, true, -1, 20, 12);
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions& o) {
         ExpectPositions(mesh, {{0, 0}, {4, 0}, {(4 + 16 + 8) / 4.0f, (0 + 8 + 12) / 4.0f}, {8, 12}, {20, 12}});
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 1), K_Curve::PEAKED) << "the entry turns";
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 2), K_Curve::SMOOTH);
         EXPECT_FLOAT_EQ(CurvatureOf(mesh, 0, 3), K_Curve::SMOOTH);
         EXPECT_FLOAT_EQ(o.fLastPoint.y, 12);
     }},
    {"an open path ends with its curve", 1.0f,
     [](ShapeBuildOptions& o) {
         BuildMoveTo(&o, 0, 0);
         BuildLineTo(&o, false, -1, 4, 0);
         EXPECT_EQ(BuildEndPath(&o), 0);
         EXPECT_EQ(BuildEndPath(&o), -1) << "nothing is open any more";
     },
     [](const K_Mesh& mesh, const ShapeBuildOptions& o) {
         EXPECT_FALSE(mesh.GetCurve(0)->fClosed);
         EXPECT_EQ(o.fFirstCurve, 0);
     }},
};

TEST(ShapeBuilder, StrokesBecomePointsCurvesAndCorners)
{
    for (const BuilderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh mesh for each case lets the checks count curves and points from 0.
        K_Mesh mesh;
        ShapeBuildOptions options(0, &mesh, c.scale);
        c.build(options);
        c.check(mesh, options);
    }
}

TEST(ShapeBuilder, ShapeOverCurvesSkipsShortOnesWhenFilled)
{
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    options.fFrameHeight = 200;
    BuildMoveTo(&options, 0, 0);
    BuildLineTo(&options, false, -1, 10, 0);
    BuildLineTo(&options, false, -1, 10, 10);
    // The triangle becomes curve 0 with three segments. The returned index is asserted because the
    // shapes below name their curves by number.
    ASSERT_EQ(BuildClosePath(&options, -1), 0);
    BuildMoveTo(&options, 20, 0);
    BuildLineTo(&options, false, -1, 30, 0);
    // The second curve stays open, with two points and a single segment.
    ASSERT_EQ(BuildEndPath(&options), 1);

    const rgb_color fill{10, 20, 30, 255};
    const rgb_color line{40, 50, 60, 128};
    // Curves 0 and 1 are both in the range, as the last number is included. The two flags ask for
    // a fill and no outline.
    const int32_t filled = BuildShape(&options, 0, 1, true, false, fill, line, 4.0f);
    EXPECT_EQ(filled, 0);
    K_Shape* shape = mesh.GetShape(filled);
    EXPECT_EQ(shape->GetNumEdges(), 3) << "the two-point curve is left out of the fill";
    EXPECT_TRUE(shape->fHasFill);
    EXPECT_FALSE(shape->fHasOutline);
    // The line width is stored as a fraction of the frame height: 4 / 200 = 0.02.
    EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 4.0f / 200.0f);
    const rgb_color gotFill = shape->fMyStyle.fFillCol.GetValue(0).AsColorStruct();
    EXPECT_EQ(gotFill.r, 10);
    EXPECT_EQ(gotFill.a, 255);
    // The line colour is kept in the style although this shape has no outline.
    EXPECT_EQ(shape->fMyStyle.fLineCol.GetValue(0).AsColorStruct().a, 128);

    // A second shape over the same curves gets the next index. Its edges are the triangle's three
    // and the open curve's one.
    const int32_t outline = BuildShape(&options, 0, 1, false, true, fill, line, 4.0f);
    EXPECT_EQ(outline, 1);
    EXPECT_EQ(mesh.GetShape(outline)->GetNumEdges(), 4) << "an outline keeps the open curve's segment";
}

} // namespace

// SVG path data imported through the document: commands, repetitions, relative forms, curves and
// arcs, compared point by point in the mesh (y turned upward).
#include "lib_kavo/import/svgpath.h"

#include <functional>
#include <string>
#include <vector>

#include "tests/lib_kavo/import/svgimport_fixtures.h"

namespace {

using test::CurveSeen;
using test::ExpectPoints;

// The curvature values expected at a point the path runs through smoothly and at one where it
// turns sharply.
constexpr float kSmooth = 0.3f;
constexpr float kCorner = 0.001f;

struct PathCase {
    const char* what;
    std::string path;  // the attributes of one path element
    // Receives the imported curves in mesh order, one per subpath that drew something.
    std::function<void(const std::vector<CurveSeen>&)> check;
};

} // namespace

class SvgPathImport : public test::SvgImportTest {};

TEST_F(SvgPathImport, PathDataDrawsItsCommandsIntoCurves)
{
    // Cases without a fill attribute rely on SVG's default, a black fill, and so get closed
    // curves. Those with fill="none" show the path as drawn.
    const PathCase cases[] = {
        {"an open path with fill is closed for the fill, its closing segment off", "d=\"M 0 0 L 10 0 L 10 10\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 0}, {10, -10}}, "filled");
             EXPECT_TRUE(c[0].closed);
             // The third flag is the segment from (10, -10) back to (0, 0). It bounds the fill but
             // was not drawn by the path, so it stays off.
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true, false}));
         }},
        {"an open path without fill stays open", "fill=\"none\" d=\"M 0 0 L 10 0 L 10 10\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 0}, {10, -10}}, "open");
             EXPECT_FALSE(c[0].closed);
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true}));
         }},
        {"a filled path that returns to its start keeps its last edge", "d=\"M 0 0 L 10 0 L 10 10 L 0 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             EXPECT_TRUE(c[0].closed);
             // The final L 0 0 merges with the start instead of adding a fourth point, so the
             // closing segment is that drawn line and stays on.
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true, true}));
         }},
        {"each filled subpath is closed for the fill", "d=\"M 0 0 L 10 0 L 10 10 M 20 0 L 30 0 L 30 10\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 2u);
             for (const CurveSeen& curve : c) {
                 EXPECT_TRUE(curve.closed);
                 EXPECT_EQ(curve.segmentsOn, (std::vector<bool>{true, true, false}));
             }
         }},
        {"a smooth quadratic after a line reflects nothing", "fill=\"none\" d=\"M 0 0 Q 5 5 10 0 L 20 0 T 30 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             EXPECT_NEAR(c[0].points.back().x, 30, 1e-5f);
             // Index 3 is (20, 0), after the start, one sample of Q, and its end. The control
             // point of T must be (20, 0) itself; reflecting the old (5, 5) would give (35, -5)
             // and bend the curve.
             for (size_t i = 3; i < c[0].points.size(); ++i)
                 EXPECT_NEAR(c[0].points[i].y, 0, 1e-5f) << "straight after the line, point " << i;
         }},
        {"H V and Z make four corners", "d=\"M 0 0 H 10 V 10 H 0 Z\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 0}, {10, -10}, {0, -10}}, "square");
             EXPECT_TRUE(c[0].closed);
             EXPECT_EQ(c[0].curvatures, (std::vector<float>{kCorner, kCorner, kCorner, kCorner}));
             // Z draws its closing line, so the fourth flag is on, unlike an open path closed for
             // its fill.
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true, true, true}));
         }},
        {"the start is tested against 0.866 at Z", "d=\"M 0 0 L 10 0 L 10 10 L -10 -1 Z\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ASSERT_EQ(c[0].curvatures.size(), 4u);
             // The closing line runs along (10, 1) and the first line along (1, 0), a cosine of
             // about 0.995. That passes 0.866 but would fail 0.999, so the case tells the two
             // limits apart.
             EXPECT_FLOAT_EQ(c[0].curvatures[0], kSmooth) << "a turn of 6 degrees at the start";
             EXPECT_FLOAT_EQ(c[0].curvatures[3], kCorner) << "the closing line's start, tested at 0.999";
         }},
        {"repeated pairs after m are relative lines", "fill=\"none\" d=\"m 10 10 20 0 0 20\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // The pairs add up from the point before: (10, 10), then (30, 10), then (30, 30).
             ExpectPoints(c[0], {{10, -10}, {30, -10}, {30, -30}}, "relative");
         }},
        {"a move after a move leaves nothing", "fill=\"none\" d=\"M 0 0 M 10 10 L 20 10\"",
         [](const std::vector<CurveSeen>& c) {
             // The first move has no line after it and must not leave a curve of one point.
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{10, -10}, {20, -10}}, "second move");
         }},
        {"t after q reflects the control point", "fill=\"none\" d=\"M 0 0 q 10 10 20 0 t 20 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // One sample per quadratic, at its middle. For q, control (10, 10) gives (10, 5); t
             // reflects it about (20, 0) to (30, -10), which gives (30, -5). Both have y flipped
             // in the mesh.
             ExpectPoints(c[0], {{0, 0}, {10, -5}, {20, 0}, {30, 5}, {40, 0}}, "quadratics");
         }},
        {"t first reflects the current point", "fill=\"none\" d=\"M 0 0 T 20 0 L 20 10\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // With no quadratic before it, the control point is (0, 0), so the middle lies at
             // 0.25 * 20 = 5 rather than halfway at 10.
             ExpectPoints(c[0], {{0, 0}, {5, 0}, {20, 0}, {20, -10}}, "a straight quadratic");
         }},
        {"s reflects the second control point of c", "fill=\"none\" d=\"M 0 0 C 0 10 10 10 10 0 s 10 -10 10 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             const std::vector<QV_Vector2>& p = c[0].points;
             // Two ends, the joint and at least one sample in each half; with fewer points the
             // mirror test would prove little.
             ASSERT_GE(p.size(), 5u);
             // The second half mirrors the first through (10, 0).
             for (size_t i = 0; i < p.size(); ++i) {
                 // s reflects (10, 10) about (10, 0) to (10, -10), and its own control is (20,
                 // -10). The second half is thus the first turned by 180 degrees: (x, y) becomes
                 // (20 - x, -y), and the points pair off from both ends.
                 EXPECT_NEAR(p[i].x, 20 - p[p.size() - 1 - i].x, 1e-4f) << i;
                 EXPECT_NEAR(p[i].y, -p[p.size() - 1 - i].y, 1e-4f) << i;
             }
         }},
        {"a straight cubic gets one sample", "fill=\"none\" d=\"M 0 0 C 10 0 20 0 30 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // The sample sits at the middle of the parameter range, x = 15.
             ExpectPoints(c[0], {{0, 0}, {15, 0}, {30, 0}}, "straight");
         }},
        {"a cubic that turns back gets four", "fill=\"none\" d=\"M 0 0 C 10 0 10 10 0 10\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // Two ends and four samples: the direction turns by 180 degrees, from (1, 0) to (-1,
             // 0).
             EXPECT_EQ(c[0].points.size(), 6u);
             EXPECT_NEAR(c[0].points[5].y, -10, 1e-5f);
         }},
        {"a long run of numbers repeats the command", "fill=\"none\" d=\"M 0 0 L 1 0 1 1 2 1 2 2 3 2 3 3 4\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // Thirteen numbers make six pairs, so six lines follow the start; the odd 4 at the
             // end is dropped.
             ExpectPoints(c[0], {{0, 0}, {1, 0}, {1, -1}, {2, -1}, {2, -2}, {3, -2}, {3, -3}}, "stairs");
         }},
        {"after Z a new contour starts at the closed one's first point",
         "fill=\"none\" d=\"M 5 5 h 10 v 10 z l 0 -5 h -5\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 2u);
             EXPECT_TRUE(c[0].closed);
             // z returns the current point to (5, 5), so l 0 -5 reaches (5, 0) and h -5 reaches
             // (0, 0).
             ExpectPoints(c[1], {{5, -5}, {5, 0}, {0, 0}}, "after z");
             EXPECT_FALSE(c[1].closed);
         }},
        {"numbers before the first letter are ignored", "fill=\"none\" d=\"3 4 M 1 1 L 2 1\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             // The leading 3 4 adds neither a point nor an offset.
             ExpectPoints(c[0], {{1, -1}, {2, -1}}, "late start");
         }},
        {"a path that does not begin with a move starts at the origin", "fill=\"none\" d=\"L 4 0\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {4, 0}}, "implied move");
         }},
        {"compact numbers", "fill=\"none\" d=\"M0,0L10-5l.5,.5 .5.5\"",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 5}, {10.5f, 4.5f}}, "compact");
         }},
    };
    for (const PathCase& c : cases) {
        // Names the case in any failure below. A fatal check inside a lambda leaves that lambda
        // alone, so the later cases still run.
        SCOPED_TRACE(c.what);
        K_Mesh* mesh = ImportBody("<path " + c.path + "/>");
        ASSERT_NE(mesh, nullptr) << fResult;
        c.check(test::Curves(*mesh));
    }
}

TEST_F(SvgPathImport, ArcsFollowTheirEllipseAndEndExactlyAtTheirEndPoint)
{
    K_Mesh* half = ImportBody("<path fill=\"none\" d=\"M 0 0 A 5 5 0 0 1 10 0\"/>");
    ASSERT_NE(half, nullptr);
    std::vector<CurveSeen> curves = test::Curves(*half);
    ASSERT_EQ(curves.size(), 1u);
    // Copied because the case with radii too small compares against it after curves is no longer
    // about the same path.
    const std::vector<QV_Vector2> halfPoints = curves[0].points;
    // The ends are 10 apart and the radius is 5, so the arc is exactly half a circle around (5,
    // 0).
    ASSERT_EQ(halfPoints.size(), 9u) << "seven points inside";
    // Compared without tolerance: the last point has to be the end point from the path data, not a
    // rounded result of the ellipse computation.
    EXPECT_EQ(halfPoints.back().x, 10.0f);
    EXPECT_EQ(halfPoints.back().y, 0.0f);
    for (const QV_Vector2& p : halfPoints) {
        EXPECT_NEAR((p - QV_Vector2(5, 0)).Mag(), 5.0f, 1e-4f);
        EXPECT_GE(p.y, -1e-5f) << "sweep 1 runs through negative SVG y, upward in the mesh";
    }

    struct Case {
        const char* what;
        const char* path;
        std::function<void(const std::vector<CurveSeen>&)> check;
    };
    // Radii of 1 cannot span a distance of 10 and are scaled by 5, which gives the half circle
    // above. The lambdas use at(0), which throws when no curve came out instead of reading past
    // the end.
    const Case cases[] = {
        {"radius 0 draws a line", "M 0 0 A 0 5 0 0 1 10 0",
         [](const std::vector<CurveSeen>& c) { ExpectPoints(c.at(0), {{0, 0}, {10, 0}}, "line"); }},
        {"radii too small are enlarged to reach the end", "M 0 0 A 1 1 0 0 1 10 0",
         [&](const std::vector<CurveSeen>& c) { ExpectPoints(c.at(0), halfPoints, "enlarged"); }},
        {"an arc back to its start draws nothing", "M 0 0 A 5 5 0 0 1 0 0 L 10 0",
         [](const std::vector<CurveSeen>& c) { ExpectPoints(c.at(0), {{0, 0}, {10, 0}}, "nothing"); }},
        {"the arc's start is a corner when the path turns there", "M -10 0 L 0 0 A 5 5 0 0 1 10 0",
         [](const std::vector<CurveSeen>& c) {
             ASSERT_EQ(c.at(0).curvatures.size(), 10u);
             // Point 1 is shared by the line and the arc. The line arrives along x while the arc
             // leaves along y, a turn of 90 degrees. The other eight points belong to the arc and
             // stay smooth.
             EXPECT_FLOAT_EQ(c[0].curvatures[1], kCorner);
             for (size_t i = 2; i < 10; ++i)
                 EXPECT_FLOAT_EQ(c[0].curvatures[i], kSmooth) << i;
         }},
        {"and smooth when the path enters it along its tangent", "M 0 10 L 0 0 A 5 5 0 0 1 10 0",
         [](const std::vector<CurveSeen>& c) { EXPECT_FLOAT_EQ(c.at(0).curvatures.at(1), kSmooth); }},
        {"sweep 0 runs the other way", "M 0 0 A 5 5 0 0 0 10 0",
         [](const std::vector<CurveSeen>& c) {
             for (const QV_Vector2& p : c.at(0).points)
                 EXPECT_LE(p.y, 1e-5f);
         }},
        {"the large arc of a rotated ellipse", "M 0 0 a 10 5 30 1 0 10 0",
         [](const std::vector<CurveSeen>& c) {
             // A half circle gave nine points, so an arc longer than half its ellipse must give
             // more.
             EXPECT_GT(c.at(0).points.size(), 9u) << "more than half of the ellipse";
             EXPECT_EQ(c[0].points.back().x, 10.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K_Mesh* mesh = ImportBody(std::string("<path fill=\"none\" d=\"") + c.path + "\"/>");
        ASSERT_NE(mesh, nullptr);
        c.check(test::Curves(*mesh));
    }
}

TEST_F(SvgPathImport, APathTakesItsStyleWhereverItsAttributesStand)
{
    // Fill and transform come after d on purpose: building the path as soon as d is read would
    // close it for the default fill and leave it unmoved.
    K_Mesh* mesh = ImportBody("<path d=\"M 0 0 L 10 0 L 10 10\" fill=\"none\" transform=\"translate(5)\"/>");
    ASSERT_NE(mesh, nullptr);
    const std::vector<CurveSeen> curves = test::Curves(*mesh);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_FALSE(curves[0].closed);
    // translate(5) has no second number, so y keeps its value and x grows by 5.
    ExpectPoints(curves[0], {{5, 0}, {15, 0}, {15, -10}}, "moved");
}

// The SVG basic shapes and the one shape each element makes, imported through the document.
#include "lib_kavo/import/svgshapes.h"

#include <functional>
#include <string>
#include <vector>

#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/svgstate.h"
#include "tests/lib_kavo/import/svgimport_fixtures.h"

namespace {

using test::CurveSeen;
using test::ExpectPoints;
using test::ShapeSeen;

// The curvatures expected at the points of straight-edged shapes and at those of a circle. Rect
// and circle compare them with ==, so they must be exactly the floats that the importer stores.
constexpr float kCorner = 0.001f;
constexpr float kRound = 0.391379f;

// One body and the check of what it makes. A check is also called with two empty lists when the
// import gave no mesh, so it has to assert the size or use at() before it looks at an element.
struct ShapeCase {
    const char* what;
    std::string body;
    std::function<void(const std::vector<CurveSeen>&, const std::vector<ShapeSeen>&)> check;
};

} // namespace

class SvgShapesImport : public test::SvgImportTest {};

TEST_F(SvgShapesImport, BasicShapesGiveTheirCornersAndCurvatures)
{
    const ShapeCase cases[] = {
        {"rect", "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             ASSERT_EQ(c.size(), 1u);
             // SVG's y axis points down and the mesh's points up, so each y changes sign: the rect
             // from y = 2 to 2 + 4 = 6 lies between -2 and -6. The points start at its x and y and
             // run along the top edge first.
             ExpectPoints(c[0], {{1, -2}, {4, -2}, {4, -6}, {1, -6}}, "rect");
             EXPECT_TRUE(c[0].closed);
             EXPECT_EQ(c[0].curvatures, (std::vector<float>{kCorner, kCorner, kCorner, kCorner}));
             ASSERT_EQ(s.size(), 1u);
             // Each edge is a pair of curve and segment, so the shape uses the four segments of
             // curve 0 in order.
             EXPECT_EQ(s[0].edges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
         }},
        {"rect with units", "<rect x=\"1px\" y=\" 2mm\" width=\"3pt\" height=\"4in\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             // Only the number in front of a unit counts here, unlike for stroke-width, where 2mm
             // becomes 7.086614.
             ExpectPoints(c.at(0), {{1, -2}, {4, -2}, {4, -6}, {1, -6}}, "units ignored");
         }},
        {"rect of no width", "<rect width=\"0\" height=\"4\"/><rect width=\"4\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             // The second rect has no height attribute, which counts as a height of 0, so neither
             // rect makes a curve or a shape.
             EXPECT_TRUE(c.empty());
             EXPECT_TRUE(s.empty());
         }},
        {"circle", "<circle r=\"1\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             ASSERT_EQ(c.size(), 1u);
             // The four points start at the bottom, (0,-1) with y pointing up, and go on to the
             // right, the top and the left.
             ExpectPoints(c[0], {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, "circle");
             EXPECT_EQ(c[0].curvatures, (std::vector<float>{kRound, kRound, kRound, kRound}));
             EXPECT_EQ(s.size(), 1u);
         }},
        {"circle of negative radius", "<circle cx=\"5\" cy=\"5\" r=\"-1\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             // The centre (5,5) flips to (5,-5) and the radius is used as 1, which gives the same
             // order of points as for a positive radius.
             ExpectPoints(c.at(0), {{5, -6}, {6, -5}, {5, -4}, {4, -5}}, "absolute radius");
         }},
        {"ellipse", "<ellipse rx=\"10\" ry=\"1\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, -1}, {10, 0}, {0, 1}, {-10, 0}}, "ellipse");
             // The points at top and bottom share one curvature and those at the sides another.
             // For radii 10 and 1 the first is larger than the circle's and the second is a tenth
             // of it.
             const float upright = kRound * 1.7033874f, sideways = kRound * 0.1f;
             ASSERT_EQ(c[0].curvatures.size(), 4u);
             EXPECT_FLOAT_EQ(c[0].curvatures[0], upright);
             EXPECT_FLOAT_EQ(c[0].curvatures[1], sideways);
             EXPECT_FLOAT_EQ(c[0].curvatures[2], upright);
             EXPECT_FLOAT_EQ(c[0].curvatures[3], sideways);
         }},
        {"ellipse without height", "<ellipse rx=\"10\" ry=\"0\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) { EXPECT_TRUE(c.empty()); }},
        {"line", "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"red\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{1, -2}, {3, -4}}, "line");
             EXPECT_FALSE(c[0].closed);
             ASSERT_EQ(s.size(), 1u);
             // Fill is on by default and the body does not switch it off, yet a line encloses no
             // area and its shape is made without one.
             EXPECT_FALSE(s[0].fill);
             EXPECT_TRUE(s[0].outline);
         }},
        {"line of no length", "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             EXPECT_TRUE(c.empty());
             EXPECT_TRUE(s.empty());
         }},
        {"polygon", "<polygon points=\"0,0 10,0 10,10\" fill=\"none\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 0}, {10, -10}}, "polygon");
             EXPECT_TRUE(c[0].closed);
             // Three points of a closed curve make three segments, the last one being the closing
             // edge from (10,-10) back to (0,0).
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true, true}));
         }},
        {"polyline without fill stays open", "<polyline points=\"0,0 10,0 10,10\" fill=\"none\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             ASSERT_EQ(c.size(), 1u);
             EXPECT_FALSE(c[0].closed);
             // An open curve has one segment fewer than it has points.
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true}));
         }},
        {"polyline with fill is closed for it, without the closing edge", "<polyline points=\"0 0 10 0 10 10 7\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>& s) {
             ASSERT_EQ(c.size(), 1u);
             ExpectPoints(c[0], {{0, 0}, {10, 0}, {10, -10}}, "the lone last number unused");
             EXPECT_TRUE(c[0].closed);
             // A fill needs a closed curve, but a polyline's outline must not gain an edge that
             // was not written. The third segment, from (10,-10) back to (0,0), therefore exists
             // and is switched off.
             EXPECT_EQ(c[0].segmentsOn, (std::vector<bool>{true, true, false}));
             ASSERT_EQ(s.size(), 1u);
             EXPECT_TRUE(s[0].fill);
         }},
        {"points with letters", "<polygon points=\"0 0 x 5 5 5\"/>",
         [](const std::vector<CurveSeen>& c, const std::vector<ShapeSeen>&) {
             // The letter takes the place of a number instead of being skipped. The pairs are
             // (0,0), (0,5) and (5,5), and their y is then negated.
             ExpectPoints(c.at(0), {{0, 0}, {0, -5}, {5, -5}}, "a letter reads as 0");
         }},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        K_Mesh* mesh = ImportBody(c.body);
        // A body that draws nothing gives no mesh, which the import must report as having no
        // artwork. The case's own check then runs on empty lists.
        if (!mesh) {
            EXPECT_EQ(fResult, KavoDoc::IMPORT_NO_ARTWORK);
            c.check({}, {});
            continue;
        }
        c.check(test::Curves(*mesh), test::Shapes(*mesh));
    }
}

TEST_F(SvgShapesImport, EachElementMakesOneShapeInItsOwnStatesColoursAndWidth)
{
    K_Mesh* mesh = ImportBody(
        "<g fill=\"#00ff00\" stroke=\"blue\" stroke-width=\"4.8\" opacity=\"0.5\">"
        "<rect width=\"1\" height=\"1\" transform=\"translate(100)\" fill-opacity=\"0.25\"/>"
        "<circle cx=\"1\" r=\"1\" stroke=\"none\"/>"
        "<path d=\"\"/>"
        "<line x2=\"1\" stroke-width=\"2mm\"/>"
        "<path d=\"M 0 0 L 1 0 L 1 1 Z\" fill=\"none\"/>"
        "</g>");
    ASSERT_NE(mesh, nullptr);
    const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
    // Five elements stand in the group, but the path with empty data leaves no shape. Index 2 is
    // therefore the line and index 3 the last path.
    ASSERT_EQ(shapes.size(), 4u) << "the empty path's shape was cleaned up";
    EXPECT_TRUE(shapes[0].fill);
    EXPECT_TRUE(shapes[0].outline);
    // The low byte is the alpha. The rect's fill-opacity replaces the 0.5 that came from the group
    // and does not multiply it: 0.25 * 255 rounds to 0x40, where a product of 0.125 would give
    // 0x20. The stroke keeps 0.5, which is 0x80.
    EXPECT_EQ(shapes[0].fillColor, 0x00FF0040u);
    EXPECT_EQ(shapes[0].lineColor, 0x0000FF80u);
    // Line widths are stored as a fraction of the frame height: 4.8 / 480 = 0.01.
    EXPECT_FLOAT_EQ(shapes[0].lineWidth, 0.01f);
    EXPECT_FALSE(shapes[1].outline);
    // The circle has the group's opacity of 0.5 again, so the rect's own 0.25 did not leak into
    // it.
    EXPECT_EQ(shapes[1].fillColor, 0x00FF0080u);
    EXPECT_FALSE(shapes[2].fill);
    // The width is turned into units first, 2mm being 7.086614, and only then divided by 480.
    EXPECT_NEAR(shapes[2].lineWidth, 7.086614f / 480, 1e-7f);
    EXPECT_FALSE(shapes[3].fill);
    EXPECT_EQ(shapes[3].edges.size(), 3u);

    // The rect's transform stayed with it: the circle is at the origin.
    const std::vector<CurveSeen> curves = test::Curves(*mesh);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_NEAR(curves[0].points[0].x, 100, 1e-5f);
    // The circle's centre is (1,0) with radius 1. Had the rect's translate stayed in force, the
    // points would lie 100 further right.
    ExpectPoints(curves[1], {{1, -1}, {2, 0}, {1, 1}, {0, 0}}, "circle");
}

TEST_F(SvgShapesImport, AShapeOfAPathThatDrawsNothingHasNoEdgesUntilTheCleanUp)
{
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    options.fFrameHeight = 480;
    // With automatic clean-up on, the shape without edges could be gone before it is counted.
    mesh.fAutoCleanup = false;
    SvgDrawing drawing{&options, {}};
    SvgGraphicState state;
    // No curve is added to the mesh before the shape is asked for and made, which is the state an
    // empty path leaves behind.
    SvgRequestShape(drawing, state, 0, true);
    SvgMakeShapes(drawing);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), 0);
    // With the flag on again, the clean-up drops the shape that has no edges.
    mesh.fAutoCleanup = true;
    mesh.RemoveInvalidElements();
    EXPECT_EQ(mesh.GetNumShapes(), 0);
}

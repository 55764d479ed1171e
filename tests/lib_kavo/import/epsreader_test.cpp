// The Illustrator and EPS reader through the document's import: paths and paint operators, the
// prolog and setup sections, compound paths, colours, line widths, the refusals, traced files,
// the clean-up after the last token and the fitting of the new layer.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib_kavo/import/eps_fixtures.h"

namespace {

using test::CurveSeen;
using test::EpsImportTest;
using test::ShapeSeen;

// Ends without a paint operator, so each test appends its own. Alone it is an open path of three
// points: two edges as it stands, three once something closes it.
const std::string kTriangle = "0 0 m\n100 0 l\n100 100 l\n";

// A 16 x 12 bitmap with a hole, as the tracer writes it.
const char kTracedFile[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%Creator: potrace 1.16, written by Peter Selinger 2001-2019\n"
    "%%LanguageLevel: 2\n"
    "%%BoundingBox: 0 0 16 12\n"
    "%%HiResBoundingBox: 0 0 16.000000 12.000000\n"
    "%%Pages: 1\n"
    "%%EndComments\n"
    "%%Page: 1 1\n"
    "save\n"
    "0.100000 0.100000 scale\n"
    "0 setgray\n"
    "20 60 moveto\n0 -40 rlineto\n60 0 rlineto\n60 0 rlineto\n0 40 rlineto\n0 40 rlineto\n"
    "-60 0 rlineto\n-60 0 rlineto\n0 -40 rlineto\nclosepath\n"
    "100 55 moveto\n0 -8 -9 -15 -20 -15 rcurveto\n-11 0 -20 7 -20 15 rcurveto\n"
    "0 8 9 15 20 15 rcurveto\n11 0 20 -7 20 -15 rcurveto\nclosepath\n"
    "fill\nrestore\n%%EOF\n";

// Expected edge lists are built here in order, curve by curve and then segment by segment: {{0,
// 2}, {1, 3}} becomes (0,0) (0,1) (1,0) (1,1) (1,2). The vectors are compared whole, so a shape
// must hold its edges in this same order. A closed curve has as many segments as points, an open
// one has one fewer.
std::vector<std::pair<int32_t, int32_t>> EdgesOf(std::initializer_list<std::pair<int32_t, int32_t>> curves)
{
    // (curve, segment count) into every edge.
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (const auto& [curve, segments] : curves) {
        for (int32_t s = 0; s < segments; ++s)
            edges.emplace_back(curve, s);
    }
    return edges;
}

} // namespace

TEST_F(EpsImportTest, EachPaintOperatorEndsThePathAndSetsFillAndOutline)
{
    struct Case {
        const char* paint;
        bool closed;
        bool fill;
        bool outline;
    };
    // Lower-case s and p close the path before they stroke it, while S and P leave it open. The
    // fills and the fill-with-outline operators close it in either case.
    const Case cases[] = {
        {"f", true, true, false},    {"F", true, true, false},  {"fill", true, true, false},
        {"b", true, true, true},     {"B", true, true, true},   {"s", true, false, true},
        {"S", false, false, true},   {"p", true, false, true},  {"P", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paint);
        K_Mesh* mesh = Import(kTriangle + c.paint + "\n");
        ASSERT_NE(mesh, nullptr);
        const std::vector<CurveSeen> curves = test::Curves(*mesh);
        ASSERT_EQ(curves.size(), 1u);
        // Three points are expected for the closed paths too: closing sets the flag and adds no
        // copy of the start point.
        test::ExpectPoints(curves[0], {{0, 0}, {100, 0}, {100, 100}}, c.paint);
        EXPECT_EQ(curves[0].closed, c.closed);
        const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].fill, c.fill);
        EXPECT_EQ(shapes[0].outline, c.outline);
        // The last edge of a closed triangle runs from the third point back to the first. S and P
        // leave that edge out, which is why they give two.
        EXPECT_EQ(shapes[0].edges, EdgesOf({{0, c.closed ? 3 : 2}}));
        // The turns are corners; the open ends are not.
        if (c.closed)
            EXPECT_EQ(curves[0].curvatures, (std::vector<float>{K_Curve::PEAKED, K_Curve::PEAKED, K_Curve::PEAKED}));
        else
            EXPECT_FLOAT_EQ(curves[0].curvatures[1], K_Curve::PEAKED);
    }
}

TEST_F(EpsImportTest, MovesAndLinesAreAbsoluteAndTheirRFormsRelative)
{
    struct Case {
        const char* text;
        std::vector<QV_Vector2> points;
    };
    // In the third case rmoveto shifts the start from (10, 10) to (15, 15), and each rlineto adds
    // to the point before it: (15 + 20, 15) = (35, 15), then (35, 15 + 20) = (35, 35). The moveto
    // that was overtaken must leave no point and no curve behind.
    const Case cases[] = {
        {"10 10 moveto\n30 10 lineto\n30 30 lineto\nfill\n", {{10, 10}, {30, 10}, {30, 30}}},
        {"10 10 moveto\n20 0 rlineto\n0 20 rlineto\nfill\n", {{10, 10}, {30, 10}, {30, 30}}},
        {"10 10 moveto\n5 5 rmoveto\n20 0 rlineto\n0 20 rlineto\nfill\n", {{15, 15}, {35, 15}, {35, 35}}},
        {"10 10 m\n30 10 l\n30 30 l\nf\n", {{10, 10}, {30, 10}, {30, 30}}},
        {"10 10 mo\n30 10 li\n30 30 li\nf\n", {{10, 10}, {30, 10}, {30, 30}}},
    };
    for (const Case& c : cases) {
        K_Mesh* mesh = Import(c.text);
        ASSERT_NE(mesh, nullptr) << c.text;
        const std::vector<CurveSeen> curves = test::Curves(*mesh);
        ASSERT_EQ(curves.size(), 1u) << c.text;
        test::ExpectPoints(curves[0], c.points, c.text);
    }
}

TEST_F(EpsImportTest, DrawingAfterAPaintWithoutAMoveStartsANewContour)
{
    // The second path starts where the first was closed, at its start; the first keeps its points.
    K_Mesh* mesh = Import(kTriangle + "f\n-50 0 l\n-50 50 l\nf\n");
    ASSERT_NE(mesh, nullptr);
    const std::vector<CurveSeen> curves = test::Curves(*mesh);
    ASSERT_EQ(curves.size(), 2u);
    test::ExpectPoints(curves[0], {{0, 0}, {100, 0}, {100, 100}}, "first");
    test::ExpectPoints(curves[1], {{0, 0}, {-50, 0}, {-50, 50}}, "second");
    const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
    ASSERT_EQ(shapes.size(), 2u);
    // Each paint takes only the contours drawn since the last one, so the second shape must not
    // pick up curve 0 again.
    EXPECT_EQ(shapes[0].edges, EdgesOf({{0, 3}}));
    EXPECT_EQ(shapes[1].edges, EdgesOf({{1, 3}}));
}

TEST_F(EpsImportTest, ThePrologAndTheSetupSectionDrawNothing)
{
    // Lies well away from kTriangle, so if it slipped through, both the curve count and the point
    // check would show it.
    const std::string hidden = "500 500 m\n600 500 l\n600 600 l\nf\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // The first case switches drawing off twice: the end of the prolog turns it on, the start of
    // the setup turns it off again, and only the triangle after both is kept. The other two show
    // that either section works without the other.
    const Case cases[] = {
        {"an Illustrator 8 file",
         "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%BeginProlog\n" + hidden +
             "%%EndProlog\n%%BeginSetup\n" + hidden + "%%EndSetup\n" + kTriangle + "f\n"},
        {"a prolog without a setup", "%%BeginProlog\n" + hidden + "%%EndProlog\n" + kTriangle + "f\n"},
        {"a setup alone", "%%BeginSetup\n" + hidden + "%%EndSetup\n" + kTriangle + "f\n"},
    };
    for (const Case& c : cases) {
        K_Mesh* mesh = Import(c.text);
        ASSERT_NE(mesh, nullptr) << c.what;
        const std::vector<CurveSeen> curves = test::Curves(*mesh);
        ASSERT_EQ(curves.size(), 1u) << c.what;
        test::ExpectPoints(curves[0], {{0, 0}, {100, 0}, {100, 100}}, c.what);
        EXPECT_EQ(mesh->GetNumShapes(), 1) << c.what;
    }
    // With no %%EndProlog the triangle is never drawn. The import then has nothing to keep and
    // returns null with the no-artwork result, instead of an empty mesh.
    EXPECT_EQ(Import("%%BeginProlog\n" + kTriangle + "f\n"), nullptr) << "drawing stays off to the end";
    EXPECT_EQ(fResult, KavoDoc::IMPORT_NO_ARTWORK);
}

TEST_F(EpsImportTest, CompoundPathsAndUnpaintedPathsShareTheNextShape)
{
    const std::string second = "200 0 m\n300 0 l\n300 100 l\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<std::pair<int32_t, int32_t>>> shapes;
    };
    // The paint operators inside *u and *U do not end the shape; the outermost *U does. In the
    // nested case the inner *U must leave the group open, so curves 0 and 1 share a shape and
    // curve 2 gets its own. An end with no start must not upset the nesting count, or the two
    // triangles after it would be grouped wrongly. With n the unpainted path is closed and brings
    // three edges to the next shape, with N it stays open and brings two.
    const Case cases[] = {
        {"two painted paths", kTriangle + "f\n" + second + "f\n", {EdgesOf({{0, 3}}), EdgesOf({{1, 3}})}},
        {"a compound path", "*u\n" + kTriangle + "f\n" + second + "f\n*U\n", {EdgesOf({{0, 3}, {1, 3}})}},
        {"nested compound paths", "*u\n*u\n" + kTriangle + "f\n*U\n" + second + "f\n*U\n" + kTriangle + "f\n",
         {EdgesOf({{0, 3}, {1, 3}}), EdgesOf({{2, 3}})}},
        {"an end with no start", "*U\n*U\n" + kTriangle + "f\n" + second + "f\n",
         {EdgesOf({{0, 3}}), EdgesOf({{1, 3}})}},
        {"an unpainted path closed", kTriangle + "n\n" + second + "f\n", {EdgesOf({{0, 3}, {1, 3}})}},
        {"an unpainted path left open", kTriangle + "N\n" + second + "f\n", {EdgesOf({{0, 2}, {1, 3}})}},
        {"two contours before one paint", kTriangle + second + "f\n", {EdgesOf({{0, 3}, {1, 3}})}},
    };
    for (const Case& c : cases) {
        K_Mesh* mesh = Import(c.text);
        ASSERT_NE(mesh, nullptr) << c.what;
        const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
        // An assertion, because the loop below indexes both lists by the same i.
        ASSERT_EQ(shapes.size(), c.shapes.size()) << c.what;
        for (size_t i = 0; i < shapes.size(); ++i)
            EXPECT_EQ(shapes[i].edges, c.shapes[i]) << c.what << ", shape " << i;
    }
}

TEST_F(EpsImportTest, ColoursFollowTheDocumentsColourModel)
{
    const char* const cmyk = "%%DocumentProcessColors: Cyan Magenta Yellow Black\n";
    const char* const procset = "%%DocumentProcSets: Adobe_Illustrator_1.1 0 0\n%%+ procset Adobe_cmykcolor 0 0\n";
    const char* const blackOnly = "%%DocumentProcessColors: Black\n";
    struct Case {
        const char* header;
        const char* colour;
        uint32_t fill;  // 0xRRGGBBAA
        uint32_t line;
    };
    // The colour a case does not set is expected to stay at this starting value, which shows that
    // lower-case operators touch only the fill and upper-case ones only the line.
    const uint32_t black = 0x000000ff;
    // The number of operands counts as well as the header. Four after k under a CMYK header are
    // CMYK, but three are RGB, so 1 0 0 gives red and not cyan. With no header k takes the first
    // three as CMY: 0.2 becomes 0.8 x 255 = 204, or cc. Under a black-only header just the fourth
    // counts: 0.75 x 255 = 191.25, cut to bf. Xa without a header reads its first three as RGB.
    // Grey levels outside 0 to 1 are clamped, so 2 g is white and -1 G is black.
    const Case cases[] = {
        {cmyk, "0 1 1 0 k", 0xff0000ff, black},
        {procset, "0 1 1 0 k", 0xff0000ff, black},
        {cmyk, "0 1 1 0.5 K", black, 0x7f0000ff},
        {cmyk, "1 0 0 k", 0xff0000ff, black},
        {blackOnly, "0 0 0 0.25 k", 0xbfbfbfff, black},
        {blackOnly, "1 1 1 0.25 x", 0xbfbfbfff, black},
        {"", "0 1 1 0 k", 0xff0000ff, black},
        {"", "0 0 0 1 k", black, black},
        {"", "0.2 0.4 0.6 k", 0xcc9965ff, black},  // 0.4 x 255 cut off
        {"", "0 1 1 0 X", black, 0xff0000ff},
        {"", "0.5 g", 0x7f7f7fff, black},
        {"", "0.5 G", black, 0x7f7f7fff},
        {"", "2 g", 0xffffffff, black},
        {"", "-1 G", black, black},
        {"", "0.25 setgray", 0x3f3f3fff, black},
        {cmyk, "1 0 0 Xa", 0xff0000ff, black},
        {cmyk, "0 1 1 0 XA", black, 0xff0000ff},
        {"", "0 0 1 0 Xa", 0x0000ffff, black},
        {"", "0 1 0 Xx", 0x00ff00ff, black},
        {"", "0 0 1 XX", black, 0x0000ffff},
        {"", "0 1 1 0 cmyk", 0xff0000ff, black},
        {"", "0 0 1 cmyk", 0x0000ffff, black},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.header) + c.colour;
        // The b operator fills and outlines, so a single import shows both colours of the shape.
        K_Mesh* mesh = Import(std::string(c.header) + c.colour + "\n" + kTriangle + "b\n");
        ASSERT_NE(mesh, nullptr) << what;
        const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
        ASSERT_EQ(shapes.size(), 1u) << what;
        EXPECT_EQ(shapes[0].fillColor, c.fill) << what;
        EXPECT_EQ(shapes[0].lineColor, c.line) << what;
    }
}

TEST_F(EpsImportTest, LineWidthsScaleWithTheBoundingBoxIntoTheDocumentsHeight)
{
    struct Case {
        const char* what;
        std::string text;
        float width;
    };
    // The divisor is the box's height plus one, taken from whole numbers: 792 - 0 + 1 = 793, and
    // 792.9 is cut to 792 first. Without a usable box it is 480; the box from 0 to -1 comes to -1
    // - 0 + 1 = 0 and must not be divided by. A width is scaled when its w is read, so a box that
    // comes later does not change it. Unlike paths, widths set in the setup section do count.
    const Case cases[] = {
        {"a letter page", "%%BoundingBox: 0 0 612 792\n1 w\n", 1.0f / 793},
        {"no bounding box", "2 w\n", 2.0f / 480},
        {"set while drawing is off", "%%BoundingBox: 0 0 612 792\n%%BeginSetup\n1 w\n%%EndSetup\n", 1.0f / 793},
        {"set before the box", "1 w\n%%BoundingBox: 0 0 612 792\n", 1.0f / 480},
        {"a box of no height", "%%BoundingBox: 0 0 0 -1\n1 w\n", 1.0f / 480},
        {"a box given later", "%%BoundingBox: (atend)\n1 w\n", 1.0f / 480},
        {"a box of fractions", "%%BoundingBox: 0 0 612.5 792.9\n1 w\n", 1.0f / 793},
    };
    for (const Case& c : cases) {
        // S makes an outlined shape, the kind that shows a line width, and the path is the same in
        // each case so that only the header text matters.
        K_Mesh* mesh = Import(c.text + kTriangle + "S\n");
        ASSERT_NE(mesh, nullptr) << c.what;
        ASSERT_EQ(mesh->GetNumShapes(), 1) << c.what;
        EXPECT_FLOAT_EQ(mesh->GetShape(0)->fMyStyle.fLineWidth, c.width) << c.what;
    }
}

TEST_F(EpsImportTest, APdfFileIsRefusedAndWhatCameBeforeItStays)
{
    const std::string refusal = "This file can't be imported. / (It is in a format that Velmo Studio does not "
                                "support.) / Please save the file in Illustrator 8 (or earlier) format. [OK]";
    // The triangle after the header is valid drawing code, so a null result shows that reading
    // stopped at the %PDF line and not that there was nothing to draw.
    EXPECT_EQ(Import("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" + kTriangle + "f\n"), nullptr);
    EXPECT_EQ(fResult, KavoDoc::IMPORT_NO_ARTWORK);
    // The failed import must leave no empty layer in the document.
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_EQ(test::AlertLines(), std::vector<std::string>{refusal});

    // The recorded alerts add up across imports, so they are emptied here; otherwise the
    // comparison below would see the first refusal as well.
    ClearRecordedAlerts();
    // Here the header comes after a finished triangle. That triangle stays, the one behind the
    // header is dropped, and the user still gets the same alert although the import returns a
    // mesh.
    K_Mesh* mesh = Import(kTriangle + "f\n%PDF-1.4\n200 0 m\n300 0 l\n300 100 l\nf\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumCurves(), 1);
    EXPECT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_EQ(test::AlertLines(), std::vector<std::string>{refusal});
}

TEST_F(EpsImportTest, MoreThanTenThousandPointsAreCutOffUnlessLargeFilesAreAllowed)
{
    std::string text;
    // 3000 squares of four points make 12000. They are 10 wide and 20 apart, so no two share a
    // point that could be merged and throw the counts off.
    for (int i = 0; i < 3000; ++i) {
        const std::string x = std::to_string(i * 20);
        text += x + " 0 m\n" + std::to_string(i * 20 + 10) + " 0 l\n" + std::to_string(i * 20 + 10) + " 10 l\n" + x +
                " 10 l\nf\n";
    }
    K_Mesh* mesh = Import(text);
    ASSERT_NE(mesh, nullptr);
    // The first 2500 squares make exactly 10000 points, which is still allowed. The next path goes
    // over the limit and ends the reading before its f, so it leaves a curve, the 2501st, but no
    // shape. The range leaves open how many points of that path get in.
    EXPECT_GT(mesh->GetNumPoints(), 10000);
    EXPECT_LT(mesh->GetNumPoints(), 10010);
    EXPECT_EQ(mesh->GetNumCurves(), 2501) << "the path cut off stays";
    EXPECT_EQ(mesh->GetNumShapes(), 2500);
    EXPECT_EQ(test::AlertLines(), std::vector<std::string>{
                                      "There are too many curves and points in this file. / Only part of the file has "
                                      "been imported. / Consider converting this file to a PNG image and import that "
                                      "instead. [OK]"});

    // Clears the warning of the first run, so that the count of 0 below speaks for the second run
    // alone.
    ClearRecordedAlerts();
    test::EpsOptions large;
    large.allowLarge = true;
    mesh = Import(text, large);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumPoints(), 12000);
    EXPECT_EQ(mesh->GetNumShapes(), 3000);
    EXPECT_EQ(RecordedAlertCount(), 0);
}

TEST_F(EpsImportTest, ATracedFileGivesOneFilledShapeWithItsHole)
{
    // Both contours come before the single fill, so they end up in one shape and the inner one
    // becomes its hole.
    K_Mesh* mesh = Import(kTracedFile);
    ASSERT_NE(mesh, nullptr);
    const std::vector<CurveSeen> curves = test::Curves(*mesh);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_TRUE(curves[0].closed);
    EXPECT_TRUE(curves[1].closed);
    // The scale is skipped: points are in tenths of the bitmap's pixels.
    test::ExpectPoints(curves[0], {{20, 60}, {20, 20}, {80, 20}, {140, 20}, {140, 60}, {140, 100}, {80, 100}, {20, 100}},
                       "outer contour");
    const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(shapes[0].fill);
    EXPECT_FALSE(shapes[0].outline);
    EXPECT_EQ(shapes[0].fillColor, 0x000000ffu);
    // The outer contour has nine drawn positions, but the last rlineto, 0 -40 from (20, 100),
    // lands on the start (20, 60) again and is merged with it, leaving eight. The hole's count
    // depends on how its curves are sampled, so it is taken from the curve; being closed, it has
    // one edge for each point.
    EXPECT_EQ(shapes[0].edges, EdgesOf({{0, 8}, {1, static_cast<int32_t>(curves[1].points.size())}}));
    // The hole is round: its points all lie near the circle around (80, 55).
    for (const QV_Vector2& p : curves[1].points)
        EXPECT_NEAR((p - QV_Vector2(80, 55)).Mag(), 17.5f, 3.0f);

    // A fill per group of contours.
    mesh = Import(std::string(kTracedFile) + "0 0 moveto\n10 0 rlineto\n0 10 rlineto\nclosepath\nfill\n");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetNumShapes(), 2);
    // The added triangle stands after restore and %%EOF and is still read. Its own fill gives it a
    // second shape, made of curve 2 alone.
    EXPECT_EQ(test::Shapes(*mesh)[1].edges, EdgesOf({{2, 3}}));
}

TEST_F(EpsImportTest, CubicsAreSampledByHowMuchTheyTurn)
{
    struct Case {
        const char* what;
        std::string curve;
        int32_t points;
        int32_t limitedPoints;
    };
    // The totals include the start and end points, so one sample gives 3 points and four give 6.
    // The turn is measured between the end tangents: 3.64 / 10 is the tangent of 20 degrees, which
    // counted at both ends makes 40. Limiting the samples brings the half circle from four down to
    // two, thus 4 points, and leaves the flatter curves as they are.
    const Case cases[] = {
        {"a gentle arc: one sample", "0 0 m\n10 1 90 1 100 0 c\n", 3, 3},
        {"a turn of 40 degrees: two", "0 0 m\n10 3.64 90 3.64 100 0 c\n", 4, 4},
        {"a half circle: four", "0 0 m\n0 100 100 100 100 0 c\n", 6, 4},
        {"the same relative", "0 0 moveto\n0 100 100 100 100 0 rcurveto\n", 6, 4},
        {"the same as cv", "0 0 m\n0 100 100 100 100 0 cv\n", 6, 4},
        {"a quadratic v: its middle", "0 0 m\n50 100 100 0 v\n", 3, 3},
        {"a quadratic y", "0 0 m\n50 100 100 0 y\n", 3, 3},
    };
    for (const Case& c : cases) {
        for (bool limit : {false, true}) {
            test::EpsOptions options;
            options.limitSamples = limit;
            // S keeps the path open, so the number of points is just the two ends and the samples
            // between them.
            K_Mesh* mesh = Import(c.curve + "S\n", options);
            ASSERT_NE(mesh, nullptr) << c.what;
            EXPECT_EQ(mesh->GetNumPoints(), limit ? c.limitedPoints : c.points) << c.what << (limit ? ", limited" : "");
        }
    }
    // The middle of the quadratic is a quarter of each end plus half of the control point: x = 0.5
    // x 50 + 0.25 x 100 = 50 and y = 0.5 x 100 = 50.
    K_Mesh* mesh = Import("0 0 m\n50 100 100 0 v\nS\n");
    ASSERT_NE(mesh, nullptr);
    test::ExpectPoints(test::Curves(*mesh)[0], {{0, 0}, {50, 50}, {100, 0}}, "quadratic");
}

TEST_F(EpsImportTest, FinishedCurvesAreSimplifiedAtTwoDegrees)
{
    // Kinks of 1 and of 2.3 degrees along a line: only the first goes.
    const float one = std::tan(1.0f * 3.14159265f / 180) * 100, more = std::tan(2.3f * 3.14159265f / 180) * 100;
    // With one = 1.75 and more = 4.02 the heights of the six points are 0, 0, 1.75, 1.75, 5.76 and
    // 5.76. The path is stroked open, so its two ends are no kinks.
    const std::string text = "0 0 m\n100 0 l\n200 " + std::to_string(one) + " l\n300 " + std::to_string(one) +
                             " l\n400 " + std::to_string(one + more) + " l\n500 " + std::to_string(one + more) +
                             " l\nS\n";
    K_Mesh* mesh = Import(text);
    ASSERT_NE(mesh, nullptr);
    // Exactly one point may go. Six would mean that the small kink was kept, fewer than five that
    // the larger one was smoothed away too.
    EXPECT_EQ(mesh->GetNumPoints(), 5) << "of 6";
}

TEST_F(EpsImportTest, PathsOfTwoPointsStayOpenSegments)
{
    // Closing a two-point path leaves an open curve of two points: stroked it keeps its one
    // edge; a fill needs three points and adds nothing.
    K_Mesh* mesh = Import("0 0 m\n10 0 l\ns\n" + kTriangle + "f\n50 50 m\n60 50 l\nf\n");
    ASSERT_NE(mesh, nullptr);
    // The filled pair stays in the mesh as curve 2 although no shape uses it, hence three curves
    // but two shapes.
    const std::vector<CurveSeen> curves = test::Curves(*mesh);
    ASSERT_EQ(curves.size(), 3u);
    test::ExpectPoints(curves[0], {{0, 0}, {10, 0}}, "stroked pair");
    EXPECT_FALSE(curves[0].closed);
    test::ExpectPoints(curves[2], {{50, 50}, {60, 50}}, "filled pair");
    const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(shapes[0].outline);
    EXPECT_EQ(shapes[0].edges, EdgesOf({{0, 1}}));
    EXPECT_EQ(shapes[1].edges, EdgesOf({{1, 3}}));
    // The pair that found no shape must not leave the mesh's own references broken.
    test::ExpectConsistent(*mesh, "after the clean-up");
}

TEST_F(EpsImportTest, CommentsAndUnknownOperatorsDrawNothing)
{
    // The comments end in letters that are drawing operators, some with fitting operands before
    // them, and must still be skipped to the end of their line. The definition of m, the closepath
    // without a path and the two transforms must have no effect either, so just the triangle's
    // three points remain.
    K_Mesh* mesh = Import("%%Title: a drawing m\n%%For: 1 2 3 4 5 6 c\n/m {moveto} bind def\n(label) show\n"
                          "0.1 0.1 scale\nclosepath\n10 10 translate\n" +
                          kTriangle + "f\n%%Trailer f\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumPoints(), 3);
    EXPECT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_EQ(Import("This is not PostScript at all.\n"), nullptr);
}

TEST_F(EpsImportTest, TheImportRecoloursAndFitsTheNewShapes)
{
    const rgb_color green = {0, 200, 0, 255};
    test::EpsOptions options;
    options.fill = &green;
    options.normalise = true;
    // The file's own colour would not be green, so the check below shows that the option overrides
    // what was read, for both shapes.
    K_Mesh* mesh = Import("1 0 0 0 k\n" + kTriangle + "f\n200 0 m\n300 0 l\n300 50 l\nf\n", options);
    ASSERT_NE(mesh, nullptr);
    const std::vector<ShapeSeen> shapes = test::Shapes(*mesh);
    ASSERT_EQ(shapes.size(), 2u);
    for (const ShapeSeen& shape : shapes)
        EXPECT_EQ(shape.fillColor, 0x00c800ffu);
    // Starts inside out, so that the first point sets both corners.
    QV_Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
    for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
        const QV_Vector2 p = mesh->GetPoint(i)->fAnimPos.GetValue(0);
        low = QV_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = QV_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
    }
    // The drawing spans 0 to 300 by 0 to 100. It is centred on (150, 50) and divided by half its
    // longer side, 150, in both directions: x runs from -1 to 1 and y from -50 / 150 to 50 / 150,
    // which keeps the proportions.
    EXPECT_NEAR(low.x, -1.0f, 1e-5f);
    EXPECT_NEAR(high.x, 1.0f, 1e-5f);
    EXPECT_NEAR(low.y, -1.0f / 3, 1e-5f);
    EXPECT_NEAR(high.y, 1.0f / 3, 1e-5f);
}

TEST_F(EpsImportTest, TheDocumentsImportStartsWithThisReaderAndReportsProgress)
{
    EXPECT_EQ(VectorImporters::ImportIllustratorFile, &ImportIllustratorFile);

    // Static, so that the callback below can reach it without a capture. It outlives the test
    // body, so it is cleared in case the test is run more than once in a process.
    static std::vector<std::pair<bool, float>> reports;
    reports.clear();
    std::string text;
    // Each triangle with its paint is 26 characters, 52000 in all, so a thousandth of the file is
    // about two triangles and there is enough text for many reports.
    for (int i = 0; i < 2000; ++i)
        text += kTriangle + "f\n";
    K_Mesh mesh;
    test::EpsOptions large;
    large.allowLarge = true;
    test::ReadEps(text, &mesh, large, [](bool done, float fraction) { reports.emplace_back(done, fraction); });
    ASSERT_GT(reports.size(), 100u);
    // Fractions from 0 to 1 in steps of a thousandth are 1001 values, the most that can be
    // reported without a repeat.
    EXPECT_LE(reports.size(), 1001u) << "at most one report per thousandth";
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].first);
        if (i > 0) {
            // Strictly greater: a fraction that was already reported must not be sent again.
            EXPECT_GT(reports[i].second, reports[i - 1].second);
        }
    }
    // The last report may fall a step short of the end, so the tolerance is two thousandths.
    EXPECT_NEAR(reports.back().second, 1.0f, 0.002f);
}

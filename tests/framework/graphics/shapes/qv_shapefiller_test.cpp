/*
 * Checks the shape filler, which gathers outline edges and paints the area between them into an
 * image or a mask. A shape goes through Begin, its edges and then Fill, in that order; the paint
 * state picks between whole pixels found from row hits and anti-aliased coverage. Many tests run
 * this through FillShape and look at the painted pixels. The last ones feed curves and edges to
 * the filler directly and require identical bytes from equivalent inputs, given as points, single
 * values or registers.
 */
#include "framework/graphics/shapes/qv_shapefiller.h"

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::Edge;
using test::ColorOf;
using test::TestImage;

namespace {

class ShapeFillerTest : public test::ImageTest {
protected:
    ShapeFillerTest() : image(16, 16), state(test::PaintStateFor(image, ColorOf(255, 255, 255, 255))) {}

    // Runs one whole shape through the shared filler. The closed answer is taken between the last
    // edge and the fill, and Fill runs whatever it says, so tests can check what an open outline
    // paints.
    bool FillShape(const std::vector<Edge>& edges)
    {
        filler.Begin(state);
        for (const Edge& edge : edges)
            filler.AddPixelEdge(state, edge.x0, edge.y0, edge.x1, edge.y1);
        const bool closed = filler.OutlineClosed(state);
        filler.Fill(state);
        return closed;
    }

    // Goes row by row, so pixel (x, y) is found at y * 16 + x.
    std::vector<uint8_t> Alphas() const
    {
        std::vector<uint8_t> alphas;
        for (int32_t y = 0; y < image.Height(); ++y) {
            for (int32_t x = 0; x < image.Width(); ++x)
                alphas.push_back(image.Get(x, y).a);
        }
        return alphas;
    }

    // Resets the image alone; the filler and the paint state keep what they hold.
    void Clear() { image.Fill(Bgra(0, 0, 0, 0)); }

    TestImage image;
    // Set up from image, which must be constructed first and so stays declared above.
    QV_PaintState state;
    QV_ShapeFiller filler;
};

// The sides run right, down, left and up, each starting where the last ended, so the outline is
// closed.
std::vector<Edge> Rectangle(float left, float top, float right, float bottom)
{
    return {{left, top, right, top}, {right, top, right, bottom}, {right, bottom, left, bottom}, {left, bottom, left, top}};
}

const std::array<Edge, 3> kTriangle = {{{2, 2, 13, 4}, {13, 4, 5, 14}, {5, 14, 2, 2}}};

// Every order of the triangle's edges, each edge in either direction.
std::vector<std::vector<Edge>> TriangleVariants()
{
    std::vector<std::vector<Edge>> variants;
    // next_permutation has to start from sorted order to visit all six orders. With eight flip
    // patterns each, that makes 48 variants.
    std::array<int, 3> order = {0, 1, 2};
    do {
        for (int flips = 0; flips < 8; ++flips) {
            std::vector<Edge> edges;
            for (int i = 0; i < 3; ++i) {
                Edge edge = kTriangle[order[i]];
                // Bit i of flips reverses the edge in place i of the current order, not edge i of
                // the triangle.
                if (flips & (1 << i))
                    edge = Edge{edge.x1, edge.y1, edge.x0, edge.y0};
                edges.push_back(edge);
            }
            variants.push_back(edges);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return variants;
}

} // namespace

TEST_F(ShapeFillerTest, ATriangleInAnyEdgeOrderAndDirectionFillsTheSamePixels)
{
    ASSERT_TRUE(FillShape({kTriangle.begin(), kTriangle.end()}));
    const std::vector<uint8_t> reference = Alphas();
    // Guards against comparing blank images; the triangle's area is 63.
    EXPECT_GT(test::CountPainted(image), 40);
    for (const std::vector<Edge>& edges : TriangleVariants()) {
        Clear();
        EXPECT_TRUE(FillShape(edges));
        EXPECT_EQ(Alphas(), reference);
    }
}

// Coverage of loose edges is exact wherever edges do not meet; in a pixel holding a corner
// whose edges run in opposite directions the even-odd fold of the summed cell is only near.
TEST_F(ShapeFillerTest, AnAntialiasedTriangleInAnyEdgeOrderCoversTheSameAwayFromItsCorners)
{
    state.antialiasedShapes = true;
    FillShape({kTriangle.begin(), kTriangle.end()});
    const std::vector<uint8_t> reference = Alphas();
    for (const std::vector<Edge>& edges : TriangleVariants()) {
        Clear();
        FillShape(edges);
        const std::vector<uint8_t> alphas = Alphas();
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                const bool corner = (x == 2 && y == 2) || (x == 13 && y == 4) || (x == 5 && y == 14);
                const size_t i = static_cast<size_t>(y * 16 + x);
                if (!corner) {
                    EXPECT_NEAR(alphas[i], reference[i], 2) << x << "," << y;
                }
                // A fully covered pixel must come out at exactly 255 in each order, corners
                // included. The margin of 2 above serves partly covered ones.
                if (reference[i] == 255) {
                    EXPECT_EQ(alphas[i], 255) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ShapeFillerTest, ASquareFillsFromItsLeftHitUpToItsRightHit)
{
    // The left side at 2 hits column 3 and the right side at 6 hits column 7; the fill stops
    // before the right hit.
    FillShape(Rectangle(2, 3, 6, 8));
    // Hits round(x + 0.5): columns 3 to 6; rows whose centres lie inside: 3 to 7.
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x <= 6 && y >= 3 && y <= 7;
            EXPECT_EQ(image.Get(x, y).a, inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(ShapeFillerTest, AnOpenOutlineReportsItselfAndStillFills)
{
    // One upright edge gives its rows a single hit with nothing to pair it with, so no pixel is
    // painted.
    EXPECT_FALSE(FillShape({{3, 2, 3, 12}}));
    EXPECT_EQ(test::CountPainted(image), 0);
    // The left side is missing, so rows 2 to 9 have just the hit from the side at x = 12.
    EXPECT_FALSE(FillShape({{2, 2, 12, 2}, {12, 2, 12, 10}, {12, 10, 2, 10}}));
}

TEST_F(ShapeFillerTest, ARowWithThreeHitsFillsFromTheFirstOverTheSecondToTheThird)
{
    // The hits are 3, 6 and 9. Strict pairing would stop before 6; the row is painted on to column
    // 8 instead.
    FillShape({{2, 0, 2, 4}, {5, 0, 5, 4}, {8, 0, 8, 4}});
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(image.Get(x, 1).a, x >= 3 && x <= 8 ? 255 : 0) << x;
}

TEST_F(ShapeFillerTest, ASolidColourIsStoredAndATranslucentOneBlended)
{
    image.Fill(Bgra(0, 0, 100, 255));
    FillShape(Rectangle(2, 2, 6, 6));
    EXPECT_EQ(image.Get(4, 4), Bgra(255, 255, 255, 255));
    // The packed form still holds white here, and the result is green: the blend takes its
    // channels from color.
    state.color = ColorOf(0, 200, 0, 128);
    FillShape(Rectangle(8, 2, 12, 6));
    // The new green of 200 gets a share of 128, the old red of 100 keeps 127, and the pixel stays
    // opaque.
    EXPECT_EQ(image.Get(10, 4), Bgra(0, test::Mul(128, 200), test::Mul(127, 100), 255));
}

TEST_F(ShapeFillerTest, FillsStayInsideTheClipRectangle)
{
    state.clip = QV_Rect(4, 5, 9, 10);
    FillShape(Rectangle(-5, -5, 30, 30));
    // Columns 4 to 9 by rows 5 to 10: the right and bottom edges belong to the clip.
    EXPECT_EQ(test::CountPainted(image), 6 * 6);
    EXPECT_EQ(image.Get(4, 5).a, 255);
    EXPECT_EQ(image.Get(9, 10).a, 255);
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(ShapeFillerTest, TheStippledFillDrawsACheckerOfFourPixelSquares)
{
    state.fillMode = 2;
    state.color = ColorOf(255, 255, 255, 100);
    // The stipple stores the packed form without blending, so the form has to follow the colour
    // and alpha 100 arrives unchanged.
    state.pixelForm = test::PixelForm(32, state.color);
    // The flag outlives a single fill, so it must be lowered before its value can say anything
    // about this one.
    OpenOutlineFlag = false;
    // From -1 the left hit falls before column 0, and from 15 the right hit is 16, so the shape
    // covers the whole image.
    FillShape(Rectangle(-1, -1, 15, 16));
    EXPECT_FALSE(OpenOutlineFlag);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // The bit worth 4 changes every four pixels: (0, 0) is set, (4, 0) is not, and (4, 4)
            // is set again.
            const bool set = ((x & 4) != 0) == ((y & 4) != 0);
            EXPECT_EQ(image.Get(x, y).a, set ? 100 : 0) << x << "," << y;
        }
    }
}

TEST_F(ShapeFillerTest, TheStippledFillOfAnOpenOutlineRaisesTheFlagAndDrawsNothing)
{
    state.fillMode = 2;
    OpenOutlineFlag = false;
    // Rows 2 to 9 miss their left hit. The stipple then gives up the whole shape, where the solid
    // fill still paints rows with an odd count such as three.
    FillShape({{2, 2, 12, 2}, {12, 2, 12, 10}, {12, 10, 2, 10}});
    EXPECT_TRUE(OpenOutlineFlag);
    EXPECT_EQ(test::CountPainted(image), 0);
}

TEST_F(ShapeFillerTest, AnOpenOutlineFilledOnAnotherThreadLeavesThisThreadsFlagDown)
{
    state.fillMode = 2;
    OpenOutlineFlag = false;
    bool raisedThere = false;
    std::thread([this, &raisedThere] {
        // Lowers the worker's own flag; the one lowered before belongs to the test's thread.
        OpenOutlineFlag = false;
        FillShape({{2, 2, 12, 2}, {12, 2, 12, 10}, {12, 10, 2, 10}});
        // The worker's flag cannot be read from the test's thread, so its value is carried out
        // here. The join makes it ready to read afterwards.
        raisedThere = OpenOutlineFlag;
    }).join();
    EXPECT_TRUE(raisedThere);
    EXPECT_FALSE(OpenOutlineFlag);
}

TEST_F(ShapeFillerTest, TheMaskFillSetsOrClearsTheCurrentLevelsBit)
{
    // Each byte starts at 0x01. The set mode ORs in 0x02 to give 0x03; the clear mode ANDs with
    // 0xFD and gives 0x01 back.
    std::vector<uint8_t> mask(16 * 16, 0x01);
    state.mask = mask.data();
    state.maskSetBits = 0x02;
    state.maskClearBits = 0xFD;
    state.maskTestBits = 0x03;
    state.fillMode = 8;
    FillShape(Rectangle(2, 2, 6, 6));
    EXPECT_EQ(mask[4 * 16 + 4], 0x03);
    EXPECT_EQ(mask[0], 0x01);
    EXPECT_EQ(test::CountPainted(image), 0);
    state.fillMode = 16;
    // The smaller square covers columns 3 to 4 and rows 2 to 3, so (5, 5) keeps the bit from the
    // first fill.
    FillShape(Rectangle(2, 2, 4, 4));
    EXPECT_EQ(mask[3 * 16 + 3], 0x01);
    EXPECT_EQ(mask[5 * 16 + 5], 0x03);
}

TEST_F(ShapeFillerTest, TheMaskedFillPaintsOnlyWhereEveryTestBitIsSet)
{
    std::vector<uint8_t> mask(16 * 16, 0x01);
    for (int32_t x = 0; x < 8; ++x)
        mask[4 * 16 + x] = 0x03;
    state.mask = mask.data();
    state.maskTestBits = 0x03;
    state.fillMode = 4;
    FillShape(Rectangle(0, 0, 15, 15));
    EXPECT_EQ(image.Get(3, 4).a, 255);
    EXPECT_EQ(image.Get(9, 4).a, 0);
    EXPECT_EQ(image.Get(3, 5).a, 0);
    // The left side at x = 0 hits column 1, so column 0 is missing and columns 1 to 7 of row 4
    // remain.
    EXPECT_EQ(test::CountPainted(image), 7);

    Clear();
    // With both modes on, (9, 9) is painted although its byte 0x01 lacks a test bit of 0x03, and
    // the set bit 0x04 turns the byte into 0x05.
    state.fillMode = 4 | 8;
    state.maskSetBits = 0x04;
    FillShape(Rectangle(0, 0, 15, 15));
    EXPECT_EQ(image.Get(9, 9).a, 255);
    EXPECT_EQ(mask[9 * 16 + 9], 0x05);
}

TEST_F(ShapeFillerTest, SmoothingWithAFillStrokesTheEdgesAntialiased)
{
    state.smoothing = true;
    FillShape({{2.3f, 2, 12.7f, 2}, {12.7f, 2, 12.7f, 12}, {12.7f, 12, 2.3f, 12}, {2.3f, 12, 2.3f, 2}});
    EXPECT_EQ(image.Get(7, 7).a, 255);
    // Row 1 lies above the filled rows 2 to 11, so its partial alpha comes from the stroke along
    // the top edge.
    const uint8_t border = image.Get(7, 1).a;
    EXPECT_GT(border, 0);
    EXPECT_LT(border, 255);
}

TEST_F(ShapeFillerTest, AntialiasedEdgesGiveGammaMappedPartialCoverage)
{
    state.antialiasedShapes = true;
    FillShape(Rectangle(2.5f, 2, 8, 6));
    EXPECT_EQ(image.Get(4, 4), Bgra(255, 255, 255, 255));
    // Half of column 2 is covered: coverage 128, weight 85 after the gamma curve.
    const int weight = 255 * QV_ShapeRasterizer::GammaTable()[128];
    // The weight is 255 * 85 = 21675, and 255 * 21675 shifted by 16 gives alpha 84.
    EXPECT_EQ(image.Get(2, 4).a, (255 * weight) >> 16);
    EXPECT_EQ(image.Get(1, 4).a, 0);
    // Unlike the row hits, coverage takes column x as the span from x to x + 1, so a right side at
    // 8 leaves column 8 empty.
    EXPECT_EQ(image.Get(8, 4).a, 0);
    EXPECT_EQ(image.Get(4, 6).a, 0);
}

TEST_F(ShapeFillerTest, AntialiasedFillsFollowTheEvenOddRule)
{
    state.antialiasedShapes = true;
    std::vector<Edge> edges = Rectangle(1, 1, 15, 15);
    std::vector<Edge> hole = Rectangle(5, 5, 11, 11);
    // Walking the hole backwards changes the order of its edges, not their direction. Both squares
    // wind the same way, so a nonzero winding rule would fill the hole; even-odd leaves it empty.
    edges.insert(edges.end(), hole.rbegin(), hole.rend());
    FillShape(edges);
    EXPECT_EQ(image.Get(3, 8).a, 255);
    EXPECT_EQ(image.Get(8, 8).a, 0);
    EXPECT_EQ(image.Get(12, 8).a, 255);
}

TEST_F(ShapeFillerTest, AntialiasedFillsBlendByTheColoursAlphaAndStayInTheClip)
{
    state.antialiasedShapes = true;
    state.color = ColorOf(255, 255, 255, 128);
    state.clip = QV_Rect(2, 2, 7, 7);
    // All four sides lie outside the clip, so the coverage inside depends on edges beyond it still
    // being counted.
    FillShape(Rectangle(-100, -100, 100, 100));
    // Full coverage weighs 128 * 255; multiplied by 255 and shifted by 16, that gives 127.
    EXPECT_EQ(image.Get(4, 4).a, (255 * 128 * 255) >> 16);
    EXPECT_EQ(test::CountPainted(image), 36);
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(ShapeFillerTest, AntialiasedShapesLeaveTheEdgeTableAndTheMaskAlone)
{
    std::vector<uint8_t> mask(16 * 16, 0);
    state.mask = mask.data();
    state.maskSetBits = 1;
    state.fillMode = 8;
    state.antialiasedShapes = true;
    FillShape(Rectangle(2, 2, 8, 8));
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), 16 * 16);
    // An empty edge table: anti-aliased edges do not pass through it. With no edges there, the
    // mask fill of mode 8 finds nothing to set.
    EXPECT_GT(filler.EdgeTable().MinRow(), filler.EdgeTable().MaxRow());
    EXPECT_EQ(test::CountPainted(image), 0);
}

TEST_F(ShapeFillerTest, AntialiasedFillsBlendIntoSixteenBitImages)
{
    TestImage wide(16, 16, 16);
    QV_PaintState wideState = test::PaintStateFor(wide, ColorOf(255, 0, 0, 255));
    wideState.antialiasedShapes = true;
    // FillShape works on the fixture's state, so the steps are written out for the 16-bit one.
    filler.Begin(wideState);
    for (const Edge& edge : Rectangle(2, 2.5f, 8, 8))
        filler.AddPixelEdge(wideState, edge.x0, edge.y0, edge.x1, edge.y1);
    filler.Fill(wideState);
    EXPECT_EQ(wide.Value(4, 4), 0xF800u);
    // The top side at 2.5 covers half of row 2, so its red lies between none and the full 0xF800.
    EXPECT_GT(wide.Value(4, 2), 0u);
    EXPECT_LT(wide.Value(4, 2), 0xF800u);
    EXPECT_EQ(wide.Value(4, 1), 0u);
}

TEST_F(ShapeFillerTest, EdgeNoiseMovesTheOutlineTheSameWayEachTime)
{
    FillShape(Rectangle(3, 3, 12, 12));
    const std::vector<uint8_t> plain = Alphas();
    state.edgeNoise = true;
    state.noiseAmplitude = 4;
    Clear();
    FillShape(Rectangle(3, 3, 12, 12));
    const std::vector<uint8_t> noisy = Alphas();
    // Without this check, noise that moved nothing would still pass the repeat test below.
    EXPECT_NE(noisy, plain);
    Clear();
    FillShape(Rectangle(3, 3, 12, 12));
    EXPECT_EQ(Alphas(), noisy);
}

TEST(ShapeRasterizerGamma, RisesSlowlyBelowTheIdentityInSmallSteps)
{
    const uint8_t* gamma = QV_ShapeRasterizer::GammaTable();
    const int anchors[][2] = {{0, 0},    {1, 0},     {2, 1},     {16, 9},  {64, 39},
                              {128, 85}, {192, 154}, {254, 253}, {255, 255}};
    for (const auto& anchor : anchors)
        EXPECT_EQ(gamma[anchor[0]], anchor[1]) << anchor[0];
    // Weights do not fall as coverage rises, neighbours differ by at most 2, and no weight exceeds
    // its coverage. With 0 and 255 fixed by the anchors, empty and full pixels pass through
    // unchanged.
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(gamma[i] - gamma[i - 1], 0);
        EXPECT_LE(gamma[i] - gamma[i - 1], 2);
        EXPECT_LE(gamma[i], i);
    }
}

TEST_F(ShapeFillerTest, AntialiasedCurvesGiveTheBytesOfTheirPiecesAddedOneByOne)
{
    // Piece counts below and above the ones whose weights are kept, closed by a straight edge.
    state.antialiasedShapes = true;
    std::mt19937 random(77);
    // Reaches 2 pixels past the image on each side, so curves can cross the clip as well.
    std::uniform_real_distribution<float> coordinate(-2.0f, 18.0f);
    for (int32_t pieces : { 2, 3, 4, 10, 63, 64, 65, 130 }) {
        for (int trial = 0; trial < 4; ++trial) {
            QV_Vector2 points[4];
            for (QV_Vector2& point : points)
                point = QV_Vector2(coordinate(random), coordinate(random));
            Clear();
            filler.Begin(state);
            filler.AddAntialiasedBezier(points, pieces);
            // Both versions are closed by this same edge, so a difference in bytes comes from the
            // curve.
            filler.AddAntialiasedEdge(points[3].x, points[3].y, points[0].x, points[0].y);
            filler.Fill(state);
            const std::vector<uint8_t> curve = Alphas();

            Clear();
            filler.Begin(state);
            QV_Vector2 previous = points[0];
            for (int32_t i = 1; i <= pieces; ++i) {
                // The last piece ends on points[3] itself, not on a computed point that could be a
                // rounding step off and leave a gap before the closing edge. Byte equality also
                // depends on the parameter being formed as i / pieces in float.
                const QV_Vector2 point = i == pieces ? points[3] : BezierPoint(points, static_cast<float>(i) / pieces);
                filler.AddAntialiasedEdge(previous.x, previous.y, point.x, point.y);
                previous = point;
            }
            filler.AddAntialiasedEdge(points[3].x, points[3].y, points[0].x, points[0].y);
            filler.Fill(state);
            ASSERT_EQ(curve, Alphas()) << pieces << " pieces, trial " << trial;
        }
    }
}

TEST_F(ShapeFillerTest, CurvesAndEdgesBeyondTheLimitsGiveTheBytesOfTheirPiecesAddedOneByOne)
{
    // Two-piece curves whose middle overflows or is not a number, points past the fixed-point
    // limit, and edges given as four values against the same edges given one by one.
    state.antialiasedShapes = true;
    // 3e38 is close to the largest float, about 3.4e38, so adding two of them overflows.
    const float big = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        QV_Vector2 points[4];
    } curves[] = {
        { "middle overflows", { QV_Vector2(2, 2), QV_Vector2(big, 5), QV_Vector2(big, 9), QV_Vector2(12, 12) } },
        { "middle not a number", { QV_Vector2(2, 2), QV_Vector2(5, nan), QV_Vector2(9, 9), QV_Vector2(12, 12) } },
        { "controls past the limit", { QV_Vector2(2, 2), QV_Vector2(40000, 5), QV_Vector2(-40000, 9), QV_Vector2(12, 12) } },
        { "ends past the limit", { QV_Vector2(-30000, 2), QV_Vector2(5, 5), QV_Vector2(9, 9), QV_Vector2(30000, 12) } },
        { "on the clip edge", { QV_Vector2(0, 0), QV_Vector2(5, -1), QV_Vector2(9, 17), QV_Vector2(15, 15) } },
    };
    for (const auto& curve : curves) {
        SCOPED_TRACE(curve.name);
        const QV_Vector2* p = curve.points;
        Clear();
        filler.Begin(state);
        filler.AddAntialiasedBezier(p, 2);
        filler.AddAntialiasedEdge(p[3].x, p[3].y, p[0].x, p[0].y);
        filler.Fill(state);
        // The bytes that the hand-split curve and the one given in registers must both match.
        const std::vector<uint8_t> whole = Alphas();

        Clear();
        filler.Begin(state);
        // Two equal steps meet at t = 0.5, so this one point splits the curve by hand.
        const QV_Vector2 middle = BezierPoint(p, 0.5f);
        filler.AddAntialiasedEdge(p[0].x, p[0].y, middle.x, middle.y);
        filler.AddAntialiasedEdge(middle.x, middle.y, p[3].x, p[3].y);
        filler.AddAntialiasedEdge(p[3].x, p[3].y, p[0].x, p[0].y);
        filler.Fill(state);
        EXPECT_EQ(whole, Alphas());
#if defined(__SSE2__)
        Clear();
        filler.Begin(state);
        // Each load takes two neighbouring points as x, y, x, y, so it relies on QV_Vector2 being
        // two floats with nothing between them. These loads need no alignment.
        filler.AddTwoPieceBezier(_mm_loadu_ps(&p[0].x), _mm_loadu_ps(&p[2].x));
        filler.AddAntialiasedEdge(p[3].x, p[3].y, p[0].x, p[0].y);
        filler.Fill(state);
        EXPECT_EQ(whole, Alphas()) << "from registers";
#endif

        Clear();
        filler.Begin(state);
        // A closed triangle through the first, last and second points, so the extreme control
        // values reach the edge calls directly. Each row holds x0, y0, x1, y1.
        const float ends[3][4] = { { p[0].x, p[0].y, p[3].x, p[3].y },
                                   { p[3].x, p[3].y, p[1].x, p[1].y },
                                   { p[1].x, p[1].y, p[0].x, p[0].y } };
        for (const auto& edge : ends)
            filler.AddAntialiasedEdge(edge);
        filler.Fill(state);
        const std::vector<uint8_t> four = Alphas();
        Clear();
        filler.Begin(state);
        // The same edges as single values; the pointer form above and the register form below must
        // agree with one another through this group.
        for (const auto& edge : ends)
            filler.AddAntialiasedEdge(edge[0], edge[1], edge[2], edge[3]);
        filler.Fill(state);
        EXPECT_EQ(four, Alphas());
#if defined(__SSE2__)
        Clear();
        filler.Begin(state);
        for (const auto& edge : ends)
            filler.AddAntialiasedEdge(_mm_loadu_ps(edge));
        filler.Fill(state);
        EXPECT_EQ(four, Alphas()) << "from registers";
#endif
    }
}

#if defined(__SSE2__)
TEST_F(ShapeFillerTest, OutlinesGivenFromRegistersGiveTheBytesOfTheSameOutlinesFromMemory)
{
    // Closed rings of two-piece curves and of edges, each piece starting where the last ended
    // (or a hair away, or elsewhere), inside the clip, across its edges and in a narrow clip.
    state.antialiasedShapes = true;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const QV_Rect clips[] = { QV_Rect(0, 0, 15, 15), QV_Rect(3, 2, 9, 12) };
    for (const QV_Rect& clip : clips) {
        state.clip = clip;
        for (int trial = 0; trial < 40; ++trial) {
            // Reach 14 puts the corners between 0 and 14. Reach 24 is shifted by (24 - 14) / 2 = 5
            // and spreads them from -5 to 19, past the image on each side.
            const float reach = trial % 2 == 0 ? 14.0f : 24.0f;
            const int32_t count = 3 + trial % 7;
            std::vector<QV_Vector2> corners;
            for (int32_t i = 0; i < count; ++i)
                corners.push_back(QV_Vector2(unit(random) * reach - (reach - 14.0f) / 2, unit(random) * reach - (reach - 14.0f) / 2));
            std::vector<std::array<QV_Vector2, 4>> curves;
            for (int32_t i = 0; i < count; ++i) {
                // The modulo leads the last piece back to corner 0 and closes the ring.
                const QV_Vector2 a = corners[i], b = corners[(i + 1) % count];
                QV_Vector2 start = a;
                // A third of the trials move one start by half a millionth, and another third open
                // a gap of half a pixel. Code that took the previous end for the new start would
                // give different bytes at that gap.
                if (i == 1 && trial % 3 == 1)
                    start.x += 0.0000005f;
                if (i == 2 && trial % 3 == 2)
                    start.y += 0.5f;
                // Handles stay within 2 pixels of their corners, while the end is exactly the next
                // corner.
                curves.push_back({ start, a + QV_Vector2(unit(random) * 4 - 2, unit(random) * 4 - 2),
                                   b + QV_Vector2(unit(random) * 4 - 2, unit(random) * 4 - 2), b });
            }
            // The stored curves serve both forms, so memory and registers see the same numbers.
            // The edge form joins the ends of each curve and skips its handles.
            for (int form = 0; form < 2; ++form) {
                SCOPED_TRACE(form == 0 ? "curves" : "edges");
                Clear();
                filler.Begin(state);
                for (const auto& curve : curves) {
                    if (form == 0)
                        filler.AddAntialiasedBezier(curve.data(), 2);
                    else
                        filler.AddAntialiasedEdge(curve[0].x, curve[0].y, curve[3].x, curve[3].y);
                }
                filler.Fill(state);
                const std::vector<uint8_t> fromMemory = Alphas();
                Clear();
                filler.Begin(state);
                // _mm_setr_ps puts its first argument in the lowest lane, which gives the same x0,
                // y0, x1, y1 order as a load from memory.
                for (const auto& curve : curves) {
                    if (form == 0)
                        filler.AddTwoPieceBezier(_mm_loadu_ps(&curve[0].x), _mm_loadu_ps(&curve[2].x));
                    else
                        filler.AddAntialiasedEdge(_mm_setr_ps(curve[0].x, curve[0].y, curve[3].x, curve[3].y));
                }
                filler.Fill(state);
                ASSERT_EQ(fromMemory, Alphas()) << "trial " << trial;
            }
        }
    }
}
#endif

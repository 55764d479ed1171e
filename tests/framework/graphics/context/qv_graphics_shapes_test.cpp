// Shapes of the drawing context: edges and curves into the fills, anti-aliased curve chaining,
// the eye-plane cut, fill modes with masks, flood fill steps and golden anti-aliased images.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/shapes/qv_shapefiller.h"
#include "tests/framework/graphics/goldenimage.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

class GraphicsShapesTest : public test::ImageTest {
protected:
    explicit GraphicsShapesTest(int32_t size = 24) : image(size, size)
    {
        graphics.SetTarget(&image.Buffer());
        graphics.SetColor(ColorOf(255, 255, 255, 255));
    }

    int Count() const { return test::CountPainted(image); }
    void Clear() { image.Fill(Bgra(0, 0, 0, 0)); }

    // The closed polygon through points, filled as one shape.
    void FillPolygon(std::initializer_list<QV_Vector2> points)
    {
        graphics.BeginShape();
        const QV_Vector2* p = points.begin();
        for (size_t i = 0; i < points.size(); ++i) {
            const QV_Vector2& to = p[(i + 1) % points.size()];
            graphics.AddLine(p[i].x, p[i].y, to.x, to.y);
        }
        graphics.EndShape();
    }

    // A circle of four quarter curves around (cx, cy).
    std::array<std::array<QV_Vector2, 4>, 4> Circle(float cx, float cy, float r) const
    {
        const float k = r * 0.5523f;
        return {{{QV_Vector2(cx + r, cy), QV_Vector2(cx + r, cy + k), QV_Vector2(cx + k, cy + r), QV_Vector2(cx, cy + r)},
                 {QV_Vector2(cx, cy + r), QV_Vector2(cx - k, cy + r), QV_Vector2(cx - r, cy + k), QV_Vector2(cx - r, cy)},
                 {QV_Vector2(cx - r, cy), QV_Vector2(cx - r, cy - k), QV_Vector2(cx - k, cy - r), QV_Vector2(cx, cy - r)},
                 {QV_Vector2(cx, cy - r), QV_Vector2(cx + k, cy - r), QV_Vector2(cx + r, cy - k), QV_Vector2(cx + r, cy)}}};
    }

    // Homogeneous w = 1 - x / 10 and z = 0.5: from x = 5 on, world points lie behind the eye,
    // and the eye plane maps to pixel x = 10.
    void PutTheEyePlaneAtXFive()
    {
        QV_Matrix matrix;
        matrix[3] = -0.1f;
        matrix[14] = 0.5f;
        graphics.ApplyMatrix(matrix);
    }

    // The circle as one shape, its curves in order; EndShape's answer.
    bool FillCircle(const std::array<std::array<QV_Vector2, 4>, 4>& circle)
    {
        graphics.BeginShape();
        for (const auto& curve : circle)
            AddCurve(curve, false);
        return graphics.EndShape();
    }

    void AddCurve(const std::array<QV_Vector2, 4>& c, bool reversed)
    {
        if (reversed)
            graphics.AddBezier(c[3], c[2], c[1], c[0]);
        else
            graphics.AddBezier(c[0], c[1], c[2], c[3]);
    }

    TestImage image;
    QV_Graphics graphics;
};

// Counts EndShape calls, as the program's own drawing context overrides it.
class CountingGraphics : public QV_Graphics {
public:
    bool EndShape() override
    {
        endShapes++;
        return QV_Graphics::EndShape();
    }
    int endShapes = 0;
};

} // namespace

TEST_F(GraphicsShapesTest, ATriangleOfLinesInAnyOrderAndDirectionFillsTheSamePixels)
{
    const float lines[3][4] = {{3, 3, 20, 6}, {20, 6, 8, 21}, {8, 21, 3, 3}};
    std::array<int, 3> order = {0, 1, 2};
    std::vector<uint8_t> reference;
    do {
        for (int flips = 0; flips < 8; ++flips) {
            Clear();
            graphics.BeginShape();
            for (int i = 0; i < 3; ++i) {
                const float* l = lines[order[i]];
                if (flips & (1 << i))
                    graphics.AddLine(l[2], l[3], l[0], l[1]);
                else
                    graphics.AddLine(l[0], l[1], l[2], l[3]);
            }
            EXPECT_TRUE(graphics.EndShape());
            if (reference.empty())
                reference = test::PackedBgra(image);
            EXPECT_EQ(test::PackedBgra(image), reference);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    image.Fill(Bgra(0, 0, 0, 0));
    EXPECT_GT(std::count(reference.begin(), reference.end(), 255), 4 * 80);
}

// Under a plain scale and shift, an edge with a point that is not finite, or whose image
// overflows, adds nothing to the shape it is in: the triangle fills as it does alone.
TEST_F(GraphicsShapesTest, AnAntialiasedEdgeWithABrokenPointLeavesTheRestOfTheShapeAsItIs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        QV_Vector2 from, to;
    } cases[] = {
        { "not a number", QV_Vector2(3, 3), QV_Vector2(nan, 6) },
        { "infinite start", QV_Vector2(-inf, 4), QV_Vector2(5, 5) },
        { "infinite y", QV_Vector2(4, 4), QV_Vector2(6, inf) },
        { "image overflows", QV_Vector2(2e38f, 4), QV_Vector2(6, 6) },
        { "image overflows in y", QV_Vector2(4, 4), QV_Vector2(6, -3e38f) },
    };
    const auto draw = [&](const QV_Vector2* from, const QV_Vector2* to) {
        Clear();
        QV_Graphics context;
        context.SetTarget(&image.Buffer());
        context.SetAntialiasedShapes(true);
        context.SetColor(ColorOf(90, 200, 40, 180));
        context.Translate(1.25f, 0.5f);
        context.Scale(2.0f, 1.5f);
        context.BeginShape();
        context.AddEdge(QV_Vector2(1, 1), QV_Vector2(9, 2));
        context.AddEdge(QV_Vector2(9, 2), QV_Vector2(4, 12));
        context.AddEdge(QV_Vector2(4, 12), QV_Vector2(1, 1));
        if (from != nullptr)
            context.AddEdge(*from, *to);
        context.EndShape();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < image.Height(); ++y) {
            for (int32_t x = 0; x < image.Width(); ++x) {
                const auto pixel = image.Get(x, y);
                pixels.push_back(static_cast<uint32_t>(pixel.b) | pixel.g << 8 | pixel.r << 16 | static_cast<uint32_t>(pixel.a) << 24);
            }
        }
        return pixels;
    };
    const std::vector<uint32_t> alone = draw(nullptr, nullptr);
    EXPECT_GT(Count(), 40);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(draw(&test.from, &test.to), alone);
    }
}

TEST_F(GraphicsShapesTest, AnAntialiasedTriangleOfEdgesFollowsEveryPartOfTheMatrixThatMovesDepthOrW)
{
    // Plain, the triangle reaches column 8 and row 11. A matrix that puts depth in from x, y
    // or the offset cuts it at the eye plane (w - z = 0, here x = 5 or y = 5, or everywhere);
    // one that changes w divides it down.
    const struct {
        const char* name;
        int element;
        float value;
        int lastColumn, lastRow;  // the furthest painted pixel; -1 when nothing is
    } cases[] = {
        { "plain", 0, 1.0f, 8, 11 },
        { "depth from x", 2, 0.2f, 4, 11 },
        { "depth from y", 6, 0.2f, 8, 4 },
        { "depth from the offset", 14, 2.0f, -1, -1 },
        { "w from x", 3, 0.1f, 4, 8 },
        { "w from y", 7, 0.1f, 7, 5 },
        { "w scaled", 15, 2.0f, 4, 5 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Clear();
        QV_Graphics context;
        context.SetTarget(&image.Buffer());
        context.SetAntialiasedShapes(true);
        context.SetColor(ColorOf(90, 200, 40, 255));
        QV_Matrix matrix;
        matrix[test.element] = test.value;
        context.ApplyMatrix(matrix);
        context.BeginShape();
        context.AddEdge(QV_Vector2(1, 1), QV_Vector2(9, 2));
        context.AddEdge(QV_Vector2(9, 2), QV_Vector2(4, 12));
        context.AddEdge(QV_Vector2(4, 12), QV_Vector2(1, 1));
        context.EndShape();
        int lastColumn = -1, lastRow = -1;
        for (int32_t y = 0; y < image.Height(); ++y) {
            for (int32_t x = 0; x < image.Width(); ++x) {
                if (image.Get(x, y).a != 0)
                    lastColumn = std::max(lastColumn, x), lastRow = std::max(lastRow, y);
            }
        }
        EXPECT_EQ(lastColumn, test.lastColumn);
        EXPECT_EQ(lastRow, test.lastRow);
    }
}

TEST_F(GraphicsShapesTest, AnOpenOutlineMakesEndShapeAnswerFalse)
{
    graphics.BeginShape();
    graphics.AddLine(5, 2, 5, 20);
    EXPECT_FALSE(graphics.EndShape());
    graphics.BeginShape();
    graphics.AddEdge(QV_Vector2(2, 2), QV_Vector2(20, 2));
    graphics.AddEdge(QV_Vector2(20, 2), QV_Vector2(20, 20));
    graphics.AddEdge(QV_Vector2(20, 20), QV_Vector2(2, 2));
    EXPECT_TRUE(graphics.EndShape());
}

TEST_F(GraphicsShapesTest, AntialiasedCurvesInScrambledOrderAndDirectionAreChainedIntoOneOutline)
{
    graphics.SetAntialiasedShapes(true);
    const auto circle = Circle(12.3f, 11.6f, 8.2f);
    EXPECT_TRUE(FillCircle(circle));
    const std::vector<uint8_t> reference = test::PackedBgra(image);
    EXPECT_EQ(image.Get(12, 12).a, 255);
    EXPECT_EQ(image.Get(1, 1).a, 0);

    Clear();
    graphics.BeginShape();
    AddCurve(circle[2], true);
    AddCurve(circle[0], false);
    AddCurve(circle[3], true);
    AddCurve(circle[1], false);
    EXPECT_TRUE(graphics.EndShape());
    const std::vector<uint8_t> scrambled = test::PackedBgra(image);
    // Chained, the outline runs one way round, so only the rounding of the cells can differ,
    // by a step or two of coverage (up to 4 where the gamma curve is steep).
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_NEAR(scrambled[i], reference[i], 4) << "byte " << i;
}

TEST_F(GraphicsShapesTest, CurvesPassingBehindTheEyeAreClosedAlongTheEyePlane)
{
    PutTheEyePlaneAtXFive();
    graphics.BeginShape();
    graphics.AddBezier(QV_Vector2(2, 2), QV_Vector2(8, 2), QV_Vector2(12, 2), QV_Vector2(16, 2));
    graphics.AddBezier(QV_Vector2(16, 2), QV_Vector2(16, 4), QV_Vector2(16, 6), QV_Vector2(16, 8));
    graphics.AddBezier(QV_Vector2(16, 8), QV_Vector2(12, 8), QV_Vector2(8, 8), QV_Vector2(2, 8));
    graphics.AddBezier(QV_Vector2(2, 8), QV_Vector2(2, 6), QV_Vector2(2, 4), QV_Vector2(2, 2));
    EXPECT_EQ(graphics.fCrossingCount, 2);
    EXPECT_TRUE(graphics.EndShape());
    EXPECT_EQ(image.Get(4, 5).a, 255);
    EXPECT_EQ(image.Get(9, 12).a, 255);
    EXPECT_EQ(image.Get(1, 5).a, 0);
    EXPECT_EQ(image.Get(11, 12).a, 0);
}

TEST_F(GraphicsShapesTest, AnAntialiasedFillIntoAMaskLevelLeavesTheMaskUnchanged)
{
    graphics.PushMask(false);
    graphics.SetFillMode(FM_SET_MASK);
    graphics.SetAntialiasedShapes(true);
    graphics.BeginShape();
    graphics.AddLine(2, 2, 20, 2);
    graphics.AddLine(20, 2, 20, 20);
    graphics.AddLine(20, 20, 2, 2);
    graphics.EndShape();
    const uint8_t* mask = graphics.fMask.get();
    EXPECT_EQ(std::count(mask, mask + 24 * 24, 0), 24 * 24);
    EXPECT_EQ(Count(), 0);
}

TEST_F(GraphicsShapesTest, FillModesDrawThroughAndIntoTheMask)
{
    graphics.PushMask(false);
    graphics.SetFillMode(FM_SET_MASK);
    FillPolygon({ QV_Vector2(0, 0), QV_Vector2(12, 0), QV_Vector2(12, 24), QV_Vector2(0, 24) });
    EXPECT_EQ(Count(), 0);
    graphics.SetFillMode(FM_MASKED);
    graphics.FillDot(16, 12, 12);
    EXPECT_EQ(image.Get(8, 12).a, 255);
    EXPECT_EQ(image.Get(16, 12).a, 0);
}

TEST_F(GraphicsShapesTest, TheCheckerFillMode)
{
    graphics.SetFillMode(FM_CHECKER);
    graphics.FillDot(20, 12, 12);
    EXPECT_EQ(image.Get(9, 9).a, 255);
    EXPECT_EQ(image.Get(9, 13).a, 0);
    EXPECT_EQ(image.Get(13, 13).a, 255);
}

TEST_F(GraphicsShapesTest, OutlineCurvesAddAThinStrokeAroundAnAntialiasedFill)
{
    graphics.SetAntialiasedShapes(true);
    const auto circle = Circle(12, 12, 7);
    FillCircle(circle);
    const int plain = Count();
    Clear();
    graphics.fOutlineCurves = true;
    FillCircle(circle);
    EXPECT_GT(Count(), plain);
}

TEST_F(GraphicsShapesTest, ThickSmoothedLinesAreFilledThroughTheOverridableEndShape)
{
    CountingGraphics counting;
    counting.SetTarget(&image.Buffer());
    counting.SetSmoothing(true);
    counting.SetPenWidth(4);
    counting.DrawLine(3, 3, 20, 12);
    EXPECT_EQ(counting.endShapes, 1);
    EXPECT_GT(Count(), 40);
}

TEST_F(GraphicsShapesTest, TheFloodFillStepsFillInTheCurrentColourAndMarkTheSelectionMask)
{
    for (int y = 0; y < 24; ++y)
        image.Set(10, y, Bgra(0, 0, 0, 255));
    EXPECT_TRUE(graphics.FloodFillStep(14, 5, ColorOf(0, 0, 0, 0)) == false);
    EXPECT_EQ(image.Get(20, 20), Bgra(255, 255, 255, 255));
    EXPECT_EQ(image.Get(5, 5).a, 0);

    image.Fill(Bgra(90, 90, 90, 255));
    for (int y = 0; y < 24; ++y)
        image.Set(10, y, Bgra(110, 90, 90, 255));
    ASSERT_EQ(graphics.fSelectionMask.Allocate(24, 24, 8), 0);
    QV_PixelBuffer mask;
    graphics.fSelectionMask.GetPixelBuffer(mask);
    for (int y = 0; y < 24; ++y)
        std::fill_n(mask.Row(y), 24, 0);
    graphics.fFloodToMask = true;
    graphics.FloodFillMaskStep(3, 3, 15, ColorOf(90, 90, 90, 255), 0);
    EXPECT_EQ(image.Get(5, 5).a, 0);
    EXPECT_EQ(image.Get(15, 5).a, 255);
    EXPECT_EQ(*mask.PixelAt(10, 7), 255);
}

TEST_F(GraphicsShapesTest, AnAntialiasedCircleMatchesItsGolden)
{
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(ColorOf(230, 120, 20, 255));
    graphics.FillDot(17.3f, 11.6f, 12.2f);
    EXPECT_TRUE(test::MatchesGolden(image, "aa_circle.png"));
}

TEST_F(GraphicsShapesTest, AnAntialiasedStarWithAHoleMatchesItsGolden)
{
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(ColorOf(40, 90, 220, 200));
    graphics.BeginShape();
    const double pi = 3.14159265358979323846;
    QV_Vector2 star[5];
    for (int i = 0; i < 5; ++i)
        star[i] = QV_Vector2(12.0f + 10.5f * static_cast<float>(std::sin(i * 4 * pi / 5)),
                             12.5f - 10.5f * static_cast<float>(std::cos(i * 4 * pi / 5)));
    for (int i = 0; i < 5; ++i)
        graphics.AddEdge(star[i], star[(i + 1) % 5]);
    // The pentagon in the middle crosses itself twice over: even-odd leaves it empty, and a
    // square hole in one point comes out as well.
    graphics.AddLine(10.5f, 4.5f, 13.5f, 4.5f);
    graphics.AddLine(13.5f, 4.5f, 13.5f, 7.0f);
    graphics.AddLine(13.5f, 7.0f, 10.5f, 7.0f);
    graphics.AddLine(10.5f, 7.0f, 10.5f, 4.5f);
    graphics.EndShape();
    EXPECT_EQ(image.Get(12, 13).a, 0);
    EXPECT_EQ(image.Get(12, 5).a, 0);
    EXPECT_GT(image.Get(12, 8).a, 0);
    EXPECT_TRUE(test::MatchesGolden(image, "aa_star_hole.png"));
}

TEST_F(GraphicsShapesTest, AThickAntialiasedCurveStrokeMatchesItsGolden)
{
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(ColorOf(20, 160, 60, 255));
    graphics.StrokeBezier(QV_Vector2(2.5f, 18), QV_Vector2(6, 1), QV_Vector2(17, 25), QV_Vector2(21.5f, 5), 1.5f,
                          6.0f, -1.0f, 2.0f);
    EXPECT_TRUE(test::MatchesGolden(image, "aa_curve_stroke.png"));
}

TEST_F(GraphicsShapesTest, ShapeEdgesAndCurvesWidenTheDrawnBoundsByHalfThePenAndTheNoiseButLinesDoNot)
{
    graphics.fTrackBounds = true;
    graphics.SetPenWidth(4);
    graphics.ResetDrawnBounds();
    graphics.DrawLine(1, 1, 22, 22);
    graphics.FrameRect(2, 2, 20, 20);
    EXPECT_EQ(graphics.fDrawnBounds.minX, 1000000.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, -1000000.0f);

    graphics.BeginShape();
    graphics.AddLine(5, 6, 15, 6);
    graphics.AddLine(15, 6, 10, 16);
    graphics.AddLine(10, 16, 5, 6);
    graphics.EndShape();
    EXPECT_EQ(graphics.fDrawnBounds.minX, 3.0f);
    EXPECT_EQ(graphics.fDrawnBounds.minY, 4.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxX, 17.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, 18.0f);

    // A curve counts by its control points, and edge noise adds its amplitude.
    graphics.ResetDrawnBounds();
    graphics.SetEdgeNoise(3, 32, 0);
    graphics.BeginShape();
    graphics.AddBezier(QV_Vector2(8, 8), QV_Vector2(8, 2), QV_Vector2(16, 2), QV_Vector2(16, 8));
    graphics.AddLine(16, 8, 8, 8);
    graphics.EndShape();
    EXPECT_EQ(graphics.fDrawnBounds.minX, 8.0f - 2 - 3);
    EXPECT_EQ(graphics.fDrawnBounds.minY, 2.0f - 2 - 3);
    EXPECT_EQ(graphics.fDrawnBounds.maxX, 16.0f + 2 + 3);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, 8.0f + 2 + 3);

    // Nothing grows once tracking is off.
    graphics.fTrackBounds = false;
    graphics.ResetDrawnBounds();
    graphics.BeginShape();
    graphics.AddLine(5, 6, 15, 6);
    graphics.EndShape();
    EXPECT_EQ(graphics.fDrawnBounds.minX, 1000000.0f);
}

// EndShape takes the stored curves under an affine matrix in one pass; tracking the drawn bounds
// sends each through AddBezier instead. Both must give the same bytes, also when a curve's
// points overflow to infinity (dropped either way) or are given infinite or not a number.
TEST_F(GraphicsShapesTest, StoredCurvesUnderAnAffineMatrixFillAsEachCurveAloneDoes)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float scale;
        float turn;
        // The control points of an extra curve; none when 0.
        float broken;
    };
    const Case cases[] = {
        {"identity", 1.0f, 0.0f, 0.0f},
        {"turned and scaled", 0.8f, 0.7f, 0.0f},
        {"mirrored", -1.1f, 2.5f, 0.0f},
        {"with an overflowing curve", 1.6f, 0.3f, 3e38f},
        {"with an infinite point", 1.6f, 0.3f, inf},
        {"with a point not a number", 0.9f, 0.0f, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> images[2];
        for (int track = 0; track < 2; ++track) {
            Clear();
            QV_Graphics context;
            context.SetTarget(&image.Buffer());
            context.SetAntialiasedShapes(true);
            context.SetColor(ColorOf(200, 60, 140, 170));
            QV_Matrix matrix;
            matrix[0] = c.scale * std::cos(c.turn), matrix[1] = c.scale * std::sin(c.turn);
            matrix[4] = -c.scale * std::sin(c.turn), matrix[5] = c.scale * std::cos(c.turn);
            matrix[12] = 12.3f, matrix[13] = 11.7f;
            context.ApplyMatrix(matrix);
            context.fTrackBounds = track == 1;
            context.BeginShape();
            for (const auto& curve : Circle(0.4f, -0.3f, 9.7f))
                context.AddBezier(curve[0], curve[1], curve[2], curve[3]);
            // A wavy hole, its pieces reversed and out of order.
            context.AddBezier(QV_Vector2(3, 1), QV_Vector2(1, 4), QV_Vector2(-2, -1), QV_Vector2(-4, 2));
            context.AddBezier(QV_Vector2(3, 1), QV_Vector2(5, -3), QV_Vector2(0, -6), QV_Vector2(-1, -3));
            context.AddBezier(QV_Vector2(-4, 2), QV_Vector2(-6, 0), QV_Vector2(-3, -4), QV_Vector2(-1, -3));
            if (c.broken != 0.0f)
                context.AddBezier(QV_Vector2(1, 1), QV_Vector2(c.broken, 1), QV_Vector2(-c.broken, 2), QV_Vector2(2, 2));
            context.EndShape();
            for (int32_t y = 0; y < image.Height(); ++y) {
                for (int32_t x = 0; x < image.Width(); ++x) {
                    const auto pixel = image.Get(x, y);
                    images[track].insert(images[track].end(), {pixel.b, pixel.g, pixel.r, pixel.a});
                }
            }
        }
        EXPECT_GT(Count(), 100);
        EXPECT_EQ(images[0], images[1]);
    }
}

// Curves crossing the eye plane record at most 32 crossing points; later ones are dropped
// and the outline is still closed pairwise along the plane.
TEST_F(GraphicsShapesTest, CrossingsOfTheEyePlaneBeyondThirtyTwoAreDropped)
{
    PutTheEyePlaneAtXFive();
    graphics.BeginShape();
    // Twenty closed strips, each of whose top and bottom curves crosses the plane once.
    for (int strip = 0; strip < 20; ++strip) {
        const float top = 1.0f + strip;
        const float bottom = top + 0.5f;
        graphics.AddBezier(QV_Vector2(2, top), QV_Vector2(8, top), QV_Vector2(12, top), QV_Vector2(16, top));
        graphics.AddBezier(QV_Vector2(16, top), QV_Vector2(16, top), QV_Vector2(16, bottom), QV_Vector2(16, bottom));
        graphics.AddBezier(QV_Vector2(16, bottom), QV_Vector2(12, bottom), QV_Vector2(8, bottom), QV_Vector2(2, bottom));
        graphics.AddLine(2, bottom, 2, top);
    }
    EXPECT_EQ(graphics.fCrossingCount, 32);
    EXPECT_TRUE(graphics.EndShape());
}

namespace {

// Chains the records and compares with the plain greedy search over the whole list: for each
// record, the first later one that starts where it ends, else the first that ends there.
void ExpectChainedAsGreedySearch(std::vector<QV_Graphics::ShapeEdgeRecord> records)
{
    std::vector<QV_Graphics::ShapeEdgeRecord> expected = records;
    const auto same = [](const QV_Vector2& a, const QV_Vector2& b) { return (a - b).SquaredMag() < 0.000001f; };
    for (size_t k = 0; k + 1 < expected.size(); ++k) {
        for (size_t j = k + 1; j < expected.size(); ++j) {
            if (same(expected[j].points[0], expected[k].points[3])) {
                std::swap(expected[j], expected[k + 1]);
                break;
            }
            if (same(expected[j].points[3], expected[k].points[3])) {
                std::reverse(expected[j].points, expected[j].points + 4);
                std::swap(expected[j].startPercent, expected[j].endPercent);
                std::swap(expected[j], expected[k + 1]);
                break;
            }
        }
    }
    QV_Graphics::ChainShapeEdges(records.data(), static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        for (int p = 0; p < 4; ++p) {
            // Bit patterns, so that NaN points compare too.
            uint32_t got[2], want[2];
            std::memcpy(got, &records[i].points[p], sizeof got);
            std::memcpy(want, &expected[i].points[p], sizeof want);
            ASSERT_EQ(got[0], want[0]) << "record " << i;
            ASSERT_EQ(got[1], want[1]) << "record " << i;
        }
        ASSERT_EQ(records[i].startPercent, expected[i].startPercent) << "record " << i;
    }
}

QV_Graphics::ShapeEdgeRecord StraightRecord(const QV_Vector2& from, const QV_Vector2& to, float number)
{
    QV_Graphics::ShapeEdgeRecord record;
    record.points[0] = from;
    record.points[1] = from * 0.75f + to * 0.25f;
    record.points[2] = from * 0.25f + to * 0.75f;
    record.points[3] = to;
    record.startPercent = number;
    record.endPercent = number + 0.5f;
    return record;
}

} // namespace

TEST_F(GraphicsShapesTest, ChainingPutsEachRecordAfterTheFirstLaterOneThatMeetsItsEnd)
{
    // Three loops of curves (one passing twice through the same point), scrambled and some
    // turned round; the chain must take, for each record, the first later record that starts
    // or ends where it ends, turning round one that only ends there.
    std::mt19937 random(31);
    std::vector<QV_Graphics::ShapeEdgeRecord> records;
    const float loops[][3] = { { 10, 10, 12 }, { 40, 12, 20 }, { 70, 50, 9 } };
    for (const auto& loop : loops) {
        const int count = static_cast<int>(loop[2]);
        for (int i = 0; i < count; ++i) {
            QV_Graphics::ShapeEdgeRecord record;
            const float a0 = 6.2831853f * i / count, a1 = 6.2831853f * (i + 1) / count;
            // Every fourth point of the second loop is its centre, so that point has many ends.
            const bool centre0 = loop[0] == 40 && i % 4 == 0, centre1 = loop[0] == 40 && (i + 1) % 4 == 0;
            record.points[0] = centre0 ? QV_Vector2(loop[0], loop[1]) : QV_Vector2(loop[0] + 8 * std::cos(a0), loop[1] + 8 * std::sin(a0));
            record.points[3] = centre1 || (i + 1 == count && loop[0] == 40) ? QV_Vector2(loop[0], loop[1])
                                                                             : QV_Vector2(loop[0] + 8 * std::cos(a1), loop[1] + 8 * std::sin(a1));
            record.points[1] = record.points[0] * 0.75f + record.points[3] * 0.25f;
            record.points[2] = record.points[0] * 0.25f + record.points[3] * 0.75f;
            record.startPercent = static_cast<float>(i);
            record.endPercent = static_cast<float>(i + 1);
            records.push_back(record);
        }
    }
    std::shuffle(records.begin(), records.end(), random);
    for (size_t i = 0; i < records.size(); i += 3) {
        std::reverse(records[i].points, records[i].points + 4);
        std::swap(records[i].startPercent, records[i].endPercent);
    }
    ExpectChainedAsGreedySearch(records);
}

TEST_F(GraphicsShapesTest, ChainingFindsTheSameRecordsAmongManyFiguresNearMissesAndBrokenPoints)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Closed figures of four records, whose closing record matches no record left.
    std::vector<QV_Graphics::ShapeEdgeRecord> figures;
    for (int f = 0; f < 30; ++f) {
        const QV_Vector2 origin(unit(random) * 500, unit(random) * 500);
        const QV_Vector2 corners[4] = { origin, origin + QV_Vector2(5, 0), origin + QV_Vector2(5, 5),
                                        origin + QV_Vector2(0, 5) };
        for (int i = 0; i < 4; ++i)
            figures.push_back(StraightRecord(corners[i], corners[(i + 1) % 4], static_cast<float>(figures.size())));
    }
    // Ends a little apart in x around multiples of 0.004, some near enough to chain, some not.
    std::vector<QV_Graphics::ShapeEdgeRecord> nearMisses;
    const float offsets[] = { 0.0f, 0.0009f, -0.0009f, 0.0011f, 0.0019f, -0.0021f, 0.00399f, 0.004f };
    for (int i = 0; i < 48; ++i) {
        const float x = 0.004f * static_cast<float>(i % 6) + offsets[i % 8];
        const float nextX = 0.004f * static_cast<float>((i + 1) % 6) + offsets[(i * 5 + 3) % 8];
        nearMisses.push_back(StraightRecord(QV_Vector2(x, 0.0005f * (i % 3)), QV_Vector2(nextX, 0.0f),
                                            static_cast<float>(i)));
    }
    std::shuffle(nearMisses.begin(), nearMisses.end(), random);
    // Points that are not numbers, infinite or too far out for any bucket, among good ones.
    std::vector<QV_Graphics::ShapeEdgeRecord> broken = figures;
    const float strange[] = { std::nanf(""), INFINITY, -INFINITY, 3e13f, -3e13f, 3e13f };
    for (int i = 0; i < 6; ++i) {
        broken[i * 7].points[3].x = strange[i];
        broken.push_back(StraightRecord(QV_Vector2(strange[i], 1.0f), QV_Vector2(strange[5 - i], 1.0f), 900.0f + i));
    }
    broken.push_back(StraightRecord(QV_Vector2(3e13f, 1.0f), QV_Vector2(1.0f, 1.0f), 950.0f));
    std::shuffle(broken.begin(), broken.end(), random);

    const struct {
        const char* name;
        const std::vector<QV_Graphics::ShapeEdgeRecord>& records;
    } cases[] = { { "figures", figures }, { "near misses", nearMisses }, { "broken points", broken } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectChainedAsGreedySearch(test.records);
    }
}

namespace {

// Whether every pixel drawn lies in a block the marks hold.
::testing::AssertionResult MarksHoldEveryPixel(const TestImage& image, const WrittenBlocks& blocks)
{
    for (int32_t y = 0; y < image.Height(); ++y) {
        std::vector<bool> marked(static_cast<size_t>(image.Width()), false);
        blocks.ForEachRun(y, 0, image.Width() - 1, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x)
                marked[static_cast<size_t>(x)] = true;
        });
        for (int32_t x = 0; x < image.Width(); ++x) {
            if (image.Get(x, y) != Bgra(0, 0, 0, 0) && !marked[static_cast<size_t>(x)])
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " drawn but not marked";
        }
    }
    return ::testing::AssertionSuccess();
}

class WrittenBlocksTest : public GraphicsShapesTest {
protected:
    WrittenBlocksTest() : GraphicsShapesTest(300)
    {
        Clear();
        graphics.SetAntialiasedShapes(true);
        blocks.Start(image.Buffer());
        graphics.fWrittenBlocks = &blocks;
    }

    WrittenBlocks blocks;
};

} // namespace

// The anti-aliased fill marks each block it writes, through every way the sweep hands rows on:
// cells, runs, whole narrow rows and the rows of upright rectangles.
TEST_F(WrittenBlocksTest, AntialiasedFillsAndStrokesMarkEveryBlockTheyWrite)
{
    for (const auto& c : Circle(150.0f, 150.0f, 120.0f)) {
        graphics.BeginShape();
        graphics.AddBezier(c[0], c[1], c[2], c[3]);
        graphics.EndShape();
    }
    graphics.BeginShape();
    for (const auto& c : Circle(40.0f, 250.0f, 30.0f))
        graphics.AddBezier(c[0], c[1], c[2], c[3]);
    graphics.EndShape();
    FillPolygon({ QV_Vector2(200.5f, 10.0f), QV_Vector2(290.0f, 10.0f), QV_Vector2(290.0f, 60.25f),
                  QV_Vector2(200.5f, 60.25f) });
    FillPolygon({ QV_Vector2(3.0f, 3.0f), QV_Vector2(6.5f, 90.0f), QV_Vector2(4.0f, 91.0f) });
    graphics.StrokeBezier(QV_Vector2(10.0f, 280.0f), QV_Vector2(100.0f, 200.0f), QV_Vector2(200.0f, 290.0f),
                          QV_Vector2(295.0f, 120.0f), 3.0f, 7.0f, 0.0f, 1.0f);
    graphics.FillDot(9.0f, 70.0f, 20.0f);
    ASSERT_GT(Count(), 1000);
    EXPECT_TRUE(blocks.Valid());
    EXPECT_TRUE(MarksHoldEveryPixel(image, blocks));
}

// Writers that keep no marks spoil them: aliased fills, the other fill modes and lines.
TEST_F(WrittenBlocksTest, WritersWithoutMarksSpoilThem)
{
    const auto aliasedFill = [this] {
        graphics.SetAntialiasedShapes(false);
        FillPolygon({ QV_Vector2(10.0f, 10.0f), QV_Vector2(50.0f, 12.0f), QV_Vector2(20.0f, 40.0f) });
    };
    const auto pixelLine = [this] { graphics.DrawPixelLine(5.0f, 5.0f, 80.0f, 30.0f); };
    const auto smoothLine = [this] { graphics.AntialiasedLine(5.0f, 5.0f, 80.0f, 30.0f); };
    const std::function<void()> writers[] = { aliasedFill, pixelLine, smoothLine };
    for (const auto& write : writers) {
        blocks.Start(image.Buffer());
        graphics.SetAntialiasedShapes(true);
        write();
        EXPECT_FALSE(blocks.Valid());
    }
    // Marks of another image are not this target's.
    TestImage other(8, 8);
    blocks.Start(other.Buffer());
    graphics.BeginShape();
    for (const auto& c : Circle(150.0f, 150.0f, 20.0f))
        graphics.AddBezier(c[0], c[1], c[2], c[3]);
    graphics.EndShape();
    bool anyMarked = false;
    for (int32_t y = 0; y < other.Height(); ++y)
        blocks.ForEachRun(y, 0, other.Width() - 1, [&](int32_t, int32_t) { anyMarked = true; });
    EXPECT_FALSE(anyMarked);
}

// The drawing context's figures: rectangles, selection rectangles, ovals, circles, rounded
// rectangles, markers and the bevel box, painted into tiny images.
#include "framework/graphics/context/qv_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::Pixel;
using test::ColorOf;
using test::TestImage;

namespace {

// A context that records what every shape's EndShape answered, through the virtual call.
class RecordingGraphics : public QV_Graphics {
public:
    // The qualified call runs the base class's work; an unqualified one would call this override
    // again without end. The answer is passed on unchanged, so recording does not alter what the
    // caller sees.
    bool EndShape() override
    {
        const bool closed = QV_Graphics::EndShape();
        fShapes.push_back(closed);
        return closed;
    }
    // One entry per EndShape, in call order. An empty list therefore shows that a figure was
    // painted without a shape, and a test that checks several figures in turn has to clear it
    // between them.
    std::vector<bool> fShapes;
};

// Gives the tests a cleared image, a recording context that paints into it in opaque white, and
// ways to read the result back. The size is a parameter so that a derived fixture can work on a
// smaller image.
class GraphicsPrimitives : public test::ImageTest {
protected:
    explicit GraphicsPrimitives(int32_t width = 32, int32_t height = 32) : image(width, height)
    {
        graphics.SetTarget(&image.Buffer());
        graphics.SetColor(ColorOf(255, 255, 255, 255));
    }

    // The painted pixels as rows of '#' and '.', for readable comparisons of small figures.
    std::string Picture(int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        // Both ends of the rows and columns are included, and each row ends in a newline, the last
        // one too, so expected strings need that final newline as well.
        std::string rows;
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x)
                rows += image.Get(x, y).a != 0 ? '#' : '.';
            rows += '\n';
        }
        return rows;
    }

    // Any alpha above zero counts, so an opaque black pixel is painted and so is a faintly covered
    // one.
    bool Painted(int32_t x, int32_t y) const { return image.Get(x, y).a != 0; }

    // Pixels painted inside and outside the inclusive rectangle.
    void CountAround(int32_t left, int32_t top, int32_t right, int32_t bottom, int& inside, int& outside) const
    {
        // The counts start afresh on each call, so a test may pass the same two variables again.
        inside = outside = 0;
        for (int32_t y = 0; y < image.Height(); ++y) {
            for (int32_t x = 0; x < image.Width(); ++x) {
                // The loops walk the image and not the rectangle, so a rectangle reaching past the
                // border is counted by its visible part.
                const bool in = x >= left && x <= right && y >= top && y <= bottom;
                (in ? inside : outside) += Painted(x, y) ? 1 : 0;
            }
        }
    }

    // Must stay ahead of the context: members are built in this order and destroyed in reverse, so
    // the buffer whose address the context was given outlives it.
    TestImage image;
    RecordingGraphics graphics;
};

// Bgra takes blue first while ColorOf takes red first, so ColorOf(10, 20, 30, 255) is compared
// with Bgra(30, 20, 10, 255).
const Pixel kWhite = Bgra(255, 255, 255, 255);
const Pixel kBlack = Bgra(0, 0, 0, 255);
const Pixel kNone = Bgra(0, 0, 0, 0);

} // namespace

TEST_F(GraphicsPrimitives, FillRectStoresAnOpaqueColourInExactlyTheCoveredPixelsWithoutAShape)
{
    graphics.SetColor(ColorOf(10, 20, 30, 255));
    // The right and bottom edges belong to the rectangle: columns and rows 10 to 19 make 10 * 10 =
    // 100 pixels.
    graphics.FillRect(10, 10, 19, 19);
    int inside = 0, outside = 0;
    CountAround(10, 10, 19, 19, inside, outside);
    EXPECT_EQ(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(image.Get(10, 10), Bgra(30, 20, 10, 255));
    EXPECT_EQ(image.Get(19, 19), Bgra(30, 20, 10, 255));
    EXPECT_TRUE(graphics.fShapes.empty());
}

TEST_F(GraphicsPrimitives, FillRectBlendsATranslucentColourThroughAShapeOverTheSamePixels)
{
    image.Fill(Bgra(0, 0, 200, 255));
    graphics.SetColor(ColorOf(0, 0, 255, 128));
    graphics.FillRect(10, 10, 19, 19);
    // Exactly one shape, and a closed one. With alpha 255 the same rectangle needs none.
    ASSERT_EQ(graphics.fShapes, std::vector<bool>{ true });
    // The colour weighs 128 and the backdrop 255 - 128 = 127. Blue comes from the colour, red from
    // the backdrop's 200, and alpha stays 255 because the backdrop is opaque.
    const Pixel blended = Bgra(test::Mul(128, 255) + test::Mul(127, 0), 0, test::Mul(127, 200), 255);
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const bool in = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            ASSERT_EQ(image.Get(x, y), in ? blended : Bgra(0, 0, 200, 255)) << x << ", " << y;
        }
    }
}

TEST_F(GraphicsPrimitives, FillRectCoversTheSamePixelsWithAndWithoutAntialiasedShapes)
{
    // A small square, a single pixel, one column, two rows, and a rectangle that runs past the
    // right and bottom borders.
    const int32_t rects[][4] = { { 4, 4, 7, 7 }, { 0, 0, 0, 0 }, { 10, 3, 10, 12 }, { 2, 20, 29, 21 }, { 25, 25, 40, 40 } };
    for (const auto& rect : rects) {
        std::string pictures[2];
        for (int antialiased = 0; antialiased < 2; ++antialiased) {
            // What counts as painted is alpha above zero, so the previous round's pixels have to
            // go first.
            image.Fill(kNone);
            graphics.SetAntialiasedShapes(antialiased != 0);
            // Alpha 128 sends the fill through a shape, which is where the antialiased setting
            // could make a difference; an opaque colour might be stored directly.
            graphics.SetColor(ColorOf(200, 100, 50, 128));
            graphics.FillRect(rect[0], rect[1], rect[2], rect[3]);
            pictures[antialiased] = Picture(0, 0, 31, 31);
            int inside = 0, outside = 0;
            CountAround(rect[0], rect[1], rect[2], rect[3], inside, outside);
            EXPECT_EQ(outside, 0) << rect[0] << ", " << rect[1] << " antialiased " << antialiased;
            // The expected size is cut at the last column and row: the rectangle from 25 to 40
            // keeps 31 - 25 + 1 = 7 of each, so 49 pixels.
            const int32_t columns = std::min(rect[2], 31) - rect[0] + 1, rows = std::min(rect[3], 31) - rect[1] + 1;
            EXPECT_EQ(inside, columns * rows) << rect[0] << ", " << rect[1] << " antialiased " << antialiased;
        }
        EXPECT_EQ(pictures[0], pictures[1]);
    }
}

TEST_F(GraphicsPrimitives, FillRectWithATransparentColourChangesNothing)
{
    graphics.SetColor(ColorOf(255, 255, 255, 0));
    graphics.FillRect(0, 0, 31, 31);
    EXPECT_EQ(test::CountPainted(image), 0);
    EXPECT_TRUE(graphics.fShapes.empty());
}

TEST_F(GraphicsPrimitives, FillRectTakesTheShapePathUnderARotationOrAMask)
{
    // A turn by 0 moves no pixel, yet the opaque rectangle now takes the shape path: the choice
    // does not depend on the angle being visible.
    graphics.Rotate(0.0f);
    graphics.FillRect(4, 4, 7, 7);
    EXPECT_EQ(graphics.fShapes.size(), 1u);
    int inside = 0, outside = 0;
    CountAround(4, 4, 7, 7, inside, outside);
    EXPECT_EQ(inside, 16);
    EXPECT_EQ(outside, 0);

    graphics.EndDraw();
    graphics.PushMask(true);
    graphics.FillRect(20, 20, 21, 21);
    // The list still holds the entry from the rotated fill, so 2 means that this rectangle added
    // one of its own.
    EXPECT_EQ(graphics.fShapes.size(), 2u);
    EXPECT_TRUE(Painted(20, 20));
}

TEST_F(GraphicsPrimitives, FillRectFollowsTheMatrixAndStaysInsideTheClipAndTheTarget)
{
    graphics.SetClipRect(2, 2, 29, 29);
    graphics.Translate(-10.0f, 20.0f);
    graphics.FillRect(0, 0, 15, 15); // pixels (-10, 20) to (5, 35)
    int inside = 0, outside = 0;
    CountAround(2, 20, 5, 29, inside, outside);
    // Columns -10 to 5 meet the clip at 2, leaving 2 to 5; rows 20 to 35 meet it at 29, leaving 20
    // to 29.
    EXPECT_EQ(inside, 4 * 10);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(GraphicsPrimitives, FillRectFillsEveryDepthInItsOwnPixelForm)
{
    for (int32_t depth : { 8, 15, 16 }) {
        SCOPED_TRACE(depth);
        // Each depth gets its own image and context, because the fixture's pair is set up once for
        // a single depth.
        TestImage small(8, 8, depth);
        QV_Graphics context;
        context.SetTarget(&small.Buffer());
        context.SetColor(ColorOf(255, 0, 0, 255));
        context.FillRect(2, 3, 4, 5);
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool in = x >= 2 && x <= 4 && y >= 3 && y <= 5;
                // Value reads the raw stored pixel, which is compared with the colour converted to
                // that depth; outside the rectangle it has to be zero still.
                ASSERT_EQ(small.Value(x, y), in ? test::PixelForm(depth, ColorOf(255, 0, 0, 255)) : 0u);
            }
        }
        EXPECT_TRUE(small.GuardsIntact());
    }
}

TEST_F(GraphicsPrimitives, FrameRectOutlinesTheRectangleWithThePen)
{
    // Both corners lie on the outline, so the frame is 5 columns by 4 rows with a hollow middle of
    // 3 by 2.
    graphics.FrameRect(1, 1, 5, 4);
    EXPECT_EQ(Picture(0, 0, 6, 5), ".......\n"
                                   ".#####.\n"
                                   ".#...#.\n"
                                   ".#...#.\n"
                                   ".#####.\n"
                                   ".......\n");
}

TEST_F(GraphicsPrimitives, SelectionRectInvertsEverySecondOutlinePixelAndTwiceRestoresThePicture)
{
    // Blue follows the column and green the row, so each pixel differs from its neighbours and an
    // inversion in the wrong place shows. The largest value is 31 * 7 = 217, which still fits a
    // byte.
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            image.Set(x, y, Bgra(x * 7, y * 5, 100, 255));
    }
    TestImage original(image.Width(), image.Height());
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            original.Set(x, y, image.Get(x, y));
    }
    // The matrix plays no part: the rectangle is in pixels.
    graphics.Translate(5.0f, 5.0f);

    graphics.SelectionRect(2, 3, 12, 9, false);
    // Counted from the corner (2, 3), this pixel is two steps along and is inverted, while (3, 3)
    // is one step along and is left. Blue was 4 * 7 = 28 and green 3 * 5 = 15; alpha is not
    // inverted.
    EXPECT_EQ(image.Get(4, 3), Bgra(255 - 28, 255 - 15, 155, 255));
    EXPECT_EQ(image.Get(2, 5), Bgra(255 - 14, 255 - 25, 155, 255));
    EXPECT_EQ(image.Get(3, 3), original.Get(3, 3));
    EXPECT_EQ(image.Get(6, 6), original.Get(6, 6));
    // Inverting twice gives 255 - (255 - v) = v, so the same call with the same arguments takes
    // the rectangle away again.
    graphics.SelectionRect(2, 3, 12, 9, false);
    EXPECT_TRUE(image.SamePixels(original));

    // With the last argument true the inside is inverted too: (6, 6) was untouched above and
    // changes now. Column 13 is the first one past the right edge.
    graphics.SelectionRect(2, 3, 12, 9, true);
    EXPECT_EQ(image.Get(6, 6), Bgra(255 - 42, 255 - 30, 155, 255));
    EXPECT_EQ(image.Get(13, 6), original.Get(13, 6));
    graphics.SelectionRect(2, 3, 12, 9, true);
    EXPECT_TRUE(image.SamePixels(original));
}

TEST_F(GraphicsPrimitives, FilledOvalsCirclesAndRoundedRectanglesAreClosedShapesInsideTheirBox)
{
    // The lambdas capture nothing, so they convert to plain function pointers and take the context
    // as an argument.
    struct Case {
        const char* name;
        void (*draw)(QV_Graphics&);
        int32_t left, top, right, bottom;
    };
    const Case cases[] = {
        { "oval", [](QV_Graphics& g) { g.FillOval(2, 4, 29, 19); }, 2, 4, 29, 19 },
        { "circle", [](QV_Graphics& g) { g.FillCircle(10.0f, 15.0f, 15.0f); }, 5, 5, 25, 25 },
        { "rounded", [](QV_Graphics& g) { g.FillRoundRect(6.0f, 3, 3, 28, 20); }, 3, 3, 28, 20 },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        image.Fill(kNone);
        // Cleared for each figure so that the comparison below demands exactly one closed shape
        // from this figure alone.
        graphics.fShapes.clear();
        one.draw(graphics);
        EXPECT_EQ(graphics.fShapes, std::vector<bool>{ true });
        int inside = 0, outside = 0;
        CountAround(one.left, one.top, one.right, one.bottom, inside, outside);
        EXPECT_EQ(outside, 0);
        // Integer division rounds down, so the oval's centre is (15, 11) instead of (15.5, 11.5),
        // still well inside.
        const int32_t centerX = (one.left + one.right) / 2, centerY = (one.top + one.bottom) / 2;
        EXPECT_TRUE(Painted(centerX, centerY));
        // Tested one pixel in from the box, which leaves the outermost column and row free to be
        // painted or not.
        EXPECT_TRUE(Painted(one.left + 1, centerY));
        EXPECT_TRUE(Painted(centerX, one.top + 1));
        // The corners of the box are cut away.
        EXPECT_FALSE(Painted(one.left, one.top));
        EXPECT_FALSE(Painted(one.right, one.bottom));
    }
}

TEST(QV_GraphicsFigures, TheWideOvalAndTheCircleOfTheExamplesAreClosed)
{
    // A plain TEST has no fixture to prepare anything, so the tables are built here before the
    // first drawing.
    BuildAlphaTables();
    TestImage image(110, 110);
    RecordingGraphics graphics;
    graphics.SetTarget(&image.Buffer());
    graphics.FillOval(0, 0, 100, 50);
    graphics.FillCircle(25.0f, 50.0f, 25.0f);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(graphics.fShapes, (std::vector<bool>{ true, true }));
}

namespace {

// The oval of the box (l, t, r, b) as four arcs with handles kx and ky: left to top, top to
// right, left to bottom, bottom to right.
void FillOvalArcs(QV_Graphics& g, float l, float t, float r, float b, float kx, float ky)
{
    // Each end of an arc is shared with one other arc, which is what closes the outline. Both
    // halves run from left to right, so the pieces do not form a loop in one direction.
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    g.BeginShape();
    g.AddBezier(QV_Vector2(l, cy), QV_Vector2(l, cy - ky), QV_Vector2(cx - kx, t), QV_Vector2(cx, t));
    g.AddBezier(QV_Vector2(cx, t), QV_Vector2(cx + kx, t), QV_Vector2(r, cy - ky), QV_Vector2(r, cy));
    g.AddBezier(QV_Vector2(l, cy), QV_Vector2(l, cy + ky), QV_Vector2(cx - kx, b), QV_Vector2(cx, b));
    g.AddBezier(QV_Vector2(cx, b), QV_Vector2(cx + kx, b), QV_Vector2(r, cy + ky), QV_Vector2(r, cy));
    g.EndShape();
}

// The rounded rectangle of corner radius R as its four corner arcs with handles k, then its sides.
void FillRoundRectArcs(QV_Graphics& g, float R, float l, float t, float r, float b, float k)
{
    // Each arc ends R away from its corner along the two sides, and the edges below join those
    // ends. When the height is 2 * R, as with radius 48 and rows 2 to 98, the two upright edges
    // have no length.
    g.BeginShape();
    g.AddBezier(QV_Vector2(l, t + R), QV_Vector2(l, t + R - k), QV_Vector2(l + R - k, t), QV_Vector2(l + R, t));
    g.AddBezier(QV_Vector2(r, t + R), QV_Vector2(r, t + R - k), QV_Vector2(r - R + k, t), QV_Vector2(r - R, t));
    g.AddBezier(QV_Vector2(l, b - R), QV_Vector2(l, b - R + k), QV_Vector2(l + R - k, b), QV_Vector2(l + R, b));
    g.AddBezier(QV_Vector2(r, b - R), QV_Vector2(r, b - R + k), QV_Vector2(r - R + k, b), QV_Vector2(r - R, b));
    g.AddEdge(QV_Vector2(l + R, t), QV_Vector2(r - R, t));
    g.AddEdge(QV_Vector2(l + R, b), QV_Vector2(r - R, b));
    g.AddEdge(QV_Vector2(l, t + R), QV_Vector2(l, b - R));
    g.AddEdge(QV_Vector2(r, t + R), QV_Vector2(r, b - R));
    g.EndShape();
}

} // namespace

TEST(QV_GraphicsFigures, HandlesLieAtNineThirtySecondsOfTheBoxOrNineSixteenthsOfTheRadius)
{
    BuildAlphaTables();
    // One image each for the library's figure, the hand-built copy and the copy with the other
    // handles. None of the contexts sets a colour, so they differ in their outlines alone.
    TestImage drawn(140, 100), built(140, 100), usual(140, 100);
    QV_Graphics figures, byHand, withUsualHandles;
    figures.SetTarget(&drawn.Buffer());
    byHand.SetTarget(&built.Buffer());
    withUsualHandles.SetTarget(&usual.Buffer());
    // The circle constant often used instead, 0.5523 of the radius, draws another outline here.
    const float usualScale = 0.5523f / 0.5625f;
    struct Case {
        const char* name;
        void (*draw)(QV_Graphics&);
        void (*build)(QV_Graphics&, float);
    };
    // The scale s multiplies the handles: 1 keeps them, and the other constant turns 27 into about
    // 26.5. For the oval, 128 * 9 / 32 = 36 and 64 * 9 / 32 = 18.
    const Case cases[] = {
        // 128 x 64: handles 36 and 18 from the arc ends.
        { "oval", [](QV_Graphics& g) { g.FillOval(4, 6, 132, 70); },
          [](QV_Graphics& g, float s) { FillOvalArcs(g, 4, 6, 132, 70, 36 * s, 18 * s); } },
        // Radius 48: handles 27.
        { "circle", [](QV_Graphics& g) { g.FillCircle(48.0f, 70.0f, 50.0f); },
          [](QV_Graphics& g, float s) { FillOvalArcs(g, 22, 2, 118, 98, 27 * s, 27 * s); } },
        { "rounded rectangle", [](QV_Graphics& g) { g.FillRoundRect(48.0f, 4, 2, 136, 98); },
          [](QV_Graphics& g, float s) { FillRoundRectArcs(g, 48, 4, 2, 136, 98, 27 * s); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawn.Fill(kNone);
        built.Fill(kNone);
        usual.Fill(kNone);
        c.draw(figures);
        c.build(byHand, 1.0f);
        c.build(withUsualHandles, usualScale);
        EXPECT_TRUE(drawn.SamePixels(built));
        // Half a pixel of handle has to show in the picture; otherwise the equality above would
        // prove little about the handle length.
        EXPECT_FALSE(drawn.SamePixels(usual));
    }
}

TEST_F(GraphicsPrimitives, AFilledCircleMatchesTheDiscItApproximates)
{
    graphics.FillCircle(12.0f, 16.0f, 16.0f);
    int wrong = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            // Pixels between 11 and 13 from the centre may go either way, one pixel on each side
            // of the radius 12. Nearer ones must be painted and farther ones must not.
            const double distance = std::hypot(x - 16.0, y - 16.0);
            if (distance < 11.0 && !Painted(x, y))
                ++wrong;
            if (distance > 13.0 && Painted(x, y))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GraphicsPrimitives, FramedFiguresDrawOnlyTheirOutline)
{
    graphics.FrameOval(2, 4, 29, 19);
    // The middle of rows 4 to 19 is 11.5, so the leftmost point may land on row 11 or 12. The top
    // point has the same choice between columns 15 and 16.
    EXPECT_TRUE(Painted(2, 12) || Painted(2, 11));
    EXPECT_TRUE(Painted(15, 4) || Painted(16, 4));
    EXPECT_FALSE(Painted(15, 12));
    EXPECT_FALSE(Painted(2, 4));

    image.Fill(kNone);
    graphics.FrameCircle(10.0f, 15.0f, 15.0f);
    EXPECT_TRUE(Painted(5, 15));
    EXPECT_TRUE(Painted(25, 15));
    EXPECT_TRUE(Painted(15, 5));
    EXPECT_TRUE(Painted(15, 25));
    EXPECT_FALSE(Painted(15, 15));

    image.Fill(kNone);
    graphics.SetSmoothing(true);
    graphics.FrameRoundRect(5.0f, 3, 3, 28, 20);
    // The figure turns smoothing off for its sides, so the caller's setting has to be back
    // afterwards.
    EXPECT_TRUE(graphics.fSmoothing);
    // The straight sides are drawn unsmoothed, so they are solid.
    EXPECT_EQ(image.Get(15, 3), kWhite);
    EXPECT_EQ(image.Get(3, 12), kWhite);
    EXPECT_EQ(image.Get(28, 12), kWhite);
    EXPECT_EQ(image.Get(15, 20), kWhite);
    EXPECT_FALSE(Painted(15, 12));
    EXPECT_FALSE(Painted(3, 3));
}

TEST_F(GraphicsPrimitives, CurvedFiguresDrawWithoutEdgeNoiseAndLeaveItSwitchedOn)
{
    // The same two figures are drawn here in the same order by a context without noise, as the
    // picture to match.
    TestImage plain(32, 32);
    QV_Graphics reference;
    reference.SetTarget(&plain.Buffer());
    reference.SetColor(ColorOf(255, 255, 255, 255));
    reference.FillCircle(10.0f, 15.0f, 15.0f);
    reference.FrameRoundRect(4.0f, 1, 1, 30, 30);

    graphics.SetEdgeNoise(8, 4, 3);
    graphics.FillCircle(10.0f, 15.0f, 15.0f);
    graphics.FrameRoundRect(4.0f, 1, 1, 30, 30);
    // Noise must still be on for the caller, although the identical pictures show it had no part
    // in these figures.
    EXPECT_TRUE(graphics.fEdgeNoise);
    EXPECT_TRUE(image.SamePixels(plain));
}

TEST_F(GraphicsPrimitives, AMarkerIsAFiveByFiveOutlineAroundTheRoundedPoint)
{
    // The point rounds to (10, 10), and the outline reaches two pixels each way, from 8 to 12.
    graphics.DrawMarker(9.6f, 10.4f);
    EXPECT_EQ(Picture(7, 7, 13, 13), ".......\n"
                                     ".#####.\n"
                                     ".#...#.\n"
                                     ".#...#.\n"
                                     ".#...#.\n"
                                     ".#####.\n"
                                     ".......\n");
}

TEST_F(GraphicsPrimitives, AMarkerFarLeftOfTheClipIsDroppedAndOneNearItIsCut)
{
    graphics.SetClipRect(10, 0, 31, 31);
    // Columns 5 to 9 all lie left of the clip at 10. Around 9 the marker spans 7 to 11, so 10 and
    // 11 remain.
    graphics.DrawMarker(7.0f, 16.0f);
    EXPECT_EQ(test::CountPainted(image), 0);
    graphics.DrawMarker(9.0f, 16.0f);
    // Only the right column and the two row ends inside the clip remain.
    EXPECT_EQ(Picture(6, 13, 12, 19), ".......\n"
                                      "....##.\n"
                                      ".....#.\n"
                                      ".....#.\n"
                                      ".....#.\n"
                                      "....##.\n"
                                      ".......\n");
}

TEST_F(GraphicsPrimitives, MarkersDrawThePlainColourUnblendedAndNothingBehindTheEye)
{
    image.Fill(Bgra(0, 0, 255, 255));
    graphics.SetColor(ColorOf(0, 255, 0, 10));
    graphics.DrawMarker(5.0f, 5.0f);
    // Alpha 10 would barely tint the red backdrop if blended; instead the colour is stored as it
    // is, alpha included. (3, 3) is the corner of the marker around (5, 5).
    EXPECT_EQ(image.Get(3, 3), Bgra(0, 255, 0, 10));

    image.Fill(kNone);
    QV_Matrix behind;
    // This makes w = -1 for every point, so all three kinds of marker are dropped wherever they
    // are placed.
    behind[15] = -1.0f;
    graphics.ApplyMatrix(behind);
    graphics.DrawMarker(5.0f, 5.0f);
    graphics.DrawSquareMarker(5.0f, 5.0f, 0.0f);
    graphics.DrawFatMarker(5.0f, 5.0f, 3.0f);
    EXPECT_EQ(test::CountPainted(image), 0);
}

TEST_F(GraphicsPrimitives, ASquareMarkerProjectsItsThreeDimensionalPoint)
{
    QV_Matrix depthMovesRight;
    depthMovesRight[8] = 1.0f; // x += z
    graphics.ApplyMatrix(depthMovesRight);
    graphics.DrawSquareMarker(5.0f, 10.0f, 7.0f);
    // The depth moves x to 5 + 7 = 12, so the marker spans columns 10 to 14. Were z ignored, its
    // corner would be at (3, 8), which has to stay empty.
    EXPECT_TRUE(Painted(10, 8));
    EXPECT_TRUE(Painted(14, 12));
    EXPECT_FALSE(Painted(3, 8));
}

TEST_F(GraphicsPrimitives, AFatMarkerIsASquareOfTwiceTheRoundedHalfSize)
{
    // 1.6 rounds to 2, and the square runs from 10 - 2 = 8 up to but not including 10 + 2 = 12,
    // which makes four pixels a side.
    graphics.DrawFatMarker(10.0f, 10.0f, 1.6f);
    EXPECT_EQ(Picture(7, 7, 12, 12), "......\n"
                                     ".####.\n"
                                     ".####.\n"
                                     ".####.\n"
                                     ".####.\n"
                                     "......\n");
    image.Fill(kNone);
    // A half size far beyond the image must be cut to it: all 1024 pixels are painted and nothing
    // is written around them.
    graphics.DrawFatMarker(10.0f, 10.0f, 1.0e9f);
    EXPECT_EQ(test::CountPainted(image), 32 * 32);
    EXPECT_TRUE(image.GuardsIntact());
}

namespace {

// Shares a 16 by 16 image and two gradient colours. Red and blue run in opposite directions while
// green stays at 100, so a pixel's blue tells how far along the gradient it is. The second colour
// has alpha 40, yet the boxes are expected opaque.
class BevelBox : public GraphicsPrimitives {
protected:
    BevelBox() : GraphicsPrimitives(16, 16) {}

    const rgb_color kFirst = ColorOf(0, 100, 200, 255);
    const rgb_color kSecond = ColorOf(200, 100, 0, 40);
};

} // namespace

TEST_F(BevelBox, AVerticalBoxRunsFromTheFirstColourOnTheTopRowToTheSecondOnTheBottom)
{
    graphics.SetColor(ColorOf(1, 2, 3, 77));
    graphics.DrawBevelBox(0.0f, true, kFirst, kSecond, 2, 4, 12, 8);
    EXPECT_EQ(image.Get(2, 4), Bgra(200, 100, 0, 255));
    // Rows 4 to 8 make four steps. Row 6 is halfway, so blue and red are both 100; row 5 is a
    // quarter of the way, so blue is 200 - 50 = 150 and red is 50.
    EXPECT_EQ(image.Get(12, 6), Bgra(100, 100, 100, 255));
    EXPECT_EQ(image.Get(7, 8), Bgra(0, 100, 200, 255));
    EXPECT_EQ(image.Get(7, 5), Bgra(150, 100, 50, 255));
    int inside = 0, outside = 0;
    CountAround(2, 4, 12, 8, inside, outside);
    EXPECT_EQ(inside, 11 * 5);
    EXPECT_EQ(outside, 0);
    // The caller's colour and smoothing come back.
    EXPECT_EQ(graphics.fColor32, PackPixel32(ColorOf(1, 2, 3, 77)));
    EXPECT_FALSE(graphics.fSmoothing);
}

TEST_F(BevelBox, AHorizontalBoxRunsAlongTheColumns)
{
    // Switched on beforehand, so that the last check shows the setting being put back and not
    // merely left off.
    graphics.SetSmoothing(true);
    graphics.DrawBevelBox(0.0f, false, kFirst, kSecond, 0, 0, 4, 3);
    EXPECT_EQ(image.Get(0, 3), Bgra(200, 100, 0, 255));
    // Columns 0 to 4 make four steps, so column 2 is halfway; the row plays no part.
    EXPECT_EQ(image.Get(2, 0), Bgra(100, 100, 100, 255));
    EXPECT_EQ(image.Get(4, 1), Bgra(0, 100, 200, 255));
    EXPECT_TRUE(graphics.fSmoothing);
}

TEST_F(BevelBox, APixelWideBoxShowsTheFirstColour)
{
    // First and last column are the same here, so the gradient has no length to divide by, and the
    // first colour is used.
    graphics.DrawBevelBox(0.0f, false, kFirst, kSecond, 5, 2, 5, 9);
    EXPECT_EQ(image.Get(5, 2), Bgra(200, 100, 0, 255));
    EXPECT_EQ(image.Get(5, 9), Bgra(200, 100, 0, 255));
}

TEST_F(BevelBox, OnlyThePixelsTheBoxCoversAreRecolouredEvenWhereTheyWereBlack)
{
    // Black is an ordinary picture colour here, so the box must tell its own pixels from the
    // backdrop by something other than their being black.
    image.Fill(kBlack);
    graphics.SetClipRect(0, 0, 15, 10);
    // Giving the same colour twice makes the gradient flat, so any covered pixel can be checked
    // against one value.
    graphics.DrawBevelBox(4.0f, true, kFirst, kFirst, 1, 1, 14, 14);
    // The rounded-off corner and the rows below the clip keep their black.
    EXPECT_EQ(image.Get(1, 1), kBlack);
    EXPECT_EQ(image.Get(7, 12), kBlack);
    EXPECT_EQ(image.Get(0, 7), kBlack);
    // Black pixels under the box take the gradient.
    EXPECT_EQ(image.Get(7, 7), Bgra(200, 100, 0, 255));
    EXPECT_EQ(image.Get(2, 7), Bgra(200, 100, 0, 255));
}

TEST_F(BevelBox, OtherDepthsAreLeftAlone)
{
    TestImage small(8, 8, 16);
    QV_Graphics context;
    context.SetTarget(&small.Buffer());
    context.DrawBevelBox(0.0f, true, kFirst, kSecond, 0, 0, 7, 7);
    // A 16-bit target keeps its zeros: the box is not drawn there at all, not even in a plain
    // colour.
    EXPECT_EQ(small.Value(3, 3), 0u);
    EXPECT_TRUE(small.GuardsIntact());
}

// Brush dabs: their size and turn, jitter draws per dab position, the screen Bezier stamper's
// box and steps, the world stamper in front of and behind the eye, and stamping along curves.
#include "lib_kavo/draw/xgraphics.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/values/mersennetwister.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::FilledImage;
using test::MakeCurve;

namespace {

const uint32_t kRed = 0xFFFF0000;

class XGraphicsBrushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        // The brush: red in its top quarter, transparent below (texture rows run 0 to 4 over
        // the dab, the last only at its bottom edge).
        brush.reset(new FilledImage(1, 5, 32));
        brush->SetRaw(0, 0, kRed);
        Target(40, 40);
    }

    // Pixel view: world units are pixels.
    void Target(int32_t width, int32_t height)
    {
        image.reset(new FilledImage(width, height, 32));
        ASSERT_EQ(graphics.SetTarget(&image->buffer), 0);
        graphics.SetTexture(&brush->buffer);
        graphics.BeginDraw();
    }

    // A straight Bezier of three pixels from (x, y) in a direction.
    static void Straight(QV_Vector2 points[4], float x, float y, float dx, float dy)
    {
        for (int32_t i = 0; i < 4; ++i)
            points[i] = QV_Vector2(x + dx * i, y + dy * i);
    }

    // Where the red half of a dab centred on (20, 20) lies: "up", "right", "down" or "left",
    // from probes 8 pixels out.
    std::string TopSide() const
    {
        const struct {
            int32_t x, y;
            const char* side;
        } probes[] = {{20, 12, "up"}, {28, 20, "right"}, {20, 28, "down"}, {12, 20, "left"}};
        std::string side;
        for (const auto& probe : probes) {
            if (image->Raw(probe.x, probe.y) == kRed)
                side += probe.side;
        }
        return side;
    }

    // How many values the context's generator gave since it was seeded with seed.
    int32_t DrawsSince(uint32_t seed)
    {
        const uint32_t next = graphics.Random().NextInt();
        MersenneTwister reference;
        reference.Seed(seed);
        for (int32_t draws = 0; draws < 10000; ++draws) {
            if (reference.NextInt() == next)
                return draws;
        }
        return -1;
    }

    std::unique_ptr<FilledImage> brush;
    std::unique_ptr<FilledImage> image;
    XGraphics graphics;
    K_Mesh mesh;
};

} // namespace

TEST_F(XGraphicsBrushTest, ADabIsATextureSquareOneAndAQuarterWidthsAcross)
{
    // Spacing so wide that one dab is all a short stroke gets.
    FilledImage solid(1, 1, 32);
    solid.SetRaw(0, 0, kRed);
    for (const QV_Point size : {QV_Point(40, 40), QV_Point(60, 40), QV_Point(40, 60)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        Target(size.x, size.y);
        graphics.SetTexture(&solid.buffer);
        QV_Vector2 points[4];
        Straight(points, 20, 20, 1, 0);
        graphics.StampBrushScreenBezier(points, 16.0f, 16.0f, false, 0.0f, 100.0f, 0.0f, 1e9f);
        int32_t columns = 0, rows = 0;
        for (int32_t i = 0; i < 40; ++i) {
            columns += image->Raw(i, 20) != 0;
            rows += image->Raw(20, i) != 0;
        }
        EXPECT_EQ(columns, 20);
        EXPECT_EQ(rows, 20);
    }
}

TEST_F(XGraphicsBrushTest, AlignTurnsTheBrushesTopAlongTheStrokeAndWithoutItEveryDabStandsUpright)
{
    struct Case {
        float dx, dy;
        bool align;
        const char* top;
    };
    const Case cases[] = {
        {1, 0, false, "up"},   {-1, 0, false, "up"},   {0, 1, false, "up"},    {0, -1, false, "up"},
        {1, 0, true, "right"}, {-1, 0, true, "left"},  {0, 1, true, "down"},   {0, -1, true, "up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.dx << ", " << c.dy << (c.align ? ", aligned" : ""));
        Target(40, 40);
        QV_Vector2 points[4];
        Straight(points, 20, 20, c.dx, c.dy);
        graphics.StampBrushScreenBezier(points, 16.0f, 16.0f, c.align, 0.0f, 100.0f, 0.0f, 1e9f);
        EXPECT_EQ(TopSide(), c.top);
    }
}

TEST_F(XGraphicsBrushTest, EveryDabPositionDrawsOneJitterValueStampedOrNot)
{
    QV_Vector2 points[4];
    Straight(points, 5, 20, 10, 0);
    // Spacing 0: each position advances by twice 1 / step limit.
    for (int32_t limit : {128, 32}) {
        SCOPED_TRACE(testing::Message() << "step limit " << limit);
        graphics.fMaxCurveSegments = limit;
        graphics.Random().Seed(7);
        graphics.StampBrushScreenBezier(points, 4.0f, 4.0f, false, 0.0f, 0.0f, 5.0f, 6.0f);
        EXPECT_EQ(DrawsSince(7), limit / 2);
    }
    EXPECT_EQ(image->CountOthers(), 0);
}

TEST_F(XGraphicsBrushTest, ReseedingRepeatsTheJitteredDabsExactly)
{
    QV_Vector2 points[4] = {QV_Vector2(5, 20), QV_Vector2(15, 5), QV_Vector2(25, 35), QV_Vector2(35, 20)};
    const auto stroke = [&](uint32_t seed) {
        Target(40, 40);
        graphics.Random().Seed(seed);
        graphics.StampBrushScreenBezier(points, 6.0f, 10.0f, true, 3.0f, 2.0f, 0.0f, 1.0f);
        return std::unique_ptr<FilledImage>(std::move(image));
    };
    const auto first = stroke(11), again = stroke(11), other = stroke(12);
    EXPECT_GT(first->CountOthers(), 20);
    EXPECT_TRUE(first->SamePixels(*again));
    EXPECT_FALSE(first->SamePixels(*other));
}

TEST_F(XGraphicsBrushTest, AStrokeWhoseWidenedBoxMissesTheClipIsSkippedWhole)
{
    QV_Vector2 points[4];
    Straight(points, 14, 5, 1, 0);
    graphics.SetClipRect(0, 0, 9, 9);
    // The box starts at column 14; widths rounding to 3 and 3 reach column 8, inside the clip.
    graphics.Random().Seed(3);
    graphics.StampBrushScreenBezier(points, 2.5f, 3.0f, false, 0.0f, 0.0f, 5.0f, 6.0f);
    EXPECT_EQ(DrawsSince(3), 64);
    // Widths rounding to 2 and 2 reach column 10 only.
    graphics.Random().Seed(3);
    graphics.StampBrushScreenBezier(points, 2.0f, 2.4f, false, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(DrawsSince(3), 0);
    EXPECT_EQ(image->CountOthers(), 0);
}

TEST_F(XGraphicsBrushTest, AWorldBezierInFrontOfTheEyeIsStampedInPixelsAndWidensTheBounds)
{
    QV_Vector2 points[4] = {QV_Vector2(10, 10), QV_Vector2(14, 12), QV_Vector2(18, 11), QV_Vector2(22, 12)};
    graphics.Random().Seed(5);
    graphics.StampBrushScreenBezier(points, 4.0f, 6.0f, true, 1.0f, 1.0f, 0.0f, 1.0f);
    const std::unique_ptr<FilledImage> reference = std::move(image);
    Target(40, 40);
    graphics.fTrackBounds = true;
    graphics.ResetDrawnBounds();
    graphics.Random().Seed(5);
    graphics.StampBrush(points, 4.0f, 6.0f, true, 1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(image->SamePixels(*reference));
    EXPECT_GT(image->CountOthers(), 8);
    // max(pen 1, 4, 6) x 0.65 around the control points.
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.minX, 10.0f - 3.9f);
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.maxX, 22.0f + 3.9f);
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.minY, 10.0f - 3.9f);
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.maxY, 12.0f + 3.9f);
}

TEST_F(XGraphicsBrushTest, AWorldBezierReachingBehindTheEyeGetsDabsOnlyOnPiecesWhollyInFront)
{
    // w = 1 - x / 10 and z = 0.5: points are in front of the eye while x < 5. Of the 16 pieces
    // from x = 0 to x = 10 the first seven are wholly in front, the eighth crosses the plane.
    QV_Matrix perspective;
    perspective[3] = -0.1f;
    perspective[14] = 0.5f;
    graphics.ApplyMatrix(perspective);
    graphics.fTrackBounds = true;
    graphics.ResetDrawnBounds();
    QV_Vector2 points[4];
    Straight(points, 0, 2, 10.0f / 3.0f, 0);
    graphics.Random().Seed(9);
    graphics.StampBrush(points, 2.0f, 2.0f, false, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(DrawsSince(9), 7);
    EXPECT_GT(image->CountOthers(), 0);
    // The crossing at x = 5 (pixel 10) still counts for the bounds.
    EXPECT_NEAR(graphics.fDrawnBounds.maxX, 10.0f, 1e-3f);
}

TEST_F(XGraphicsBrushTest, DabsAlongACurveStepBySpacingAndWidthAndSkipPointsBehindTheEye)
{
    K_Curve* path = MakeCurve(mesh, {QV_Vector2(5, 20), QV_Vector2(35, 20)}, false, K_Curve::PEAKED);
    // Spacing 0: every step is the step limit's share.
    graphics.Random().Seed(1);
    graphics.StampBrushAlongCurve(nullptr, path, 1, 0.0f, 1.0f, 10.0f, 10.0f, false, 0.0f, 0.0f, 5.0f, 6.0f);
    EXPECT_EQ(DrawsSince(1), 128);
    // Spacing 1, width 10: steps of 5 / 59.4 pixels (the estimate of 30 units).
    graphics.Random().Seed(1);
    graphics.StampBrushAlongCurve(nullptr, path, 1, 0.0f, 1.0f, 10.0f, 10.0f, false, 0.0f, 1.0f, 5.0f, 6.0f);
    EXPECT_EQ(DrawsSince(1), 12);
    EXPECT_EQ(image->CountOthers(), 0);

    // With w = 1 - x / 10, the half of a path from x = 0 to 20 beyond x = 10 lies behind.
    K_Curve* longer = MakeCurve(mesh, {QV_Vector2(0, 2), QV_Vector2(20, 2)}, false, K_Curve::PEAKED);
    QV_Matrix perspective;
    perspective[3] = -0.1f;
    graphics.ApplyMatrix(perspective);
    graphics.Random().Seed(1);
    graphics.StampBrushAlongCurve(nullptr, longer, 1, 0.0f, 1.0f, 2.0f, 2.0f, false, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(DrawsSince(1), 64);
    EXPECT_GT(image->CountOthers(), 0);
}

TEST_F(XGraphicsBrushTest, DabsAlongACurveGrowTheBoundsAndTurnWithThePathWhenAligned)
{
    K_Curve* path = MakeCurve(mesh, {QV_Vector2(20, 20), QV_Vector2(22, 20)}, false, K_Curve::PEAKED);
    graphics.fTrackBounds = true;
    graphics.ResetDrawnBounds();
    graphics.StampBrushAlongCurve(nullptr, path, 1, 0.0f, 1.0f, 16.0f, 16.0f, false, 0.0f, 100.0f, 0.0f, 1e9f);
    EXPECT_EQ(TopSide(), "up");
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.minX, 20.0f - 20.0f);
    EXPECT_FLOAT_EQ(graphics.fDrawnBounds.minY, 20.0f - 20.0f);
    // Aligned, the dab turns a quarter turn past the path's direction (0 here).
    Target(40, 40);
    graphics.StampBrushAlongCurve(nullptr, path, 1, 0.0f, 1.0f, 16.0f, 16.0f, true, 0.0f, 100.0f, 0.0f, 1e9f);
    EXPECT_EQ(TopSide(), "left");
    // Nothing for an empty segment.
    Target(40, 40);
    graphics.StampBrushAlongCurve(nullptr, path, 1, 0.5f, 0.5000005f, 16.0f, 16.0f, false, 0.0f, 100.0f, 0.0f, 1e9f);
    EXPECT_EQ(image->CountOthers(), 0);
}

TEST_F(XGraphicsBrushTest, EdgeNoiseMovesTheDabs)
{
    QV_Vector2 points[4];
    Straight(points, 8, 20, 8, 0);
    graphics.StampBrushScreenBezier(points, 4.0f, 4.0f, false, 0.0f, 1.0f, 0.0f, 1.0f);
    std::unique_ptr<FilledImage> plain = std::move(image);
    Target(40, 40);
    graphics.SetEdgeNoise(6, 8, 2);
    graphics.StampBrushScreenBezier(points, 4.0f, 4.0f, false, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_GT(plain->CountOthers(), 0);
    EXPECT_FALSE(plain->SamePixels(*image));
}

TEST_F(XGraphicsBrushTest, AStrokeOfNoLengthEndsAfterItsDabPositions)
{
    const QV_Vector2 points[4] = {QV_Vector2(20, 20), QV_Vector2(20, 20), QV_Vector2(20, 20), QV_Vector2(20, 20)};
    // Spacing and width divided by no length: one position, the next one beyond the end.
    graphics.Random().Seed(4);
    graphics.StampBrushScreenBezier(points, 16.0f, 16.0f, false, 0.0f, 1.0f, 0.0f, 1e30f);
    EXPECT_EQ(DrawsSince(4), 1);
    // Nothing over nothing: the steps fall back to the step limit's share.
    graphics.Random().Seed(4);
    graphics.StampBrushScreenBezier(points, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(DrawsSince(4), 64);
}

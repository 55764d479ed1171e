// The program's drawing context: construction, target and centre, texture rows, shape chaining,
// the screen matrix, the pick window, the origin marker and the ground grid.
#include "lib_kavo/draw/xgraphics.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/mersennetwister.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

class XGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    void Target(int32_t width, int32_t height)
    {
        image.reset(new FilledImage(width, height, 32));
        ASSERT_EQ(graphics.SetTarget(&image->buffer), 0);
        graphics.SetColor(ColorOf(255, 255, 255));
        graphics.BeginDraw();
    }

    bool Painted(int32_t x, int32_t y) const { return image->Raw(x, y) != 0; }

    std::unique_ptr<FilledImage> image;
    XGraphics graphics;
};

QV_Vector2 Through(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

} // namespace

TEST(XGraphicsConstructionTest, StartsWithoutTextureRasterPickOrMovieAndWithTheSameJitterEveryTime)
{
    XGraphics graphics;
    EXPECT_FALSE(graphics.fBilinearFilter);
    EXPECT_EQ(graphics.Texture().pixels, nullptr);
    EXPECT_EQ(graphics.TextureRows(), nullptr);
    EXPECT_EQ(graphics.Raster3D(), nullptr);
    EXPECT_EQ(graphics.PickPoint().x, -1);
    EXPECT_EQ(graphics.PickPoint().y, -1);
    EXPECT_EQ(graphics.fSwfMovie, nullptr);
    EXPECT_EQ(graphics.fSwfDepth, 0);
    EXPECT_EQ(graphics.fSwfItems.CountItems(), 0);
    EXPECT_EQ(graphics.fSwfItems.Capacity(), 4);

    // Contexts made at different times (the clock moves on in between) draw the same jitter.
    const uint32_t first = graphics.Random().NextInt();
    const std::clock_t start = std::clock();
    while (std::clock() == start) {
    }
    XGraphics later;
    EXPECT_EQ(later.Random().NextInt(), first);
}

TEST_F(XGraphicsTest, SetTargetSetsTheCentreOnlyWhenTheFrameworkTakesTheTarget)
{
    Target(200, 100);
    EXPECT_EQ(graphics.CenterX(), 100.0f);
    EXPECT_EQ(graphics.CenterY(), 50.0f);
    EXPECT_EQ(graphics.SetTarget(nullptr), -3);
    EXPECT_EQ(graphics.CenterX(), 100.0f);
    EXPECT_EQ(graphics.CenterY(), 50.0f);
    FilledImage odd(7, 3, 32);
    EXPECT_EQ(graphics.SetTarget(&odd.buffer), 0);
    EXPECT_EQ(graphics.CenterX(), 3.5f);
    EXPECT_EQ(graphics.CenterY(), 1.5f);
}

TEST_F(XGraphicsTest, BeginDrawPointsTheRasterAtTheTargetAndClearsItsDepths)
{
    Target(10, 8);
    QV_Raster3D* raster = graphics.Attach3DRaster();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(graphics.Attach3DRaster(), raster);
    EXPECT_EQ(raster->DepthRow(7)[9], QV_Raster3D::kClearDepth);
    raster->DepthRow(3)[4] = 1234;
    graphics.BeginDraw();
    EXPECT_EQ(raster->DepthRow(3)[4], QV_Raster3D::kClearDepth);

    FilledImage larger(20, 12, 32);
    graphics.SetTarget(&larger.buffer);
    graphics.BeginDraw();
    EXPECT_EQ(raster->DepthWidth(), 20);
    EXPECT_EQ(raster->DepthHeight(), 12);
}

TEST_F(XGraphicsTest, TheTextureRowTableFollowsTheTextureAndIsRebuiltOnlyForANewHeight)
{
    const auto expectRows = [this](const QV_PixelBuffer& texture) {
        ASSERT_NE(graphics.TextureRows(), nullptr);
        for (int32_t i = 0; i < texture.height; ++i)
            EXPECT_EQ(graphics.TextureRows()[i], texture.pixels + i * texture.rowBytes) << "row " << i;
    };
    FilledImage first(3, 4, 32), sameHeight(5, 4, 32), taller(2, 9, 32);
    graphics.SetTexture(&first.buffer);
    expectRows(first.buffer);
    uint8_t* const* table = graphics.TextureRows();
    graphics.SetTexture(&sameHeight.buffer);
    EXPECT_EQ(graphics.TextureRows(), table);
    expectRows(sameHeight.buffer);
    // Nine rows into a table made for four would overrun it.
    graphics.SetTexture(&taller.buffer);
    expectRows(taller.buffer);

    // Rows that run upwards in memory, as platform images keep them.
    QV_PixelBuffer bottomUp = taller.buffer;
    bottomUp.pixels = taller.buffer.Row(taller.buffer.height - 1);
    bottomUp.rowBytes = -taller.buffer.rowBytes;
    graphics.SetTexture(&bottomUp);
    expectRows(bottomUp);

    graphics.SetTexture(nullptr);
    EXPECT_EQ(graphics.Texture().pixels, nullptr);
    EXPECT_EQ(graphics.TextureRows(), nullptr);
    graphics.SetTexture(&first.buffer);
    expectRows(first.buffer);
}

TEST_F(XGraphicsTest, EndShapeChainsPiecesHeadToTailReversingThoseThatMeetEndToEnd)
{
    Target(24, 24);
    graphics.SetAntialiasedShapes(true);
    // A triangle of three straight cubics: a runs P to Q, b runs R to P, c runs R to Q, so c
    // meets a head to head and must come second, turned round.
    const QV_Vector2 p(3, 3), q(20, 4), r(10, 20);
    const auto straight = [](const QV_Vector2& from, const QV_Vector2& to) {
        return std::vector<QV_Vector2>{from, from + (to - from) * (1.0f / 3.0f), from + (to - from) * (2.0f / 3.0f), to};
    };
    const std::vector<QV_Vector2> a = straight(p, q), b = straight(r, p), c = straight(r, q);
    graphics.BeginShape();
    for (const auto& piece : {a, b, c})
        graphics.AddBezier(piece[0], piece[1], piece[2], piece[3]);
    EXPECT_TRUE(graphics.EndShape());

    // The records stay in the list's storage, in their chained order.
    ASSERT_NE(graphics.fCurves, nullptr);
    EXPECT_EQ(graphics.fCurveCount, 0);
    const std::vector<QV_Vector2> expected[3] = {a, {c[3], c[2], c[1], c[0]}, b};
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(graphics.fCurves[i].points[k].x, expected[i][k].x) << "record " << i << " point " << k;
            EXPECT_EQ(graphics.fCurves[i].points[k].y, expected[i][k].y) << "record " << i << " point " << k;
        }
    }
    EXPECT_EQ(image->Raw(11, 9) >> 24, 255u);
    EXPECT_EQ(image->Raw(2, 20), 0u);
}

TEST_F(XGraphicsTest, ChainingTurnsACurveSegmentsPercentsRoundWithItsPoints)
{
    QV_Graphics::ShapeEdgeRecord records[2];
    records[0].points[3] = QV_Vector2(1, 1);
    records[1].kind = QV_Graphics::SHAPE_EDGE_CURVE_SEGMENT;
    records[1].points[0] = records[1].points[1] = QV_Vector2(5, 5);
    records[1].points[2] = records[1].points[3] = QV_Vector2(1, 1);
    records[1].startPercent = 0.25f;
    records[1].endPercent = 0.75f;
    QV_Graphics::ChainShapeEdges(records, 2);
    EXPECT_EQ(records[1].points[0].x, 1.0f);
    EXPECT_EQ(records[1].points[3].x, 5.0f);
    EXPECT_EQ(records[1].startPercent, 0.75f);
    EXPECT_EQ(records[1].endPercent, 0.25f);
}

TEST_F(XGraphicsTest, WithoutAntialiasingOrWithoutRecordsTheFrameworkFillsAlone)
{
    FilledImage reference(24, 24, 32);
    QV_Graphics plain;
    plain.SetTarget(&reference.buffer);
    plain.SetColor(ColorOf(255, 255, 255));
    plain.BeginDraw();
    for (bool antialiased : {false, true}) {
        for (bool curves : {false, true}) {
            SCOPED_TRACE(testing::Message() << "anti-aliased " << antialiased << ", curves " << curves);
            Target(24, 24);
            reference.FillRaw(0);
            for (QV_Graphics* context : {static_cast<QV_Graphics*>(&graphics), &plain}) {
                context->SetAntialiasedShapes(antialiased);
                context->BeginShape();
                if (curves) {
                    context->AddBezier(QV_Vector2(3, 3), QV_Vector2(20, 2), QV_Vector2(22, 8), QV_Vector2(12, 21));
                    context->AddBezier(QV_Vector2(12, 21), QV_Vector2(8, 14), QV_Vector2(2, 10), QV_Vector2(3, 3));
                } else {
                    context->AddLine(3, 3, 20, 5);
                    context->AddLine(20, 5, 9, 20);
                    context->AddLine(9, 20, 3, 3);
                }
                if (!antialiased) {
                    EXPECT_EQ(context->fCurveCount, 0);
                }
                EXPECT_TRUE(context->EndShape());
            }
            EXPECT_TRUE(image->SamePixels(reference));
            EXPECT_GT(image->CountOthers(), 40);
        }
    }
}

TEST_F(XGraphicsTest, AShapeCutByTheEyePlaneIsFilledAgainWithEveryRecordAsOneCubic)
{
    // w = 1 - x / 10 and z = 0.5: from x = 5 on, world points lie behind the eye. The left side
    // is a curve-segment record without a curve: it adds nothing at first, and the second pass
    // draws it as the straight piece from its start to its end.
    FilledImage reference(24, 24, 32);
    QV_Graphics plain;
    plain.SetTarget(&reference.buffer);
    plain.SetColor(ColorOf(255, 255, 255));
    Target(24, 24);
    QV_Matrix perspective;
    perspective[3] = -0.1f;
    perspective[14] = 0.5f;
    bool results[2];
    int32_t index = 0;
    for (QV_Graphics* context : {static_cast<QV_Graphics*>(&graphics), &plain}) {
        context->BeginDraw();
        context->ApplyMatrix(perspective);
        context->SetAntialiasedShapes(true);
        context->BeginShape();
        context->AddBezier(QV_Vector2(2, 2), QV_Vector2(8, 2), QV_Vector2(12, 2), QV_Vector2(16, 2));
        context->AddBezier(QV_Vector2(16, 2), QV_Vector2(16, 4), QV_Vector2(16, 6), QV_Vector2(16, 8));
        context->AddBezier(QV_Vector2(16, 8), QV_Vector2(12, 8), QV_Vector2(8, 8), QV_Vector2(2, 8));
        if (context == &graphics) {
            QV_Graphics::ShapeEdgeRecord left;
            left.kind = QV_Graphics::SHAPE_EDGE_CURVE_SEGMENT;
            left.points[0] = left.points[1] = QV_Vector2(2, 8);
            left.points[2] = left.points[3] = QV_Vector2(2, 2);
            left.startPercent = 0.0f;
            left.endPercent = 1.0f;
            graphics.AppendShapeEdge(left);
        } else {
            context->AddBezier(QV_Vector2(2, 8), QV_Vector2(2, 8), QV_Vector2(2, 2), QV_Vector2(2, 2));
        }
        results[index++] = context->EndShape();
    }
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_TRUE(image->SamePixels(reference));
    EXPECT_EQ(image->Raw(4, 5) >> 24, 255u);
    EXPECT_EQ(image->Raw(1, 5), 0u);
    // The anti-aliased filling and the smoothing flag are back as they were.
    EXPECT_TRUE(graphics.fAntialiasedShapes);
    EXPECT_FALSE(graphics.fSmoothing);
}

TEST_F(XGraphicsTest, TheScreenMatrixTakesWorldPointsBackIntoViewUnits)
{
    Target(200, 100);
    graphics.fViewMode = VIEW_FRAME;
    graphics.fViewZoom = 2.0f;
    graphics.fViewOffset = QV_Vector2(0.1f, -0.2f);
    graphics.BeginDraw();
    graphics.Translate(0.3f, 0.1f);
    QV_Matrix matrix;
    // Without the view flag: view units after the zoom and offset.
    EXPECT_EQ(&graphics.GetScreenMatrix(matrix, false), &matrix);
    QV_Vector2 point = Through(matrix, 0.5f, 0.25f);
    EXPECT_NEAR(point.x, (0.5f + 0.3f + 0.1f) * 2.0f, 1e-5f);
    EXPECT_NEAR(point.y, (0.25f + 0.1f - 0.2f) * 2.0f, 1e-5f);
    // With it: before the view's zoom and offset.
    graphics.GetScreenMatrix(matrix, true);
    point = Through(matrix, 0.5f, 0.25f);
    EXPECT_NEAR(point.x, 0.8f, 1e-5f);
    EXPECT_NEAR(point.y, 0.35f, 1e-5f);
}

TEST_F(XGraphicsTest, ThePickWindowReportsDepthsDrawnSinceItWasSetOrLastHit)
{
    Target(10, 8);
    // Without a raster the value is the cleared depth, and nothing is ever hit.
    graphics.SetPickWindow(3, 1, 1);
    EXPECT_EQ(graphics.PickValue(), 0x80080000u);
    EXPECT_EQ(graphics.PickWindow(), QV_Rect(0, 0, 4, 4));
    EXPECT_FALSE(graphics.IsPickWindowHit());

    QV_Raster3D* raster = graphics.Attach3DRaster();
    raster->DepthRow(4)[7] = 55;
    graphics.SetPickWindow(2, 8, 6);
    EXPECT_EQ(graphics.PickWindow(), QV_Rect(6, 4, 9, 7));
    EXPECT_EQ(graphics.PickValue(), 0x80080000u);
    raster->DepthRow(4)[6] = 77;
    graphics.SetPickWindow(2, 8, 6);
    EXPECT_EQ(graphics.PickValue(), 77u);

    // The first differing word (rows from the top, left to right) becomes the value and fills
    // the window; the next call finds nothing new.
    raster->DepthRow(5)[9] = 99;
    EXPECT_TRUE(graphics.IsPickWindowHit());
    EXPECT_EQ(graphics.PickValue(), 55u);
    EXPECT_EQ(raster->DepthRow(7)[9], 55);
    EXPECT_EQ(raster->DepthRow(5)[9], 55);
    EXPECT_FALSE(graphics.IsPickWindowHit());
    // Outside the window nothing counts; inside, a new depth is a hit again.
    raster->DepthRow(0)[0] = 1;
    EXPECT_FALSE(graphics.IsPickWindowHit());
    raster->DepthRow(6)[7] = 3;
    EXPECT_TRUE(graphics.IsPickWindowHit());
    EXPECT_EQ(graphics.PickValue(), 3u);
}

TEST_F(XGraphicsTest, APickPointOutsideTheTargetTurnsPickingOffUntilTheWindowIsSetAgain)
{
    Target(10, 8);
    QV_Raster3D* raster = graphics.Attach3DRaster();
    for (const QV_Point& outside : {QV_Point(-1, 3), QV_Point(10, 3), QV_Point(3, -1), QV_Point(3, 8)}) {
        graphics.SetPickWindow(2, outside.x, outside.y);
        EXPECT_EQ(graphics.PickPoint().x, -1);
        EXPECT_EQ(graphics.PickPoint().y, -1);
        raster->DepthRow(3)[3] = outside.x * 10 + outside.y;
        EXPECT_FALSE(graphics.IsPickWindowHit());
    }
    graphics.SetPickWindow(2, 3, 3);
    raster->DepthRow(3)[3] = 1000;
    EXPECT_TRUE(graphics.IsPickWindowHit());
}

TEST_F(XGraphicsTest, TheOriginMarkerDrawsItsTwoArrowsInWorldUnits)
{
    Target(100, 100);
    graphics.Scale(100.0f, 100.0f);
    DrawOriginMarker(&graphics, 0.5f, 0.5f);
    // The x arrow from (40, 50) to (60, 50) with its head at the right end, the y arrow from
    // (50, 40) to (50, 60) with its head at the bottom end (pixel rows grow with y here).
    for (const QV_Point& on : {QV_Point(40, 50), QV_Point(60, 50), QV_Point(59, 51), QV_Point(59, 49),
                               QV_Point(50, 40), QV_Point(50, 60), QV_Point(51, 59), QV_Point(49, 59)})
        EXPECT_TRUE(Painted(on.x, on.y)) << on.x << ", " << on.y;
    for (const QV_Point& off : {QV_Point(39, 50), QV_Point(61, 50), QV_Point(41, 51), QV_Point(50, 39),
                                QV_Point(50, 61), QV_Point(51, 41), QV_Point(61, 52), QV_Point(52, 61)})
        EXPECT_FALSE(Painted(off.x, off.y)) << off.x << ", " << off.y;
}

TEST_F(XGraphicsTest, TheGroundGridDrawsItsLinesFromTheTruncatedQuotients)
{
    struct Case {
        float spacing;
        int32_t firstLine;
        int32_t lineCount;
    };
    // Two pixels per world unit around (60, 60) for spacing 1; for spacing 10 the same.
    for (const Case& c : {Case{1.0f, -26, 52}, Case{10.0f, -30, 6}}) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.spacing);
        Target(130, 130);
        graphics.Translate(65.0f, 65.0f);
        graphics.Scale(2.0f, 2.0f);
        graphics.DrawGroundGrid(c.spacing);
        std::vector<int32_t> columns, rows;
        // Lines lie on odd pixels; column 64 and row 64 cross every line once.
        for (int32_t i = 0; i < 130; ++i) {
            if (Painted(i, 64))
                columns.push_back((i - 65) / 2);
            if (Painted(64, i))
                rows.push_back((i - 65) / 2);
        }
        std::vector<int32_t> expected;
        for (int32_t k = 0; k < c.lineCount; ++k)
            expected.push_back(c.firstLine + k * static_cast<int32_t>(c.spacing));
        EXPECT_EQ(columns, expected);
        EXPECT_EQ(rows, expected);
    }
    // Each line is 50 units long: the line at x = -26 (column 13) spans rows 15 to 115.
    Target(130, 130);
    graphics.Translate(65.0f, 65.0f);
    graphics.Scale(2.0f, 2.0f);
    graphics.DrawGroundGrid(1.0f);
    EXPECT_TRUE(Painted(13, 15));
    EXPECT_TRUE(Painted(13, 115));
    EXPECT_FALSE(Painted(13, 14));
    EXPECT_FALSE(Painted(13, 116));
    EXPECT_FALSE(Painted(11, 63));
}

TEST_F(XGraphicsTest, AGroundGridWithoutAUsableSpacingDrawsNothingAndReturns)
{
    Target(40, 40);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float spacing : {0.0f, -1.0f, nan, 1e-9f})
        graphics.DrawGroundGrid(spacing);
    EXPECT_EQ(image->CountOthers(), 0);
}

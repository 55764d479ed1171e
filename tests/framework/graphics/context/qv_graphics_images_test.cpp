// The drawing context's images and flood fills: placement at projected points, clipping, the
// scaled forms under the view, and the exact and tolerance floods.
#include "framework/graphics/context/qv_graphics.h"

#include <gtest/gtest.h>

#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::Pixel;
using test::ColorOf;
using test::TestImage;

namespace {

// Most tests draw into target through the context and build the same picture in expected by
// calling the image routines directly, then compare the two. Both start from one background, so a
// test that leaves expected alone checks that nothing was drawn.
class GraphicsImages : public test::ImageTest {
protected:
    GraphicsImages() : target(16, 16), expected(16, 16), picture(3, 2)
    {
        graphics.SetTarget(&target.Buffer());
        for (TestImage* image : { &target, &expected })
            image->Fill(Bgra(10, 20, 30, 255));
        for (int32_t y = 0; y < picture.Height(); ++y) {
            // Green varies with x and red with y, so all six pixels differ and a shifted, flipped
            // or transposed picture cannot match by chance. Alpha 128 makes blending differ from a
            // plain copy.
            for (int32_t x = 0; x < picture.Width(); ++x)
                picture.Set(x, y, Bgra(200, 40 * x, 100 * y, 128));
        }
    }

    // The context is given a pointer to the buffer of target, so target is declared first: members
    // are destroyed in reverse order, and the context goes before the image it draws on.
    TestImage target;
    TestImage expected;
    TestImage picture;
    QV_Graphics graphics;
};

} // namespace

TEST_F(GraphicsImages, EachFormHandsTheImageToItsRoutineAtTheRoundedPoint)
{
    struct Case {
        const char* name;
        void (*draw)(QV_Graphics&, const QV_PixelBuffer&);
        void (*reference)(const QV_PixelBuffer&, const QV_PixelBuffer&);
    };
    // Each row pairs a context call with the routine it should end in. The point (4.4, 5.5) rounds
    // to (4, 6), which tells rounding apart from truncation, as that would give (4, 5).
    const Case cases[] = {
        { "copy", [](QV_Graphics& g, const QV_PixelBuffer& p) { g.DrawImage(p, 4.4f, 5.5f); },
          [](const QV_PixelBuffer& p, const QV_PixelBuffer& d) { CopyImageRect(p, d, 4, 6); } },
        { "alpha", [](QV_Graphics& g, const QV_PixelBuffer& p) { g.DrawImageAlpha(p, 4.4f, 5.5f, false); },
          [](const QV_PixelBuffer& p, const QV_PixelBuffer& d) { CompositeImage(p, d, 4, 6, false); } },
        { "alpha kept", [](QV_Graphics& g, const QV_PixelBuffer& p) { g.DrawImageAlpha(p, 4.4f, 5.5f, true); },
          [](const QV_PixelBuffer& p, const QV_PixelBuffer& d) { CompositeImage(p, d, 4, 6, true); } },
        { "faded", [](QV_Graphics& g, const QV_PixelBuffer& p) { g.DrawImageFaded(p, 4.4f, 5.5f, -60); },
          [](const QV_PixelBuffer& p, const QV_PixelBuffer& d) { CompositeImageFaded(p, d, 4, 6, -60); } },
        { "min alpha", [](QV_Graphics& g, const QV_PixelBuffer& p) { g.DrawImageMinAlpha(p, 4.4f, 5.5f); },
          [](const QV_PixelBuffer& p, const QV_PixelBuffer& d) { CopyImageMinAlpha(p, d, 4, 6); } },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Both images are refilled for each row, as the row before has drawn on them. The
        // background alpha of 200 leaves room for a change of alpha in either direction to show.
        target.Fill(Bgra(10, 20, 30, 200));
        expected.Fill(Bgra(10, 20, 30, 200));
        one.draw(graphics, picture.Buffer());
        one.reference(picture.Buffer(), expected.Buffer());
        EXPECT_TRUE(target.SamePixels(expected));
        // The comparison above would also pass if neither side had drawn, so this makes sure that
        // the picture's first pixel really changed the target.
        EXPECT_NE(target.Get(4, 6), Bgra(10, 20, 30, 200));
    }
}

TEST_F(GraphicsImages, AnImageIsCutToTheClipRectangle)
{
    // The last column and row of the clip rectangle belong to it. The picture covers columns 9 to
    // 11 and rows 4 to 5; column 11 and row 4 are cut, which leaves two pixels of its second row.
    graphics.SetClipRect(5, 5, 10, 10);
    graphics.DrawImage(picture.Buffer(), 9.0f, 4.0f);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const bool drawn = x >= 9 && x <= 10 && y == 5;
            EXPECT_EQ(target.Get(x, y), drawn ? picture.Get(x - 9, y - 4) : Bgra(10, 20, 30, 255)) << x << ", " << y;
        }
    }
    EXPECT_TRUE(target.GuardsIntact());
}

TEST_F(GraphicsImages, AZoomMovesTheImageButKeepsItsSize)
{
    // The zoom is set before BeginDraw, and the point (3, 4) then lands on (6, 8). The picture is
    // still copied pixel for pixel, at 3 x 2.
    graphics.fViewZoom = 2.0f;
    graphics.BeginDraw();
    graphics.DrawImage(picture.Buffer(), 3.0f, 4.0f);
    CopyImageRect(picture.Buffer(), expected.Buffer(), 6, 8);
    EXPECT_TRUE(target.SamePixels(expected));
}

TEST_F(GraphicsImages, NothingIsDrawnForAPointBehindTheEyeOrWithoutATarget)
{
    QV_Matrix behind;
    // The last element of a 4 x 4 matrix is the constant term of w, so -1 pulls w below zero and
    // the point counts as behind the eye.
    behind[15] = -1.0f;
    graphics.ApplyMatrix(behind);
    graphics.DrawImage(picture.Buffer(), 3.0f, 4.0f);
    graphics.DrawImageScaled(picture.Buffer(), 3.0f, 4.0f, 6.0f, 4.0f);
    EXPECT_TRUE(target.SamePixels(expected));

    QV_Graphics empty;
    empty.DrawImage(picture.Buffer(), 0.0f, 0.0f);
    empty.DrawImageScaledAlpha(picture.Buffer(), 0.0f, 0.0f, 4.0f, 4.0f);
    EXPECT_FALSE(empty.FloodFill(0, 0));
}

TEST_F(GraphicsImages, ScaledImagesSpanTheTransformedCornersUnderAnAxisAlignedMatrix)
{
    graphics.fViewZoom = 2.0f;
    graphics.BeginDraw();
    // The far corner is the last pixel covered, start + size - 1, so (1, 2) with size 3 x 2 ends
    // at (3, 3). Doubling the corners and counting both ends gives 6 - 2 + 1 = 5 columns and 6 - 4
    // + 1 = 3 rows, not 6 x 4.
    graphics.DrawImageScaled(picture.Buffer(), 1.0f, 2.0f, 3.0f, 2.0f);
    // Corners (1, 2) and (3, 3) land on pixels (2, 4) and (6, 6): 5 x 3 pixels.
    StretchCopyImage(picture.Buffer(), expected.Buffer(), 2, 4, 5, 3);
    EXPECT_TRUE(target.SamePixels(expected));

    target.Fill(Bgra(10, 20, 30, 255));
    expected.Fill(Bgra(10, 20, 30, 255));
    graphics.DrawImageScaledAlpha(picture.Buffer(), 1.0f, 2.0f, 3.0f, 2.0f);
    StretchCompositeImage(picture.Buffer(), expected.Buffer(), 2, 4, 5, 3);
    EXPECT_TRUE(target.SamePixels(expected));
}

TEST_F(GraphicsImages, ScaledImagesKeepTheirOwnSizeAtTheProjectedPointUnderARotation)
{
    graphics.Translate(2.0f, 3.0f);
    // A turn by 0 leaves the coordinates alone, which keeps the expected result simple: (1, 1)
    // moves by the translation to (3, 4), and the size 6.4 x 4 rounds to 6 x 4.
    graphics.Rotate(0.0f);
    graphics.DrawImageScaled(picture.Buffer(), 1.0f, 1.0f, 6.4f, 4.0f);
    StretchCopyImage(picture.Buffer(), expected.Buffer(), 3, 4, 6, 4);
    EXPECT_TRUE(target.SamePixels(expected));
}

TEST_F(GraphicsImages, AMirroredOrEmptyScaledPlacementDrawsNothing)
{
    graphics.DrawImageScaled(picture.Buffer(), 5.0f, 5.0f, 0.0f, 3.0f);
    graphics.DrawImageScaled(picture.Buffer(), 5.0f, 5.0f, -4.0f, 3.0f);
    // After the mirroring, the corners at x = -5 and x = -2 land on 5 and 2, so the right edge
    // lies left of the left one. Both are inside the target, so clipping is not the reason that
    // nothing appears.
    graphics.Scale(-1.0f, 1.0f);
    graphics.DrawImageScaled(picture.Buffer(), -5.0f, 5.0f, 4.0f, 3.0f);
    EXPECT_TRUE(target.SamePixels(expected));
}

namespace {

// A ring of one colour with a hole, drawn on a background of another.
void DrawRing(TestImage& image, const Pixel& ring, const Pixel& background)
{
    image.Fill(background);
    // The ring is one pixel thick, with the hole in rows and columns 4 to 11. The background
    // outside has the same colour as the hole, so only the ring keeps a flood from crossing.
    for (int32_t y = 3; y <= 12; ++y) {
        for (int32_t x = 3; x <= 12; ++x) {
            if (x == 3 || x == 12 || y == 3 || y == 12)
                image.Set(x, y, ring);
        }
    }
}

} // namespace

TEST_F(GraphicsImages, FloodFillPaintsTheSeedsRegionInTheColour)
{
    DrawRing(target, Bgra(0, 0, 255, 255), Bgra(0, 0, 0, 255));
    graphics.SetColor(ColorOf(0, 255, 0, 255));
    // The answer is true because the hole stays clear of the first and last columns. Pixel (4, 11)
    // is a far corner of the hole, and (1, 1) has the seed's colour but is not connected to it.
    EXPECT_TRUE(graphics.FloodFill(7, 7));
    EXPECT_EQ(target.Get(7, 7), Bgra(0, 255, 0, 255));
    EXPECT_EQ(target.Get(4, 11), Bgra(0, 255, 0, 255));
    EXPECT_EQ(target.Get(3, 7), Bgra(0, 0, 255, 255));
    EXPECT_EQ(target.Get(1, 1), Bgra(0, 0, 0, 255));

    // The outside reaches the first and last columns.
    EXPECT_FALSE(graphics.FloodFill(0, 0));
    EXPECT_EQ(target.Get(15, 15), Bgra(0, 255, 0, 255));
    // False has two meanings: the fill above painted its region but reached a side column, while a
    // seed outside the target paints nothing.
    EXPECT_FALSE(graphics.FloodFill(16, 0));
    EXPECT_FALSE(graphics.FloodFill(0, -1));
}

TEST_F(GraphicsImages, FloodFillWorksOnSixteenBitTargets)
{
    TestImage words(8, 8, 16);
    QV_Graphics context;
    context.SetTarget(&words.Buffer());
    context.SetColor(ColorOf(255, 0, 0, 255));
    // A blue column in 5-6-5 form splits the image. The seed's part, columns 0 to 3, touches the
    // first column, so the fill answers false although it paints, and column 5 beyond the wall
    // keeps its 0.
    for (int32_t y = 0; y < 8; ++y)
        words.SetValue(4, y, 0x001F);
    EXPECT_FALSE(context.FloodFill(1, 1));
    EXPECT_EQ(words.Value(3, 7), 0xF800u);
    EXPECT_EQ(words.Value(4, 7), 0x001Fu);
    EXPECT_EQ(words.Value(5, 0), 0u);
}

TEST_F(GraphicsImages, FloodFillMaskClearsTheAlphaOfSimilarColoursAndSoftensTheBorder)
{
    // A plain field of grey 100 with a wide band of grey 112 on the right. The band lies within
    // twice the tolerance 8 but not within it, so the first flood stops at it and marks where;
    // the second, at tolerance 4 from each mark, takes the band's pixels of exactly 112.
    target.Fill(Bgra(100, 100, 100, 255));
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 10; x < 16; ++x)
            target.Set(x, y, Bgra(112, 112, 112, 255));
        target.Set(15, y, Bgra(200, 200, 200, 255));
    }
    // The region includes column 0, so the answer is false here too. Column 15 differs from the
    // seed by 100, far beyond both tolerances, and must keep its alpha.
    EXPECT_FALSE(graphics.FloodFillMask(2, 2, 8, false));
    EXPECT_EQ(target.Get(0, 0).a, 0);
    EXPECT_EQ(target.Get(9, 15).a, 0);
    EXPECT_EQ(target.Get(10, 4).a, 0);
    EXPECT_EQ(target.Get(14, 4).a, 0);
    EXPECT_EQ(target.Get(15, 4).a, 255);
    EXPECT_FALSE(graphics.fFloodToMask);
    ASSERT_EQ(graphics.fSelectionMask.Width(), 16);
    QV_PixelBuffer marks;
    // This is an ASSERT because the rows of marks are read next, which makes sense only if the
    // buffer was obtained. At depth 8 a pixel is one byte, so index 10 is column 10, where the
    // first flood stopped.
    ASSERT_EQ(graphics.fSelectionMask.GetPixelBuffer(marks), 0);
    EXPECT_EQ(marks.depth, 8);
    EXPECT_EQ(marks.Row(4)[10], 255);
    EXPECT_EQ(marks.Row(4)[5], 0);

    // Solid brings alpha back within the tolerance, without the second pass.
    EXPECT_FALSE(graphics.FloodFillMask(2, 2, 8, true));
    EXPECT_EQ(target.Get(0, 0).a, 255);
    EXPECT_EQ(target.Get(12, 4).a, 0);
}

TEST_F(GraphicsImages, FloodFillMaskAnswersFalseForOtherDepthsAndPointsOutsideWithoutTouchingAnything)
{
    TestImage words(8, 8, 16);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x)
            words.SetValue(x, y, 0x1234);
    }
    QV_Graphics context;
    context.SetTarget(&words.Buffer());
    EXPECT_FALSE(context.FloodFillMask(2, 2, 8, false));
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(words.Value(x, y), 0x1234u);
    }
    // A width of -1 shows that the selection mask was not even created, so the call was turned
    // down before it did any work.
    EXPECT_EQ(context.fSelectionMask.Width(), -1);

    EXPECT_FALSE(graphics.FloodFillMask(-1, 2, 8, false));
    EXPECT_FALSE(graphics.FloodFillMask(2, 16, 8, false));
    EXPECT_TRUE(target.SamePixels(expected));
}

// Both floods cover a serpentine corridor of 1500 runs, which nesting per run could not.
TEST(QV_GraphicsFloods, BothFloodFillsCoverAWindingRegionOfThousandsOfRunsWhole)
{
    // This test does not use the fixture, so it builds the alpha tables itself before the floods
    // run.
    BuildAlphaTables();
    TestImage target(24, 3001);
    const Pixel open = Bgra(100, 100, 100, 255);
    const int region = test::DrawSerpentine(target, Bgra(0, 0, 250, 255), open, open);
    // Counts the pixels that satisfy a condition. Comparing the total with the region size from
    // DrawSerpentine exposes both pixels that a flood missed and pixels where it leaked through a
    // wall.
    auto count = [&](auto test) {
        int n = 0;
        for (int32_t y = 0; y < target.Height(); ++y) {
            for (int32_t x = 0; x < target.Width(); ++x)
                n += test(target.Get(x, y)) ? 1 : 0;
        }
        return n;
    };

    QV_Graphics graphics;
    graphics.SetTarget(&target.Buffer());
    graphics.SetColor(ColorOf(0, 255, 0, 255));
    // The answer is true although the region touches the top row and the bottom one, since it is
    // the side columns that count.
    EXPECT_TRUE(graphics.FloodFill(5, 0));
    EXPECT_EQ(count([](const Pixel& p) { return p == Bgra(0, 255, 0, 255); }), region);

    // Back to grey, then cleared by the tolerance flood.
    graphics.SetColor(ColorOf(100, 100, 100, 255));
    // The corridor must be one grey again before the tolerance flood. The walls, at (0, 0, 250),
    // are far outside even twice the tolerance of 8, so the number of cleared pixels must equal
    // the region exactly.
    EXPECT_TRUE(graphics.FloodFill(5, 0));
    EXPECT_TRUE(graphics.FloodFillMask(5, 0, 8, false));
    EXPECT_EQ(count([](const Pixel& p) { return p.a == 0; }), region);
    // Row 3000 is the last one, at the other end of the corridor from the seed in row 0.
    EXPECT_EQ(target.Get(5, 3000).a, 0);
}

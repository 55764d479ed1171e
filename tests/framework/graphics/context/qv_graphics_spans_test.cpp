// Tests for QV_Graphics' clipped solid and dotted inverting runs.
#include "framework/graphics/context/qv_graphics.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace {

// Fixture run once per colour depth: a 12 by 6 image, a buffer describing its pixels and a context
// drawing into that buffer.
class GraphicsSpans : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(fImage.Allocate(12, 6, GetParam()), 0);
        fImage.GetPixelBuffer(fBuffer);
        FillImage(fBuffer, rgb_color{0, 0, 0, 0});
        // Read back rather than assumed, so IsSet compares two colours that went through the same
        // stored form at each depth.
        fBackground = GetImagePixel(fBuffer, 0, 0);
        ASSERT_EQ(fGraphics.SetTarget(&fBuffer), 0);
        fGraphics.SetColor(255, 255, 255, 40);
    }

    // Whether the pixel differs from the background the image was filled with.
    bool IsSet(int32_t x, int32_t y) const
    {
        const rgb_color c = GetImagePixel(fBuffer, x, y);
        return c.r != fBackground.r || c.g != fBackground.g || c.b != fBackground.b;
    }

    rgb_color fBackground;

    QV_BaseImage fImage;
    QV_PixelBuffer fBuffer;
    QV_Graphics fGraphics;
};

TEST_P(GraphicsSpans, SolidRunsIncludeBothEndsInEitherOrderAndStayInsideTheClip)
{
    fGraphics.SetClipRect(2, 1, 9, 4);
    // Runs from column 11 back to 0 on row 2; the clip cuts it to columns 2 to 9.
    fGraphics.HSpan(11, 0, 2);
    // Runs from row 5 up to 0 in column 5; the clip cuts it to rows 1 to 4.
    fGraphics.VSpan(5, 5, 0);
    fGraphics.HSpan(0, 11, 0);  // above the clip: nothing
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool expected = (y == 2 && x >= 2 && x <= 9) || (x == 5 && y >= 1 && y <= 4);
            EXPECT_EQ(IsSet(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_P(GraphicsSpans, DottedRunsFollowTheClippedStartAndUndoThemselves)
{
    fGraphics.SetClipRect(4, 0, 11, 5);
    // Column 3 lies left of the clip, so the run starts at 4 and sets 4, 6, 8 and 10. A pattern
    // counted from the unclipped start would set 5, 7 and 9.
    fGraphics.InvertHSpanDotted(3, 10, 1);
    for (int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(IsSet(x, 1), x == 4 || x == 6 || x == 8 || x == 10) << "pixel " << x;
    // Starts at row 0, so even rows are inverted and row 3 stays as it was.
    fGraphics.InvertVSpanDotted(7, 0, 5);
    EXPECT_TRUE(IsSet(7, 0));
    EXPECT_FALSE(IsSet(7, 3));
    // Inverting the same dots again brings back the background, which the loops below check over
    // the whole image.
    fGraphics.InvertVSpanDotted(7, 0, 5);
    fGraphics.InvertHSpanDotted(3, 10, 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_FALSE(IsSet(x, y)) << "pixel " << x << "," << y;
}

// Depth 24 is absent because spans draw nothing there, as the last test shows.
INSTANTIATE_TEST_SUITE_P(EveryDrawnDepth, GraphicsSpans, ::testing::Values(8, 15, 16, 32));

TEST(QV_GraphicsSpans, SolidRunsStoreTheColourUnblendedWithItsAlpha)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 2, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    QV_Graphics graphics;
    ASSERT_EQ(graphics.SetTarget(&buffer), 0);
    graphics.SetColor(10, 20, 30, 40);
    graphics.HSpan(0, 3, 1);
    // Blending at alpha 40 over another colour would change these components; the span must store
    // all four as given.
    const rgb_color c = GetImagePixel(buffer, 2, 1);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 40);
}

TEST(QV_GraphicsSpans, NothingIsDrawnIntoA24BitTargetOrWithoutOne)
{
    QV_Graphics graphics;
    graphics.HSpan(0, 3, 0);  // no target: must simply return
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 2, 24), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    // Black makes a component sum of 0 mean "untouched". Pixel 1,0, read below, lies on both
    // spans.
    FillImage(buffer, rgb_color{0, 0, 0, 255});
    ASSERT_EQ(graphics.SetTarget(&buffer), 0);
    graphics.SetColor(255, 255, 255);
    graphics.HSpan(0, 3, 0);
    graphics.VSpan(1, 0, 1);
    const rgb_color c = GetImagePixel(buffer, 1, 0);
    EXPECT_EQ(c.r + c.g + c.b, 0);
}

}  // namespace

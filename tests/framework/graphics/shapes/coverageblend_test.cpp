#include "framework/graphics/shapes/coverageblend.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

// ((colour - pixel) * weight + pixel * 65536) >> 16 for one channel.
int Toward(int colour, int pixel, int weight)
{
    return ((colour - pixel) * weight + pixel * 65536) >> 16;
}

class CoverageBlendTest : public test::ImageTest {
protected:
    CoverageBlendTest() : image(12, 4) { image.Fill(Bgra(40, 80, 120, 200)); }

    TestImage image;
    QV_CoverageSpans spans;
    QV_Rect clip = QV_Rect(0, 0, 11, 3);
};

} // namespace

TEST_F(CoverageBlendTest, MovesColourTowardTheColourAndAlphaTowardFullByAlphaTimesCoverage)
{
    spans.StartRow(1);
    spans.AddCell(2, 100);
    spans.AddRun(3, 2, 255);
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(250, 10, 0, 128));
    const int cell = 128 * 100;
    const int run = 128 * 255;
    EXPECT_EQ(image.Get(2, 1), Bgra(Toward(0, 40, cell), Toward(10, 80, cell), Toward(250, 120, cell),
                                    Toward(255, 200, cell)));
    EXPECT_EQ(image.Get(4, 1), Bgra(Toward(0, 40, run), Toward(10, 80, run), Toward(250, 120, run),
                                    Toward(255, 200, run)));
    EXPECT_EQ(image.Get(5, 1), Bgra(40, 80, 120, 200));
}

TEST_F(CoverageBlendTest, ATranslucentColourNeverMakesAnOpaquePixelTranslucent)
{
    image.Fill(Bgra(40, 80, 120, 255));
    spans.StartRow(0);
    spans.AddRun(0, 12, 255);
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(250, 10, 0, 60));
    EXPECT_EQ(image.Get(5, 0).a, 255);
    image.Fill(Bgra(0, 0, 0, 0));
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(250, 10, 0, 60));
    EXPECT_EQ(image.Get(5, 0).a, (255 * 60 * 255) >> 16);
}

TEST_F(CoverageBlendTest, FullWeightStoresTheColourWithItsAlpha)
{
    spans.StartRow(0);
    spans.AddRun(0, 12, 255);
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(1, 2, 3, 255));
    EXPECT_EQ(image.Get(0, 0), Bgra(3, 2, 1, 255));
    EXPECT_EQ(image.Get(11, 0), Bgra(3, 2, 1, 255));
}

TEST_F(CoverageBlendTest, DropsRowsAndPixelsOutsideTheClipAndTheImage)
{
    spans.StartRow(2);
    spans.AddRun(-5, 30, 255);
    BlendCoverageSpans(spans, image.Buffer(), QV_Rect(3, 0, 6, 3), ColorOf(0, 0, 0, 255));
    EXPECT_EQ(image.Get(2, 2), Bgra(40, 80, 120, 200));
    EXPECT_EQ(image.Get(3, 2), Bgra(0, 0, 0, 255));
    EXPECT_EQ(image.Get(7, 2), Bgra(40, 80, 120, 200));
    spans.StartRow(7);
    spans.AddRun(0, 12, 255);
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(0, 0, 0, 255));
    EXPECT_TRUE(image.GuardsIntact());
}

TEST_F(CoverageBlendTest, LeavesTwentyFourBitImagesAlone)
{
    TestImage deep(4, 2, 24);
    spans.StartRow(0);
    spans.AddRun(0, 4, 255);
    BlendCoverageSpans(spans, deep.Buffer(), QV_Rect(0, 0, 3, 1), ColorOf(255, 255, 255, 255));
    EXPECT_EQ(deep.Value(0, 0), 0u);
}

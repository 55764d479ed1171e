#include "framework/graphics/shapes/coverageblend.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"
#include "tests/framework/graphics/kerneltestsupport.h"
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

TEST_F(CoverageBlendTest, RandomSpansGiveTheScalarBytesAtEveryDepthAndKernelLevel)
{
    std::mt19937 random(2718);
    for (KernelLevel level : test::VectorLevels()) {
        for (int32_t depth : { 8, 15, 16, 32 }) {
            for (int trial = 0; trial < 200; ++trial) {
                // One row of spans of lengths 0 to 70, cells and runs mixed, some past the clip.
                QV_CoverageSpans row;
                row.StartRow(1);
                int32_t x = static_cast<int32_t>(random() % 5) - 3;
                while (x < 150) {
                    const int32_t length = static_cast<int32_t>(random() % 71);
                    if (random() % 2 == 0) {
                        for (int32_t i = 0; i < length; ++i)
                            row.AddCell(x + i, test::RandomAlpha(random));
                    } else if (length > 0) {
                        row.AddRun(x, length, test::RandomAlpha(random));
                    }
                    x += length + static_cast<int32_t>(random() % 3);
                }
                const rgb_color colour = ColorOf(random() & 255, random() & 255, random() & 255,
                                                 test::RandomAlpha(random));
                TestImage expected(141, 3, depth, trial % 2 == 1);
                TestImage actual(141, 3, depth, trial % 2 == 1);
                for (int32_t px = 0; px < 141; ++px) {
                    const uint32_t value = random();
                    expected.SetValue(px, 1, value);
                    actual.SetValue(px, 1, value);
                }
                const QV_Rect wide(0, 0, 140, 2);
                {
                    test::KernelLevelScope scalar(KERNEL_SCALAR);
                    BlendCoverageSpans(row, expected.Buffer(), wide, colour);
                }
                {
                    test::KernelLevelScope vector(level);
                    BlendCoverageSpans(row, actual.Buffer(), wide, colour);
                }
                ASSERT_TRUE(actual.GuardsIntact());
                for (int32_t px = 0; px < 141; ++px)
                    ASSERT_EQ(expected.Value(px, 1), actual.Value(px, 1))
                        << test::LevelName(level) << " depth " << depth << " trial " << trial << " x " << px;
            }
        }
    }
}

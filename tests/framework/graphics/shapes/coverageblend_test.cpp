/*
 * Checks coverage blending, first against values worked out by hand and then by running two routes
 * over identical pixels and comparing results. The hand-worked tests queue one row of cells and
 * runs in a span list, blend it into a small image and read single pixels back. The random test
 * blends the same row at scalar and at vector kernel level. The sweep test rasterises a shape
 * twice, once through span lists and once straight into a row blender. Both comparisons depend on
 * the two images starting with equal pixels and being given the same colour and clip.
 */
#include "framework/graphics/shapes/coverageblend.h"

#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"
#include "framework/graphics/shapes/qv_shaperasterizer.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

// ((colour - pixel) * weight + pixel * 65536) >> 16 for one channel.
int Toward(int colour, int pixel, int weight)
{
    // Weights here reach at most 255 * 255 = 65025, so the sum never goes below zero and the shift
    // simply drops the fraction. For colour 0, pixel 40 and weight 12800 the sum is 2109440, which
    // gives 32.
    return ((colour - pixel) * weight + pixel * 65536) >> 16;
}

class CoverageBlendTest : public test::ImageTest {
protected:
    CoverageBlendTest() : image(12, 4) { image.Fill(Bgra(40, 80, 120, 200)); }

    TestImage image;
    QV_CoverageSpans spans;
    // The right and bottom edges are inclusive, so 11 and 3 name the last column and row of the 12
    // by 4 image.
    QV_Rect clip = QV_Rect(0, 0, 11, 3);
};

} // namespace

TEST_F(CoverageBlendTest, MovesColourTowardTheColourAndAlphaTowardFullByAlphaTimesCoverage)
{
    spans.StartRow(1);
    spans.AddCell(2, 100);
    // The run takes columns 3 and 4, which makes column 5 the first pixel that must keep its old
    // value.
    spans.AddRun(3, 2, 255);
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(250, 10, 0, 128));
    // The weight is alpha times coverage, 12800 for the cell and 32640 for the run. The alpha
    // channel moves toward 255, not toward the colour's own 128: the cell takes it from 200 to
    // 210.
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
    // With the pixel's alpha already at 255 the difference is zero, so whatever the weight the
    // result is 255 again.
    EXPECT_EQ(image.Get(5, 0).a, 255);
    // The spans are not rebuilt for the second blend; the same row has to be usable again on the
    // cleared image.
    image.Fill(Bgra(0, 0, 0, 0));
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(250, 10, 0, 60));
    // Starting from alpha 0 the result is 3901500 >> 16 = 59, one less than the colour's alpha,
    // because 255 * 255 falls short of 65536.
    EXPECT_EQ(image.Get(5, 0).a, (255 * 60 * 255) >> 16);
}

TEST_F(CoverageBlendTest, FullWeightStoresTheColourWithItsAlpha)
{
    spans.StartRow(0);
    spans.AddRun(0, 12, 255);
    // Alpha and coverage both at 255 must store the colour outright. The weighted formula with
    // 65025 would take alpha from 200 only to 254, so the expected 255 tells the two apart.
    BlendCoverageSpans(spans, image.Buffer(), clip, ColorOf(1, 2, 3, 255));
    EXPECT_EQ(image.Get(0, 0), Bgra(3, 2, 1, 255));
    EXPECT_EQ(image.Get(11, 0), Bgra(3, 2, 1, 255));
}

TEST_F(CoverageBlendTest, DropsRowsAndPixelsOutsideTheClipAndTheImage)
{
    spans.StartRow(2);
    // The run spans columns -5 to 24, past both sides of the image, while the clip admits only 3
    // to 6. Columns 2 and 7 are the nearest neighbours that must stay unchanged.
    spans.AddRun(-5, 30, 255);
    BlendCoverageSpans(spans, image.Buffer(), QV_Rect(3, 0, 6, 3), ColorOf(0, 0, 0, 255));
    EXPECT_EQ(image.Get(2, 2), Bgra(40, 80, 120, 200));
    EXPECT_EQ(image.Get(3, 2), Bgra(0, 0, 0, 255));
    EXPECT_EQ(image.Get(7, 2), Bgra(40, 80, 120, 200));
    // Row 7 lies below both the clip and the four-row image, so there is no pixel to read back and
    // the guards are checked instead.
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
    // Opaque white at full coverage would change the zero pixel if this depth were blended at all.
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
                // The row starts between columns -3 and 1 and keeps adding spans until x reaches
                // 150, so it can overrun the clip, which ends at column 140, on both sides.
                int32_t x = static_cast<int32_t>(random() % 5) - 3;
                while (x < 150) {
                    const int32_t length = static_cast<int32_t>(random() % 71);
                    if (random() % 2 == 0) {
                        for (int32_t i = 0; i < length; ++i)
                            row.AddCell(x + i, test::RandomAlpha(random));
                    } else if (length > 0) {
                        row.AddRun(x, length, test::RandomAlpha(random));
                    }
                    // A gap of 0 to 2 columns follows each stretch, so some spans touch and others
                    // leave pixels that must not change.
                    x += length + static_cast<int32_t>(random() % 3);
                }
                const rgb_color colour = ColorOf(random() & 255, random() & 255, random() & 255,
                                                 test::RandomAlpha(random));
                // The odd width of 141 means that no even number of pixels per step divides the
                // row exactly, so leftover pixels are exercised too. Row 1 has an untouched row on
                // either side.
                TestImage expected(141, 3, depth, trial % 2 == 1);
                TestImage actual(141, 3, depth, trial % 2 == 1);
                for (int32_t px = 0; px < 141; ++px) {
                    // One draw serves both images; a separate draw for each would make them differ
                    // before any blending.
                    const uint32_t value = random();
                    expected.SetValue(px, 1, value);
                    actual.SetValue(px, 1, value);
                }
                const QV_Rect wide(0, 0, 140, 2);
                {
                    // The inner braces end the scalar scope before the vector one begins, so each
                    // blend runs under its own level.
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

namespace {

// Wide enough for rows swept column by column (narrow) and rows swept by their touched
// columns alone (wide) in one shape.
constexpr int32_t kSweepWidth = 120;

// Outlines in 24.8 fixed point, each a closed run of points.
using Outline = std::vector<std::pair<int32_t, int32_t>>;

// The outlines of one case are rasterised together as a single shape, so where they overlap the
// winding rule decides what is filled.
struct SweepCase {
    const char* name;
    std::vector<Outline> outlines;
};

// The first point is repeated at the end because the drawing code only joins successive points and
// adds no closing line. The clockwise flag holds for y growing downward; the other order reverses
// the sign of the winding.
Outline Box(int32_t left, int32_t top, int32_t right, int32_t bottom, bool clockwise)
{
    if (clockwise)
        return { { left, top }, { right, top }, { right, bottom }, { left, bottom }, { left, top } };
    return { { left, top }, { left, bottom }, { right, bottom }, { right, top }, { left, top } };
}

// Sweeps the outlines twice over the same random pixels: row by row into spans blended by
// BlendCoverageSpans, and straight into a CoverageRowBlender.
void ExpectSweepIntoBlenderMatchesSpans(const SweepCase& shape, int32_t depth, bool nonZero, const QV_Rect& clip,
                                        std::mt19937& random)
{
    const rgb_color colour = ColorOf(random() & 255, random() & 255, random() & 255, test::RandomAlpha(random));
    TestImage expected(kSweepWidth, 24, depth, depth == 16);
    TestImage actual(kSweepWidth, 24, depth, depth == 16);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < kSweepWidth; ++x) {
            const uint32_t value = random();
            expected.SetValue(x, y, value);
            actual.SetValue(x, y, value);
        }
    }
    QV_ShapeRasterizer rasterizer;
    // Rebuilds the shape from scratch for each pass, so the second sweep does not depend on where
    // the first one stopped. When it returns false there are no rows to sweep, and both images
    // keep their starting pixels.
    const auto draw = [&] {
        rasterizer.Reset();
        rasterizer.SetClipBox(clip);
        rasterizer.SetNonZeroWinding(nonZero);
        for (const Outline& outline : shape.outlines) {
            rasterizer.MoveTo(outline[0].first, outline[0].second);
            for (size_t i = 1; i < outline.size(); ++i)
                rasterizer.LineTo(outline[i].first, outline[i].second);
        }
        return rasterizer.RewindRows();
    };
    QV_CoverageSpans spans;
    if (draw()) {
        // Each row is blended before the next call refills the same span list.
        while (rasterizer.SweepRow(spans))
            BlendCoverageSpans(spans, expected.Buffer(), clip, colour);
    }
    if (draw()) {
        CoverageRowBlender blender(actual.Buffer(), clip, colour);
        rasterizer.SweepInto(blender);
    }
    // A failed assertion here leaves only this helper, so the calling loops go on to the next
    // combination.
    ASSERT_TRUE(actual.GuardsIntact());
    // The whole image is compared, so a stray write outside the shape or the clip shows up as
    // well.
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < kSweepWidth; ++x)
            ASSERT_EQ(expected.Value(x, y), actual.Value(x, y))
                << shape.name << " depth " << depth << (nonZero ? " non-zero" : " even-odd") << " at " << x << ", " << y;
    }
}

} // namespace

TEST(CoverageRowBlender, SweepingStraightIntoTheBlenderGivesTheBytesOfBlendedSpans)
{
    std::mt19937 random(1618);
    // Coordinates are whole pixels times 256 plus a fraction: 3 * 256 + 77 lies 77/256 into column
    // 3, leaving 179/256 of that column covered. The two boxes overlap in columns 5 to 8 with the
    // same direction, so even-odd empties the overlap and non-zero fills it.
    std::vector<SweepCase> cases = {
        { "whole-pixel box", { Box(3 * 256, 2 * 256, 20 * 256, 9 * 256, true) } },
        { "fractional box", { Box(3 * 256 + 77, 2 * 256 + 200, 20 * 256 + 13, 9 * 256 + 5, true) } },
        { "fractional box wound back", { Box(3 * 256 + 77, 2 * 256 + 200, 20 * 256 + 13, 9 * 256 + 5, false) } },
        { "box within one row", { Box(5 * 256 + 30, 4 * 256 + 20, 9 * 256 + 100, 4 * 256 + 230, true) } },
        { "box within one column", { Box(6 * 256 + 20, 3 * 256 + 9, 6 * 256 + 250, 12 * 256 + 40, false) } },
        { "box two columns wide", { Box(6 * 256 + 200, 3 * 256, 7 * 256 + 30, 5 * 256 + 128, true) } },
        { "box of no width", { Box(6 * 256 + 20, 3 * 256, 6 * 256 + 20, 8 * 256, true) } },
        { "box over every clip edge", { Box(-3 * 256 - 50, -2 * 256 + 9, 45 * 256 + 3, 30 * 256 + 70, false) } },
        { "box over the left edge", { Box(-600, 256 + 100, 9 * 256 + 70, 7 * 256 + 10, true) } },
        { "two boxes", { Box(2 * 256 + 9, 2 * 256, 9 * 256, 6 * 256, true), Box(5 * 256, 3 * 256 + 50, 12 * 256, 7 * 256, true) } },
        { "box ending on a row boundary", { Box(2 * 256 + 9, 2 * 256 + 1, 9 * 256 + 200, 6 * 256, false) } },
    };
    // These polygons have 3 to 10 points, with columns from -2 to just under 42 and rows from -2
    // to just under 26, so they can cross the left, top and bottom of the image.
    for (int i = 0; i < 12; ++i) {
        Outline polygon;
        const int points = 3 + static_cast<int>(random() % 8);
        for (int k = 0; k < points; ++k)
            polygon.push_back({ static_cast<int32_t>(random() % (44 * 256)) - 2 * 256,
                                static_cast<int32_t>(random() % (28 * 256)) - 2 * 256 });
        polygon.push_back(polygon[0]);
        cases.push_back({ "random polygon", { polygon } });
    }
    // Here x runs from -2 to just under 122, past both sides of the 120-column image, so rows can
    // be far wider than in the previous group.
    for (int i = 0; i < 8; ++i) {
        Outline polygon;
        const int points = 3 + static_cast<int>(random() % 12);
        for (int k = 0; k < points; ++k)
            polygon.push_back({ static_cast<int32_t>(random() % ((kSweepWidth + 4) * 256)) - 2 * 256,
                                static_cast<int32_t>(random() % (28 * 256)) - 2 * 256 });
        polygon.push_back(polygon[0]);
        cases.push_back({ "wide random polygon", { polygon } });
    }
    // Narrow rows across a wide shape, and a side on a pixel boundary (its column has no area).
    cases.push_back({ "slanted band", { { { 2 * 256, 1 * 256 }, { 12 * 256 + 90, 1 * 256 }, { 110 * 256, 22 * 256 + 40 },
                                          { 100 * 256 + 3, 22 * 256 + 40 }, { 2 * 256, 1 * 256 } } } });
    cases.push_back({ "side on a pixel boundary", { { { 3 * 256, 2 * 256 }, { 30 * 256, 2 * 256 + 70 },
                                                      { 30 * 256, 18 * 256 }, { 3 * 256 + 180, 15 * 256 + 7 },
                                                      { 3 * 256, 2 * 256 } } } });
    // The first clip is the whole image; the second cuts into it on all four sides and leaves a
    // border that must stay as it was.
    const QV_Rect clips[] = { QV_Rect(0, 0, kSweepWidth - 1, 23), QV_Rect(4, 3, 90, 17) };
    for (const SweepCase& shape : cases) {
        // A 24-bit image would prove nothing here, since blending leaves that depth untouched. The
        // shared generator gives every combination fresh pixels and a fresh colour.
        for (int32_t depth : { 8, 16, 32 }) {
            for (bool nonZero : { false, true }) {
                for (const QV_Rect& clip : clips)
                    ExpectSweepIntoBlenderMatchesSpans(shape, depth, nonZero, clip, random);
            }
        }
    }
}

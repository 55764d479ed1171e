// The coverage grid against the sorted-cell sweep it replaced: the same coverage for every
// pixel of random outlines (AGG's cell rasteriser serves as that reference here only).
#include "framework/graphics/shapes/qv_coveragegrid.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include <agg2/agg_rasterizer_scanline_aa_nogamma.h>
#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/coverageblend.h"
#include "framework/graphics/shapes/qv_coveragespans.h"
#include "framework/graphics/shapes/qv_shaperasterizer.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/support/test_images.h"

namespace {

// The coverage given to each pixel of the clip box and the column after it; outside counts
// pixels given anywhere else (there should be none).
struct Coverage {
    explicit Coverage(const QV_Rect& clip)
        : clip(clip), width(clip.right - clip.left + 2),
          pixels(static_cast<size_t>(width) * (clip.bottom - clip.top + 1), 0)
    {
    }
    bool operator==(const Coverage& other) const { return pixels == other.pixels && outside == other.outside; }

    QV_Rect clip;
    int32_t width;
    std::vector<uint8_t> pixels;
    int outside = 0;
};

// What a row of spans gives each pixel.
void Collect(const QV_CoverageSpans& spans, Coverage& coverage)
{
    for (const QV_CoverageSpans::Span& span : spans.Spans()) {
        for (int32_t i = 0; i < span.length; ++i) {
            const int32_t x = span.x + i - coverage.clip.left, y = spans.Row() - coverage.clip.top;
            if (x < 0 || x >= coverage.width || y < 0 || y > coverage.clip.bottom - coverage.clip.top) {
                coverage.outside++;
                continue;
            }
            coverage.pixels[static_cast<size_t>(y) * coverage.width + x] =
                span.coverIndex >= 0 ? spans.Covers()[span.coverIndex + i] : span.cover;
        }
    }
}

void PrintTo(const Coverage& coverage, std::ostream* out)
{
    size_t given = 0;
    for (uint8_t pixel : coverage.pixels)
        given += pixel != 0;
    *out << given << " pixels covered, " << coverage.outside << " outside";
}

struct HalvingCells {
    agg::rasterizer_cells_aa<agg::cell_aa>& cells;
    void line(int x1, int y1, int x2, int y2)
    {
        const long long limit = 16383LL << 8;
        const long long dx = static_cast<long long>(x2) - x1;
        if (dx > limit || dx < -limit) {
            const int cx = static_cast<int>((static_cast<long long>(x1) + x2) / 2);
            const int cy = static_cast<int>((static_cast<long long>(y1) + y2) / 2);
            line(x1, y1, cx, cy);
            line(cx, cy, x2, y2);
            return;
        }
        cells.line(x1, y1, x2, y2);
    }
};

uint8_t ReferenceCoverage(int32_t value, const uint8_t* gamma, bool nonZero)
{
    int32_t coverage = value >> 9;
    coverage = coverage < 0 ? -coverage : coverage;
    if (!nonZero) {
        coverage &= 511;
        if (coverage > 256)
            coverage = 512 - coverage;
    }
    return gamma[coverage > 255 ? 255 : coverage];
}

// The sweep over sorted cells, as the rasteriser did it before the grid.
Coverage ReferenceSweep(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& outlines, const QV_Rect& clip,
                        bool nonZero = false, const uint8_t* gamma = nullptr)
{
    agg::rasterizer_cells_aa<agg::cell_aa> cells;
    agg::rasterizer_sl_clip_int clipper;
    clipper.clip_box(clip.left * 256, clip.top * 256, (clip.right + 1) * 256, (clip.bottom + 1) * 256);
    HalvingCells sink{ cells };
    for (const auto& outline : outlines) {
        clipper.move_to(outline[0].first, outline[0].second);
        for (size_t i = 1; i < outline.size(); ++i)
            clipper.line_to(sink, outline[i].first, outline[i].second);
    }
    cells.sort_cells();
    Coverage coverage(clip);
    if (cells.total_cells() == 0)
        return coverage;
    if (gamma == nullptr)
        gamma = QV_ShapeRasterizer::GammaTable();
    QV_CoverageSpans spans;
    for (int y = cells.min_y(); y <= cells.max_y(); ++y) {
        unsigned count = cells.scanline_num_cells(static_cast<unsigned>(y));
        if (count == 0)
            continue;
        const agg::cell_aa* const* row = cells.scanline_cells(static_cast<unsigned>(y));
        spans.StartRow(y);
        int32_t cover = 0;
        while (count != 0) {
            const agg::cell_aa* cell = *row;
            int32_t x = cell->x, area = cell->area;
            cover += cell->cover;
            while (--count != 0) {
                cell = *++row;
                if (cell->x != x)
                    break;
                area += cell->area;
                cover += cell->cover;
            }
            if (area != 0) {
                const uint8_t c = ReferenceCoverage(cover * 512 - area, gamma, nonZero);
                if (c != 0)
                    spans.AddCell(x, c);
                x++;
            }
            if (count != 0 && cell->x > x) {
                const uint8_t c = ReferenceCoverage(cover * 512, gamma, nonZero);
                if (c != 0)
                    spans.AddRun(x, cell->x - x, c);
            }
        }
        Collect(spans, coverage);
    }
    return coverage;
}

// The outlines through the rasteriser's clipper into its grid, ready to sweep; false when
// nothing is to be swept.
bool Rasterize(QV_ShapeRasterizer& rasterizer, const std::vector<std::vector<std::pair<int32_t, int32_t>>>& outlines,
               const QV_Rect& clip, bool nonZero)
{
    rasterizer.Reset();
    rasterizer.SetNonZeroWinding(nonZero);
    rasterizer.SetClipBox(clip);
    for (const auto& outline : outlines) {
        rasterizer.MoveTo(outline[0].first, outline[0].second);
        for (size_t i = 1; i < outline.size(); ++i)
            rasterizer.LineTo(outline[i].first, outline[i].second);
    }
    return rasterizer.RewindRows();
}

Coverage GridSweep(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& outlines, const QV_Rect& clip,
                   bool nonZero = false)
{
    QV_ShapeRasterizer rasterizer;
    Coverage coverage(clip);
    QV_CoverageSpans spans;
    if (Rasterize(rasterizer, outlines, clip, nonZero)) {
        while (rasterizer.SweepRow(spans))
            Collect(spans, coverage);
    }
    return coverage;
}

// Lines inside the clip straight into a grid (kept by the caller, as a rasteriser keeps its
// grid from shape to shape), swept through the given gamma table.
Coverage GridLinesSweep(QV_CoverageGrid& grid, const std::vector<std::vector<std::pair<int32_t, int32_t>>>& outlines,
                        const QV_Rect& clip, bool nonZero, const uint8_t* gamma)
{
    grid.Reset();
    for (const auto& outline : outlines) {
        for (size_t i = 1; i < outline.size(); ++i)
            grid.line(outline[i - 1].first, outline[i - 1].second, outline[i].first, outline[i].second);
    }
    Coverage coverage(clip);
    QV_CoverageSpans spans;
    if (grid.Rewind()) {
        while (grid.SweepRow(spans, gamma, nonZero))
            Collect(spans, coverage);
    }
    return coverage;
}

} // namespace

TEST(CoverageGrid, FollowsAnyGammaTableEvenWhenItsContentsChangeInPlace)
{
    // Every table keeps 0 for no coverage, as a gamma table does. Tables with zeros among their entries (cells and runs that must be dropped), entries
    // out of order (a fold or cap off by one lands on a different value), and one buffer
    // rewritten in place between shapes, so a table remembered by its address alone shows.
    const struct {
        const char* name;
        uint8_t (*entry)(int32_t);
    } tables[] = {
        { "identity", [](int32_t i) { return static_cast<uint8_t>(i); } },
        { "scrambled with zeros",
          [](int32_t i) { return static_cast<uint8_t>(i % 7 == 0 ? 0 : (i * 167 + 13) & 255); } },
        { "threshold", [](int32_t i) { return static_cast<uint8_t>(i >= 128 ? 255 : 0); } },
        { "reversed", [](int32_t i) { return static_cast<uint8_t>(i == 0 ? 0 : 256 - i); } },
        { "rasteriser's", [](int32_t i) { return QV_ShapeRasterizer::GammaTable()[i]; } },
    };
    std::mt19937 random(1919);
    const QV_Rect clip(0, 0, 70, 50);
    std::uniform_int_distribution<int32_t> x(0, (clip.right + 1) * 256 - 1);
    std::uniform_int_distribution<int32_t> y(0, (clip.bottom + 1) * 256 - 1);
    QV_CoverageGrid grid;
    uint8_t gamma[256];
    for (int round = 0; round < 2; ++round) {
        for (const auto& table : tables) {
            for (int32_t i = 0; i < 256; ++i)
                gamma[i] = table.entry(i);
            for (int trial = 0; trial < 12; ++trial) {
                // Overlapping outlines wind up to several times, past the even-odd fold.
                std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines(1 + trial % 4);
                for (auto& outline : outlines) {
                    for (int i = 0; i < 3 + trial; ++i)
                        outline.push_back({ x(random), y(random) });
                    outline.push_back(outline.front());
                }
                for (bool nonZero : { false, true })
                    ASSERT_EQ(ReferenceSweep(outlines, clip, nonZero, gamma),
                              GridLinesSweep(grid, outlines, clip, nonZero, gamma))
                        << table.name << " round " << round << " trial " << trial << " non-zero " << nonZero;
            }
        }
    }
}

TEST(CoverageGrid, GivesTheSortedCellSweepsCoverageForRandomClosedOutlinesUnderEitherRule)
{
    std::mt19937 random(4242);
    const struct {
        const char* name;
        int32_t reach;      // coordinates in 24.8 range over -reach .. clip + reach
        int32_t outlines, points;
    } kinds[] = { { "small polygons", 20, 1, 3 },      { "many points", 40, 1, 40 },
                  { "several outlines", 60, 4, 12 },   { "far outside the clip", 3000, 2, 8 },
                  { "tiny edges", 2, 1, 200 },         { "wider than 16384 px", 40000, 1, 5 },
                  { "many edges within each pixel", 1, 2, 600 } };
    for (const auto& kind : kinds) {
        for (int trial = 0; trial < 40; ++trial) {
            const QV_Rect clip(static_cast<int32_t>(random() % 5), static_cast<int32_t>(random() % 5),
                               40 + static_cast<int32_t>(random() % 300), 30 + static_cast<int32_t>(random() % 700));
            std::uniform_int_distribution<int32_t> x(-kind.reach * 256, (clip.right + kind.reach) * 256);
            std::uniform_int_distribution<int32_t> y(-kind.reach * 256, (clip.bottom + kind.reach) * 256);
            std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines(kind.outlines);
            for (auto& outline : outlines) {
                std::pair<int32_t, int32_t> point{ x(random), y(random) };
                for (int i = 0; i < kind.points; ++i) {
                    outline.push_back(point);
                    if (kind.reach <= 2) {
                        // Quarter-pixel steps, or steps of a thirty-second that stay in a
                        // pixel for many edges and turn back within it.
                        const int32_t step = kind.reach == 1 ? 8 : 64;
                        point.first += static_cast<int32_t>(random() % (2 * step + 1)) - step;
                        point.second += static_cast<int32_t>(random() % (2 * step + 1)) - step;
                    } else {
                        point = { x(random), y(random) };
                    }
                    // Now and then an edge along a row or a column.
                    if (random() % 5 == 0)
                        point.first = outline.back().first;
                    else if (random() % 5 == 0)
                        point.second = outline.back().second;
                }
                outline.push_back(outline.front());
            }
            for (bool nonZero : { false, true })
                ASSERT_EQ(ReferenceSweep(outlines, clip, nonZero), GridSweep(outlines, clip, nonZero))
                    << kind.name << " trial " << trial << " non-zero " << nonZero;
        }
    }
}

TEST(CoverageGrid, TallWideShapesSweepInBandsWithTheSameCoverage)
{
    // 3000 x 500 pixels is more than one band holds.
    const QV_Rect clip(0, 0, 2999, 499);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines = {
        { { 10 * 256 + 77, 5 * 256 + 3 }, { 2990 * 256 + 13, 40 * 256 }, { 2500 * 256, 490 * 256 + 200 },
          { 20 * 256, 300 * 256 + 9 }, { 10 * 256 + 77, 5 * 256 + 3 } },
        { { 1000 * 256, 100 * 256 }, { 1200 * 256 + 128, 100 * 256 }, { 1200 * 256 + 128, 400 * 256 + 64 },
          { 1000 * 256, 100 * 256 } }
    };
    // A small ring of tenth-of-a-pixel edges in a band well below the first.
    std::vector<std::pair<int32_t, int32_t>> ring;
    for (int i = 0; i <= 200; ++i) {
        const double angle = 6.283185307179586 * (i % 200) / 200;
        ring.push_back({ 1500 * 256 + static_cast<int32_t>(std::lround(768 * std::cos(angle))),
                         450 * 256 + 37 + static_cast<int32_t>(std::lround(768 * std::sin(angle))) });
    }
    outlines.push_back(ring);
    const Coverage reference = ReferenceSweep(outlines, clip);
    size_t covered = 0;
    for (uint8_t pixel : reference.pixels)
        covered += pixel != 0;
    EXPECT_GT(covered, 600000u);
    EXPECT_EQ(reference, GridSweep(outlines, clip));
}

TEST(CoverageGrid, UprightRectanglesReuseTheirInsideRowsWithTheSameCoverage)
{
    std::mt19937 random(77);
    const QV_Rect clip(2, 3, 90, 70);
    for (int trial = 0; trial < 400; ++trial) {
        // Fractional corners anywhere around the clip box, either way round, sometimes empty,
        // sometimes with a second rectangle or a stray horizontal line.
        std::uniform_int_distribution<int32_t> coordinate(-20 * 256, 110 * 256);
        auto rectangle = [&](bool clockwise) {
            int32_t l = coordinate(random), t = coordinate(random), r = coordinate(random), b = coordinate(random);
            if (trial % 7 == 0)
                r = l + static_cast<int32_t>(random() % 300);
            if (trial % 11 == 0)
                b = t + static_cast<int32_t>(random() % 600);
            std::vector<std::pair<int32_t, int32_t>> outline = { { l, t }, { r, t }, { r, b }, { l, b }, { l, t } };
            if (!clockwise)
                std::reverse(outline.begin(), outline.end());
            return outline;
        };
        std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines = { rectangle(random() % 2 == 0) };
        if (trial % 5 == 0)
            outlines.push_back(rectangle(random() % 2 == 0));
        if (trial % 6 == 0)
            outlines.push_back({ { coordinate(random), 40 * 256 + 7 }, { coordinate(random), 40 * 256 + 7 } });
        const bool nonZero = trial % 3 == 0;
        ASSERT_EQ(ReferenceSweep(outlines, clip, nonZero), GridSweep(outlines, clip, nonZero)) << "trial " << trial;
    }
}

TEST(CoverageGrid, LinesNearlyAsWideAsTheHalvingLimitKeepTheCellSweepsCoverage)
{
    // Slanted lines just under and over 16384 pixels across and a few rows tall: the largest
    // steps a line's walk divides, where 256 times the width comes close to 2^31.
    const QV_Rect clip(0, 0, 39999, 7);
    const int32_t widths[] = { 16383 * 256 - 1, 16383 * 256, 16384 * 256 + 77, 32767 * 256 + 255, 39990 * 256 };
    for (int32_t width : widths) {
        for (bool downward : { false, true }) {
            const int32_t top = 37, bottom = 6 * 256 + 201;
            const int32_t from = 3 * 256 + 19;
            std::vector<std::pair<int32_t, int32_t>> outline = {
                { from, downward ? top : bottom }, { from + width, downward ? bottom : top },
                { from + width / 3, 4 * 256 + 5 }, { from, downward ? top : bottom }
            };
            const std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines = { outline };
            for (bool nonZero : { false, true })
                ASSERT_EQ(ReferenceSweep(outlines, clip, nonZero), GridSweep(outlines, clip, nonZero))
                    << "width " << width << " downward " << downward << " non-zero " << nonZero;
        }
    }
}

TEST(CoverageGrid, RowPartsAcrossManyColumnsKeepEveryColumnTheyCross)
{
    // Nearly flat edges whose part in one row crosses columns up to, onto and past the edges of
    // the 64-column words of the touched-column record, one or several words at once; the shape
    // is placed so its left column sits at different places within a word.
    const QV_Rect clip(0, 0, 400, 14);
    const struct {
        int32_t from, to;  // columns the flat edge runs between
    } edges[] = { { 0, 63 }, { 62, 65 }, { 63, 64 }, { 64, 127 }, { 1, 128 }, { 60, 200 }, { 0, 300 }, { 5, 6 } };
    QV_CoverageGrid grid;
    for (const auto& edge : edges) {
        for (int32_t shift : { 0, 1, 37, 63, 64 }) {
            for (bool reversed : { false, true }) {
                const int32_t left = (edge.from + shift) * 256 + 17, right = (edge.to + shift) * 256 + 200;
                std::vector<std::pair<int32_t, int32_t>> outline = {
                    { left, 5 * 256 + 30 }, { right, 5 * 256 + 220 }, { right - 300, 11 * 256 + 3 }, { left, 5 * 256 + 30 }
                };
                if (reversed)
                    std::reverse(outline.begin(), outline.end());
                const std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines = { outline };
                for (bool nonZero : { false, true }) {
                    const Coverage reference = ReferenceSweep(outlines, clip, nonZero);
                    ASSERT_EQ(reference, GridSweep(outlines, clip, nonZero))
                        << "columns " << edge.from << " to " << edge.to << " shifted " << shift << " reversed " << reversed;
                    ASSERT_EQ(reference,
                              GridLinesSweep(grid, outlines, clip, nonZero, QV_ShapeRasterizer::GammaTable()))
                        << "columns " << edge.from << " to " << edge.to << " shifted " << shift << " reversed " << reversed;
                }
            }
        }
    }
}

namespace {

using Outline = std::vector<std::pair<int32_t, int32_t>>;

// A four-sided outline.
Outline Quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    return { { x1, y1 }, { x2, y2 }, { x3, y3 }, { x4, y4 }, { x1, y1 } };
}

// The outlines drawn into a copy of the image, straight into a blender or (spans) row by row
// through blended spans.
void DrawOutlines(test::TestImage& image, const std::vector<Outline>& outlines, const QV_Rect& clip, bool nonZero,
                  const rgb_color& colour, bool spans)
{
    QV_ShapeRasterizer rasterizer;
    if (!Rasterize(rasterizer, outlines, clip, nonZero))
        return;
    if (spans) {
        QV_CoverageSpans row;
        while (rasterizer.SweepRow(row))
            BlendCoverageSpans(row, image.Buffer(), clip, colour);
        return;
    }
    CoverageRowBlender blender(image.Buffer(), clip, colour);
    rasterizer.SweepInto(blender);
}

class CoverageGridKernelTest : public test::ImageTest {};

} // namespace

TEST_F(CoverageGridKernelTest, SweepingIntoABlenderGivesTheSpansBytesAtEveryKernelLevel)
{
    // The image is wide enough that a shape as tall as it takes several bands.
    constexpr int32_t kWidth = 2100, kHeight = 200;
    const int32_t s = 256;
    const struct {
        const char* name;
        std::vector<Outline> outlines;
    } shapes[] = {
        { "thin slanted stroke", { Quad(40 * s + 17, 10 * s + 3, 41 * s + 200, 10 * s + 90, 90 * s + 5, 70 * s + 211,
                                        88 * s + 140, 71 * s + 9) } },
        { "steep hairline", { Quad(300 * s + 100, 2 * s, 300 * s + 180, 2 * s, 309 * s + 20, 150 * s + 77,
                                   308 * s + 250, 150 * s + 77) } },
        // Rows touching 47, 48 and 49 columns: the widest swept column by column and the
        // narrowest that is not. The sides lean a little, so the rows are not a rectangle's.
        { "rows of 47 columns", { Quad(100 * s + 30, 5 * s, 146 * s + 20, 5 * s + 40, 146 * s + 60, 30 * s + 7,
                                       100 * s + 70, 30 * s) } },
        { "rows of 48 columns", { Quad(200 * s + 30, 5 * s, 247 * s + 20, 5 * s + 40, 247 * s + 60, 30 * s + 7,
                                       200 * s + 70, 30 * s) } },
        { "rows of 49 columns", { Quad(400 * s + 30, 5 * s, 448 * s + 20, 5 * s + 40, 448 * s + 60, 30 * s + 7,
                                       400 * s + 70, 30 * s) } },
        // Every corner on a pixel corner and sides along cell borders: columns with cover but no
        // area, and a last touched column that gets nothing.
        { "on cell borders", { Quad(500 * s, 20 * s, 530 * s, 20 * s, 530 * s, 60 * s, 510 * s, 40 * s),
                               Quad(540 * s, 20 * s, 541 * s, 20 * s, 541 * s, 23 * s, 540 * s, 22 * s) } },
        // A narrow band across the whole image and every row, over the band boundaries.
        { "band across the bands", { Quad(2 * s + 9, 0, 14 * s + 100, 0, kWidth * s - 3 * s, kHeight * s - 1,
                                          kWidth * s - 15 * s, kHeight * s - 1) } },
        { "wide overlapping shapes", { Quad(10 * s + 5, 100 * s + 7, 1900 * s, 110 * s + 99, 1800 * s + 3, 190 * s,
                                            30 * s, 180 * s + 128),
                                       Quad(600 * s, 90 * s + 1, 640 * s + 9, 95 * s, 650 * s, 195 * s, 590 * s + 200,
                                            199 * s) } },
    };
    const QV_Rect clips[] = { QV_Rect(0, 0, kWidth - 1, kHeight - 1), QV_Rect(120, 8, 1500, 150) };
    std::mt19937 random(3141);
    test::TestImage original(kWidth, kHeight);
    test::Randomise(original, random);
    const auto copy = [&](test::TestImage& image) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::copy(original.Buffer().Row(y), original.Buffer().Row(y) + kWidth * 4, image.Buffer().Row(y));
    };
    for (const auto& shape : shapes) {
        for (const QV_Rect& clip : clips) {
            for (bool nonZero : { false, true }) {
                const rgb_color colour = test::ColorOf(random() & 255, random() & 255, random() & 255, 200);
                test::TestImage expected(kWidth, kHeight);
                copy(expected);
                {
                    test::KernelLevelScope scalar(KERNEL_SCALAR);
                    DrawOutlines(expected, shape.outlines, clip, nonZero, colour, true);
                }
                for (KernelLevel level : test::VectorLevels()) {
                    test::KernelLevelScope scope(level);
                    test::TestImage actual(kWidth, kHeight);
                    copy(actual);
                    DrawOutlines(actual, shape.outlines, clip, nonZero, colour, false);
                    for (int32_t y = 0; y < kHeight; ++y)
                        ASSERT_TRUE(std::equal(expected.Buffer().Row(y), expected.Buffer().Row(y) + kWidth * 4,
                                               actual.Buffer().Row(y)))
                            << shape.name << " at " << test::LevelName(level) << (nonZero ? " non-zero" : " even-odd")
                            << " clip left " << clip.left << ", row " << y;
                }
            }
        }
    }
}

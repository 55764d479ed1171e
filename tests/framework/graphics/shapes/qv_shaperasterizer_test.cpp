/*
 * Feeds outlines to the rasterizer as fixed-point moves and lines, sweeps them back row by row,
 * and compares the coverage of each column with values worked out by hand. The fixture sets the
 * clip box first, then a test adds edges, then Sweep turns each row's spans into a plain vector.
 * Two tests stand apart from that path: one reads the gamma table directly and one fills the span
 * container by hand.
 */
#include "framework/graphics/shapes/qv_shaperasterizer.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

// One swept row flattened to a coverage per column.
struct Row {
    int32_t y;
    std::vector<int> covers;
};

class ShapeRasterizerTest : public ::testing::Test {
protected:
    ShapeRasterizerTest() { Begin(QV_Rect(0, 0, 19, 19)); }

    // The clip's right edge is inclusive, so a box ending at column 19 gives rows 20 columns wide.
    void Begin(const QV_Rect& clip)
    {
        rasterizer.Reset();
        rasterizer.SetClipBox(clip);
        width = clip.right + 1;
    }

    // Pixels to 24.8 fixed point.
    void Move(float x, float y) { rasterizer.MoveTo(int32_t(x * 256), int32_t(y * 256)); }
    void Line(float x, float y) { rasterizer.LineTo(int32_t(x * 256), int32_t(y * 256)); }

    // The outline of the pixels from (2, 3) to (7, 6), as one closed run.
    void Square()
    {
        Move(2, 3);
        Line(8, 3);
        Line(8, 7);
        Line(2, 7);
        Line(2, 3);
    }

    // Columns that no span mentions stay 0, and an outline with nothing to sweep gives an empty
    // vector rather than blank rows.
    std::vector<Row> Sweep()
    {
        std::vector<Row> rows;
        if (!rasterizer.RewindRows())
            return rows;
        QV_CoverageSpans spans;
        while (rasterizer.SweepRow(spans)) {
            Row row{spans.Row(), std::vector<int>(width, 0)};
            for (const QV_CoverageSpans::Span& span : spans.Spans()) {
                for (int32_t i = 0; i < span.length; ++i) {
                    // A negative coverIndex marks a run with one cover for its whole length;
                    // otherwise the index points at the span's first entry in the row's shared
                    // cover array.
                    const int cover = span.coverIndex >= 0 ? spans.Covers()[span.coverIndex + i] : span.cover;
                    if (span.x + i >= 0 && span.x + i < width)
                        row.covers[span.x + i] = cover;
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    QV_ShapeRasterizer rasterizer;
    int32_t width = 0;
};

// Both ends are inclusive and unchecked, so to must stay below width: Expected(20, 2, 7, 255)
// fills six columns.
std::vector<int> Expected(int width, int from, int to, int cover)
{
    std::vector<int> covers(width, 0);
    for (int x = from; x <= to; ++x)
        covers[x] = cover;
    return covers;
}

} // namespace

TEST_F(ShapeRasterizerTest, ASquareOnWholePixelsSweepsAsFullRuns)
{
    Square();
    const std::vector<Row> rows = Sweep();
    // The bottom edge at y = 7 is exclusive, so rows 3, 4, 5 and 6 are swept.
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].y, 3 + static_cast<int32_t>(i));
        EXPECT_EQ(rows[i].covers, Expected(20, 2, 7, 255));
    }
}

TEST_F(ShapeRasterizerTest, LooseEdgesInAnyOrderCoverTheSameAsAnOutline)
{
    Square();
    const std::vector<Row> outline = Sweep();

    // The clip box is not set again, so this also relies on it surviving a Reset.
    rasterizer.Reset();
    Move(8, 7);
    Line(8, 3);
    Move(2, 3);
    Line(2, 7);
    Move(8, 3);
    Line(2, 3);
    Move(2, 7);
    Line(8, 7);
    const std::vector<Row> loose = Sweep();
    ASSERT_EQ(loose.size(), outline.size());
    for (size_t i = 0; i < loose.size(); ++i)
        EXPECT_EQ(loose[i].covers, outline[i].covers);
}

TEST_F(ShapeRasterizerTest, ASingleOpenRunIsClosedBackToItsStart)
{
    // The left edge from (2, 7) up to (2, 3) is left out; without closing, cover would have no
    // left boundary.
    Move(2, 3);
    Line(8, 3);
    Line(8, 7);
    Line(2, 7);
    const std::vector<Row> rows = Sweep();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].covers, Expected(20, 2, 7, 255));
}

TEST(ShapeRasterizerGamma, RisesSlowlyBelowTheIdentityThroughItsAnchors)
{
    const uint8_t* gamma = QV_ShapeRasterizer::GammaTable();
    const unsigned anchors[][2] = {{0, 0},    {1, 0},     {2, 1},     {16, 9},   {64, 39},
                                   {128, 85}, {192, 154}, {254, 253}, {255, 255}};
    for (const auto& anchor : anchors)
        EXPECT_EQ(gamma[anchor[0]], anchor[1]) << anchor[0];
    for (unsigned coverage = 1; coverage < 256; coverage++) {
        // The subtraction is done in int and then made unsigned, so a falling step of -1 becomes a
        // huge value and fails too. One check thus covers both the order and the largest step of
        // 2.
        EXPECT_LE(unsigned(gamma[coverage] - gamma[coverage - 1]), 2u) << coverage;
        EXPECT_LE(gamma[coverage], coverage) << coverage;
    }
}

TEST_F(ShapeRasterizerTest, PartlyCoveredPixelsGoThroughTheGammaCurve)
{
    // The left edge is at 2.5 * 256 = 640, halfway through column 2, whose coverage of 128 is then
    // looked up in the table.
    Move(2.5f, 3);
    Line(8, 3);
    Line(8, 4);
    Line(2.5f, 4);
    Line(2.5f, 3);
    const std::vector<Row> rows = Sweep();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].covers[2], QV_ShapeRasterizer::GammaTable()[128]);
    EXPECT_EQ(rows[0].covers[3], 255);
}

TEST_F(ShapeRasterizerTest, OnlyTheClipBoxGetsCoverageAndCoverComesInFromTheLeft)
{
    Begin(QV_Rect(5, 5, 9, 9));
    // Begin left the width at 10; widening it lets the comparison see that columns 10 to 19 stay
    // empty.
    width = 20;
    Move(-50, -50);
    Line(50, -50);
    Line(50, 50);
    Line(-50, 50);
    Line(-50, -50);
    const std::vector<Row> rows = Sweep();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().y, 5);
    for (const Row& row : rows)
        EXPECT_EQ(row.covers, Expected(20, 5, 9, 255));
}

TEST_F(ShapeRasterizerTest, EdgesWiderThanSixteenThousandPixelsCountOnce)
{
    Begin(QV_Rect(0, 0, 19999, 3));
    // The far edge lies at 19000 * 256 = 4864000 in fixed point. Column 18999 is the last one
    // covered, and 19000 must stay 0.
    Move(0, 1);
    Line(19000, 1);
    Line(19000, 3);
    Line(0, 3);
    Line(0, 1);
    const std::vector<Row> rows = Sweep();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].covers[0], 255);
    EXPECT_EQ(rows[0].covers[10000], 255);
    EXPECT_EQ(rows[1].covers[18999], 255);
    EXPECT_EQ(rows[1].covers[19000], 0);
}

TEST_F(ShapeRasterizerTest, NothingToSweepAnswersFalse)
{
    EXPECT_TRUE(Sweep().empty());
    Move(3, 3);
    // A line back to its own start encloses no area.
    Line(3, 3);
    EXPECT_TRUE(Sweep().empty());
}

TEST(CoverageSpans, JoinsNeighbouringCellsIntoOneVaryingSpan)
{
    QV_CoverageSpans spans;
    spans.StartRow(4);
    spans.AddCell(3, 10);
    spans.AddCell(4, 20);
    spans.AddRun(5, 6, 255);
    spans.AddCell(11, 30);
    spans.AddCell(13, 40);
    // Columns 3 and 4 join, the run fills 5 to 10, column 11 needs a new varying span after the
    // run, and the gap at 12 keeps 13 apart.
    ASSERT_EQ(spans.Spans().size(), 4u);
    EXPECT_EQ(spans.Row(), 4);
    EXPECT_EQ(spans.Spans()[0].length, 2);
    EXPECT_EQ(spans.Covers()[spans.Spans()[0].coverIndex + 1], 20);
    EXPECT_EQ(spans.Spans()[1].coverIndex, -1);
    EXPECT_EQ(spans.Covers()[spans.Spans()[3].coverIndex], 40);
    spans.StartRow(5);
    EXPECT_TRUE(spans.Empty());
}

TEST_F(ShapeRasterizerTest, OverlapsStayFilledUnderTheNonZeroRuleWhereTheyWindTheSameWay)
{
    // Two squares over columns 2 to 7 and 5 to 10 on row 3; the second one wound either way.
    const auto draw = [this](bool nonZero, bool sameWay) {
        rasterizer.Reset();
        rasterizer.SetNonZeroWinding(nonZero);
        Square();
        if (sameWay) {
            Move(5, 3);
            Line(11, 3);
            Line(11, 7);
            Line(5, 7);
            Line(5, 3);
        } else {
            Move(5, 3);
            Line(5, 7);
            Line(11, 7);
            Line(11, 3);
            Line(5, 3);
        }
        const std::vector<Row> rows = Sweep();
        // An empty sweep becomes an empty vector, so the comparison fails instead of reading a
        // missing row.
        return rows.empty() ? std::vector<int>() : rows[0].covers;
    };
    // Columns 5 to 7 lie in both squares. Even-odd empties them in either direction; non-zero sums
    // them to two turns when wound alike, and to none when wound against each other.
    std::vector<int> evenOdd = Expected(20, 2, 10, 255);
    for (int x = 5; x <= 7; ++x)
        evenOdd[x] = 0;
    EXPECT_EQ(draw(false, true), evenOdd);
    EXPECT_EQ(draw(false, false), evenOdd);
    EXPECT_EQ(draw(true, true), Expected(20, 2, 10, 255));
    EXPECT_EQ(draw(true, false), evenOdd);
}

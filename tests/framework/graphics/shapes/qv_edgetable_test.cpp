/*
 * Checks the table that turns outline edges into hits per pixel row. Each test sizes the table
 * with Begin, adds edges with a clip range of rows and a flag for widened spans, then reads the
 * hits back row by row. Begin also empties the table, so one object can take several shapes in
 * turn.
 */
#include "framework/graphics/shapes/qv_edgetable.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct RowCase {
    float x0, y0, x1, y1;
    std::vector<int32_t> rows;   // the rows that get a hit
    std::vector<int32_t> hits;   // their hit x, row by row
};

class EdgeTableRowsTest : public ::testing::TestWithParam<RowCase> {};

std::vector<int32_t> HitRows(const QV_EdgeTable& table)
{
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        for (int32_t i = 0; i < table.HitCount(row); ++i)
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST_P(EdgeTableRowsTest, CrossesTheRowsWhoseCentresTheEdgeSpans)
{
    const RowCase& c = GetParam();
    QV_EdgeTable table;
    table.Begin(20);
    table.AddEdge(c.x0, c.y0, c.x1, c.y1, 0, 19, false);
    EXPECT_EQ(HitRows(table), c.rows);
    // Each case adds a single edge, so a row's first hit is the one it made.
    for (size_t i = 0; i < c.rows.size() && i < c.hits.size(); ++i)
        EXPECT_EQ(table.Hits(c.rows[i])[0].x, c.hits[i]) << "row " << c.rows[i];
}

// An edge takes the rows from round(y0) up to but not including round(y1): 1.6 and 1.9 both round
// to 2, hence no row. In the case from (0, 0) to (8, 4), x is 2 at row 1 and round(2.5) gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeTableRowsTest,
    ::testing::Values(RowCase{0, 0.4f, 10, 0.6f, {0}, {6}},               // less than a row tall: the mean x
                      RowCase{0, 1.6f, 10, 1.9f, {}, {}},                 // first row 2, end row 2
                      RowCase{3, 0, 3, 4, {0, 1, 2, 3}, {4, 4, 4, 4}},   // hit = round(x + 0.5)
                      RowCase{2.4f, 2, 2.4f, 4, {2, 3}, {3, 3}},
                      RowCase{-2, 0, -2, 2, {0, 1}, {-2, -2}},           // -1.5 rounds away from zero
                      RowCase{0, 0, 8, 4, {0, 1, 2, 3}, {1, 3, 5, 7}},   // x taken at the row index
                      RowCase{5, -3, 5, 1, {0}, {6}}));                   // rows above the target skipped

TEST(EdgeTable, KeepsEachRowSortedAndPutsANewHitBeforeEqualOnes)
{
    QV_EdgeTable table;
    table.Begin(10);
    table.AddEdge(8, 0, 8, 5, 0, 9, true);
    table.AddEdge(4, 0, 4, 5, 0, 9, true);
    // Crosses row 2 at x = 4 as well, but its widened span starts a column earlier.
    table.AddEdge(2, 0, 6, 4, 0, 9, true);
    ASSERT_EQ(table.HitCount(2), 3);
    const QV_EdgeTable::Hit* hits = table.Hits(2);
    EXPECT_EQ(hits[0].x, 5);
    // The widened span covers half a row up and down: y = 1.5 gives x = 3.5 and column 4, y = 2.5
    // gives x = 4.5 and column 5.
    EXPECT_EQ(hits[0].spanStart, 4);
    EXPECT_EQ(hits[0].spanEnd, 5);
    EXPECT_EQ(hits[1].x, 5);
    EXPECT_EQ(hits[1].spanStart, 5);
    EXPECT_EQ(hits[2].x, 9);
}

TEST(EdgeTable, WidenedSpansStayWithinTheEdgesOwnColumns)
{
    QV_EdgeTable table;
    table.Begin(10);
    table.AddEdge(0, 0, 2, 8, 0, 9, true);
    // Row 0 reaches back to y = -0.5, beyond the edge's start: clamped to x = 0.
    EXPECT_EQ(table.Hits(0)[0].spanStart, 1);
    // Row 7 reaches down to y = 7.5, where x is 1.875, and round(2.375) gives 2.
    EXPECT_EQ(table.Hits(7)[0].spanEnd, 2);
    table.Begin(10);
    table.AddEdge(0, 0, 2, 8, 0, 9, false);
    EXPECT_EQ(table.Hits(0)[0].spanStart, table.Hits(0)[0].x);
}

TEST(EdgeTable, RecordsOnlyTheRowsFromAboveTheClipToItsBottom)
{
    QV_EdgeTable table;
    table.Begin(30);
    table.AddEdge(3, 0, 3, 25, 5, 10, false);
    // The edge crosses rows 0 to 24; the row just above the clip top of 5 is kept as well.
    EXPECT_EQ(table.MinRow(), 4);
    EXPECT_EQ(table.MaxRow(), 10);
    EXPECT_EQ(table.HitCount(3), 0);
    EXPECT_EQ(table.HitCount(11), 0);
}

TEST(EdgeTable, BeginEmptiesTheRowsOfTheLastShape)
{
    QV_EdgeTable table;
    table.Begin(10);
    table.AddEdge(3, 0, 3, 8, 0, 9, false);
    table.Begin(10);
    // An empty table shows itself by a lowest row greater than its highest.
    EXPECT_GT(table.MinRow(), table.MaxRow());
    for (int32_t row = 0; row < 10; ++row)
        EXPECT_EQ(table.HitCount(row), 0);
    table.Begin(40);
    EXPECT_EQ(table.RowCount(), 40);
}

TEST(EdgeTable, FindsARowCrossedAnOddNumberOfTimes)
{
    QV_EdgeTable table;
    table.Begin(10);
    table.AddEdge(2, 1, 2, 5, 0, 9, false);
    table.AddEdge(6, 1, 6, 5, 0, 9, false);
    EXPECT_FALSE(table.HasOddRow(8));
    // Rows 1 to 4 hold two hits each so far. This edge adds a third in row 4 and single ones in
    // rows 5 to 8, while rows 0 to 3 stay even.
    table.AddEdge(8, 4, 8, 9, 0, 9, false);
    EXPECT_TRUE(table.HasOddRow(8));
    EXPECT_FALSE(table.HasOddRow(3));
}

TEST(EdgeTable, IgnoresEdgesWithBrokenCoordinates)
{
    QV_EdgeTable table;
    table.Begin(10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    table.AddEdge(nan, 0, 3, 8, 0, 9, false);
    table.AddEdge(1e30f, -1e30f, -1e30f, 1e30f, 0, 9, false);
    // The NaN edge ends at y = 8, so a hit in row 9 must come from the huge edge, which crosses
    // row 0 too. A count of one there means the NaN edge left nothing.
    EXPECT_EQ(table.HitCount(0), 1);
    EXPECT_EQ(table.MaxRow(), 9);
}

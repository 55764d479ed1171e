// Where the edges of the shape being built cross each pixel row, kept sorted for the span fills.
#include "framework/graphics/shapes/qv_edgetable.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/context/coordinaterounding.h"

namespace {

const size_t kFirstRowCapacity = 8;

// The edge's x at height y; an edge less than a row tall counts as its mean x.
double EdgeX(double x0, double y0, double x1, double y1, double y)
{
    // Dividing by a height close to zero would throw x far past the ends, and a level edge would
    // divide by zero.
    if (std::fabs(y1 - y0) < 1.0)
        return (x0 + x1) / 2.0;
    return x0 + (y - y0) * (x1 - x0) / (y1 - y0);
}

int32_t HitColumn(double x)
{
    return RoundCoordinate(x + 0.5);
}

} // namespace

void QV_EdgeTable::Begin(int32_t height)
{
    // The table only grows: a lower target keeps the taller table, so RowCount() can exceed
    // height. The other branch empties just the rows between the old minimum and maximum, so both
    // must still hold the last shape's range here.
    if (fEdgeRowCount < height) {
        fEdgeRows.assign(static_cast<size_t>(height), std::vector<Hit>());
        for (std::vector<Hit>& row : fEdgeRows)
            row.reserve(kFirstRowCapacity);
        fEdgeRowCount = height;
    } else {
        for (int32_t row = std::max(fMinEdgeRow, 0); row <= fMaxEdgeRow && row < fEdgeRowCount; ++row)
            fEdgeRows[row].clear();
    }
    fMinEdgeRow = height;
    fMaxEdgeRow = -1;
}

void QV_EdgeTable::AddEdge(float x0, float y0, float x1, float y1, int32_t clipTop, int32_t clipBottom,
                           bool widenSpans)
{
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    const double low = std::min(y0, y1);
    const double high = std::max(y0, y1);
    // An edge from y 2 to 5 gives 1.5, truncated to 1 and raised to 2, and an end of floor(5.5) =
    // 5: rows 2, 3 and 4. An edge going on from y 5 starts at row 5, so the joint counts once.
    int32_t first = TruncateCoordinate(low - 0.5);
    if (low - 0.5 >= 0.0)
        first++;
    first = std::max(first, clipTop - 1);
    first = std::max(first, 0);
    const int32_t end = std::min(FloorCoordinate(high + 0.5), std::min(clipBottom + 1, fEdgeRowCount));
    const double deltaY = std::fabs(static_cast<double>(y1) - y0);
    const double xLow = std::min(x0, x1);
    const double xHigh = std::max(x0, x1);
    for (int32_t row = first; row < end; ++row) {
        Hit hit;
        hit.x = HitColumn(EdgeX(x0, y0, x1, y1, row));
        hit.spanStart = hit.spanEnd = hit.x;
        if (widenSpans && deltaY > 0.000001) {
            // Half a row up or down can lie past the edge's end, hence the clamp. For (0,0) to
            // (8,2), row 1 has x 4, reaching from 2 to 6: hit 5, span 3 to 7.
            double above = std::min(std::max(EdgeX(x0, y0, x1, y1, row - 0.5), xLow), xHigh);
            double below = std::min(std::max(EdgeX(x0, y0, x1, y1, row + 0.5), xLow), xHigh);
            hit.spanStart = HitColumn(std::min(above, below));
            hit.spanEnd = HitColumn(std::max(above, below));
        }
        Insert(row, hit);
        fMinEdgeRow = std::min(fMinEdgeRow, row);
        fMaxEdgeRow = std::max(fMaxEdgeRow, row);
    }
}

void QV_EdgeTable::Insert(int32_t row, const Hit& hit)
{
    std::vector<Hit>& hits = fEdgeRows[row];
    auto place = std::lower_bound(hits.begin(), hits.end(), hit.x,
                                  [](const Hit& existing, int32_t x) { return existing.x < x; });
    hits.insert(place, hit);
}

bool QV_EdgeTable::HasOddRow(int32_t lastRow) const
{
    const int32_t last = std::min(fMaxEdgeRow, std::min(lastRow, fEdgeRowCount - 1));
    // With no edge since Begin the maximum is -1, so the loop does not run and the answer is
    // false.
    for (int32_t row = std::max(fMinEdgeRow, 0); row <= last; ++row) {
        if (fEdgeRows[row].size() & 1)
            return true;
    }
    return false;
}

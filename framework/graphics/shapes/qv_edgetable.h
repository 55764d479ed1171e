// Where the edges of the shape being built cross each pixel row, kept sorted for the span fills.
#pragma once

#include <cstdint>
#include <vector>

// One record per target row. A row's hits stay sorted by x, so filling needs no sort; a new
// hit goes before hits of equal x. Rows keep their memory from shape to shape and only the
// rows the last shape touched are emptied.
//
// Rows: an edge crosses row y when (ymin - 0.5) truncated toward zero (plus 1 when not
// negative) <= y < floor(ymax + 0.5); its hit is x + 0.5 rounded half away from zero, x taken
// on the edge at height y (the mean of the ends for an edge less than a row tall).
class QV_EdgeTable {
public:
    struct Hit {
        int32_t x;
        // The leftmost and rightmost pixel the edge reaches within the row when the spans are
        // widened for anti-aliased lines; otherwise both equal x.
        int32_t spanStart;
        int32_t spanEnd;
    };

    // Ready for a new shape on a target of height rows.
    void Begin(int32_t height);
    // Records the rows from clipTop - 1 to clipBottom (inclusive) that the edge crosses.
    void AddEdge(float x0, float y0, float x1, float y1, int32_t clipTop, int32_t clipBottom, bool widenSpans);

    // The rows touched since Begin: MinRow() > MaxRow() when none.
    int32_t MinRow() const { return fMinEdgeRow; }
    int32_t MaxRow() const { return fMaxEdgeRow; }
    int32_t RowCount() const { return fEdgeRowCount; }
    int32_t HitCount(int32_t row) const { return static_cast<int32_t>(fEdgeRows[row].size()); }
    const Hit* Hits(int32_t row) const { return fEdgeRows[row].data(); }

    // Whether a touched row up to lastRow was crossed an odd number of times.
    bool HasOddRow(int32_t lastRow) const;

private:
    void Insert(int32_t row, const Hit& hit);

    std::vector<std::vector<Hit>> fEdgeRows;
    int32_t fEdgeRowCount = 0;
    int32_t fMinEdgeRow = 0;
    int32_t fMaxEdgeRow = -1;
};

// One pixel row of anti-aliased coverage: runs of one coverage and runs of per-pixel coverage.
#pragma once

#include <cstdint>
#include <vector>

// Filled by the shape rasteriser row by row and read by BlendCoverageSpans. Spans come in
// increasing x and do not overlap. Memory is kept from row to row.
class QV_CoverageSpans {
public:
    struct Span {
        int32_t x;
        int32_t length;
        // Index of the span's first coverage in Covers(), or -1 when every pixel has `cover`.
        int32_t coverIndex;
        uint8_t cover;
    };

    void StartRow(int32_t y);
    // Moves the spans as they are to another row (a row that repeats the one before).
    void MoveToRow(int32_t y) { fRow = y; }
    // One pixel; joins the span before it when that one also varies and ends at x. Inline:
    // the sweep calls it for every edge pixel.
    void AddCell(int32_t x, uint8_t cover)
    {
        if (!fSpans.empty()) {
            Span& last = fSpans.back();
            if (last.coverIndex >= 0 && last.x + last.length == x) {
                last.length++;
                fCovers.push_back(cover);
                return;
            }
        }
        fSpans.push_back(Span{ x, 1, static_cast<int32_t>(fCovers.size()), cover });
        fCovers.push_back(cover);
    }
    void AddRun(int32_t x, int32_t length, uint8_t cover) { fSpans.push_back(Span{ x, length, -1, cover }); }

    int32_t Row() const { return fRow; }
    bool Empty() const { return fSpans.empty(); }
    const std::vector<Span>& Spans() const { return fSpans; }
    const uint8_t* Covers() const { return fCovers.data(); }

private:
    int32_t fRow = 0;
    std::vector<Span> fSpans;
    std::vector<uint8_t> fCovers;
};

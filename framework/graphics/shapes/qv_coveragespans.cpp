// One pixel row of anti-aliased coverage: runs of one coverage and runs of per-pixel coverage.
#include "framework/graphics/shapes/qv_coveragespans.h"

void QV_CoverageSpans::StartRow(int32_t y)
{
    fRow = y;
    fSpans.clear();
    fCovers.clear();
}

void QV_CoverageSpans::AddCell(int32_t x, uint8_t cover)
{
    if (!fSpans.empty()) {
        Span& last = fSpans.back();
        if (last.coverIndex >= 0 && last.x + last.length == x) {
            last.length++;
            fCovers.push_back(cover);
            return;
        }
    }
    fSpans.push_back(Span{x, 1, static_cast<int32_t>(fCovers.size()), cover});
    fCovers.push_back(cover);
}

void QV_CoverageSpans::AddRun(int32_t x, int32_t length, uint8_t cover)
{
    fSpans.push_back(Span{x, length, -1, cover});
}

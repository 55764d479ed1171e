// One pixel row of anti-aliased coverage: runs of one coverage and runs of per-pixel coverage.
#include "framework/graphics/shapes/qv_coveragespans.h"

void QV_CoverageSpans::StartRow(int32_t y)
{
    fRow = y;
    fSpans.clear();
    fCovers.clear();
}

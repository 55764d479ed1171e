// Anti-aliased coverage of even-odd shapes: AGG collects and sorts the cells, we sweep them.
#include "framework/graphics/shapes/qv_shaperasterizer.h"

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

const int32_t kSubpixelShift = 8;
const int32_t kSubpixelScale = 1 << kSubpixelShift;

// Debian's AGG splits a line more than 16384 pixels wide in two but then adds it whole as
// well, so its cells would count twice. Such lines are halved here before they reach it.
struct CellSplitter {
    agg::rasterizer_cells_aa<agg::cell_aa>& cells;

    void line(int x1, int y1, int x2, int y2)
    {
        const long long limit = 16383LL << kSubpixelShift;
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

struct GammaCurve {
    uint8_t values[256];

    GammaCurve()
    {
        static const int32_t anchors[][2] = {{0, 0},    {1, 0},    {2, 1},     {16, 9},    {64, 39},
                                             {128, 85}, {192, 154}, {254, 253}, {255, 255}};
        int32_t segment = 1;
        for (int32_t i = 0; i < 256; ++i) {
            while (anchors[segment][0] < i)
                segment++;
            const int32_t* low = anchors[segment - 1];
            const int32_t* high = anchors[segment];
            const int32_t span = high[0] - low[0];
            // Linear between the anchors, rounded half up.
            values[i] = static_cast<uint8_t>(low[1] + (2 * (i - low[0]) * (high[1] - low[1]) + span) / (2 * span));
        }
    }
};

} // namespace

QV_ShapeRasterizer::QV_ShapeRasterizer()
    : fGamma(GammaTable())
{
}

QV_ShapeRasterizer::~QV_ShapeRasterizer() = default;

const uint8_t* QV_ShapeRasterizer::GammaTable()
{
    static const GammaCurve curve;
    return curve.values;
}

void QV_ShapeRasterizer::Reset()
{
    fCells.reset();
    fOutlineCount = 0;
    fNextRow = 0;
}

void QV_ShapeRasterizer::SetClipBox(const QV_Rect& clip)
{
    fClipper.clip_box(clip.left * kSubpixelScale, clip.top * kSubpixelScale, (clip.right + 1) * kSubpixelScale,
                      (clip.bottom + 1) * kSubpixelScale);
}

void QV_ShapeRasterizer::MoveTo(int32_t x, int32_t y)
{
    fClipper.move_to(x, y);
    fStartX = fLastX = x;
    fStartY = fLastY = y;
    fOutlineCount++;
}

void QV_ShapeRasterizer::LineTo(int32_t x, int32_t y)
{
    CellSplitter splitter{fCells};
    fClipper.line_to(splitter, x, y);
    fLastX = x;
    fLastY = y;
}

bool QV_ShapeRasterizer::RewindRows()
{
    // Only a single run can be told to be open; loose edges of a shape given in pieces are
    // closed by the pieces that follow.
    if (fOutlineCount == 1 && (fLastX != fStartX || fLastY != fStartY))
        LineTo(fStartX, fStartY);
    fCells.sort_cells();
    if (fCells.total_cells() == 0)
        return false;
    fNextRow = fCells.min_y();
    return true;
}

uint8_t QV_ShapeRasterizer::Coverage(int32_t area) const
{
    int32_t coverage = area >> 9;
    if (coverage < 0)
        coverage = -coverage;
    if (!fNonZeroWinding) {
        coverage &= 511;
        if (coverage > 256)
            coverage = 512 - coverage;
    }
    if (coverage > 255)
        coverage = 255;
    return fGamma[coverage];
}

// Walks the sorted cells of one row left to right, carrying the cover of everything to the
// left: a column with area is an edge pixel, the gap to the next cell a run of one coverage.
bool QV_ShapeRasterizer::SweepRow(QV_CoverageSpans& spans)
{
    while (fCells.total_cells() != 0 && fNextRow <= fCells.max_y()) {
        const int32_t y = fNextRow++;
        unsigned count = fCells.scanline_num_cells(static_cast<unsigned>(y));
        if (count == 0)
            continue;
        const agg::cell_aa* const* cells = fCells.scanline_cells(static_cast<unsigned>(y));
        spans.StartRow(y);
        int32_t cover = 0;
        while (count != 0) {
            const agg::cell_aa* cell = *cells;
            int32_t x = cell->x;
            int32_t area = cell->area;
            cover += cell->cover;
            while (--count != 0) {
                cell = *++cells;
                if (cell->x != x)
                    break;
                area += cell->area;
                cover += cell->cover;
            }
            if (area != 0) {
                const uint8_t coverage = Coverage(cover * 512 - area);
                if (coverage != 0)
                    spans.AddCell(x, coverage);
                x++;
            }
            if (count != 0 && cell->x > x) {
                const uint8_t coverage = Coverage(cover * 512);
                if (coverage != 0)
                    spans.AddRun(x, cell->x - x, coverage);
            }
        }
        if (!spans.Empty())
            return true;
    }
    return false;
}

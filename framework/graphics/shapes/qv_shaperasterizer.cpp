// Anti-aliased coverage of even-odd shapes: AGG's clipper cuts the lines, our grid sums and sweeps them.
#include "framework/graphics/shapes/qv_shaperasterizer.h"

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

const int32_t kSubpixelShift = 8;
const int32_t kSubpixelScale = 1 << kSubpixelShift;

// Lines more than 16384 pixels wide are halved before they are summed, as they always were
// (Debian's AGG, which summed them before, splits such lines but then adds them whole as
// well); halving keeps the sums of such lines exactly as before.
struct CellSplitter {
    QV_CoverageGrid& cells;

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
    fGrid.Reset();
    fOutlineCount = 0;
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
    CellSplitter splitter{fGrid};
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
    return fGrid.Rewind();
}

bool QV_ShapeRasterizer::SweepRow(QV_CoverageSpans& spans)
{
    return fGrid.SweepRow(spans, fGamma, fNonZeroWinding);
}

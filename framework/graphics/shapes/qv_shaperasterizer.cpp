// Anti-aliased coverage of even-odd shapes: AGG's clipper cuts the lines, our grid sums and sweeps them.
#include "framework/graphics/shapes/qv_shaperasterizer.h"

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

// Takes outlines point by point and turns them into rows of gamma-corrected coverage. A line with
// both ends in the clip box skips the clipper; the others run through it, and it passes the
// remaining pieces to the CellSplitter. Both paths share the last point and its inside flag, and
// fClipperBehind records that the clipper's own position is out of date. Reset and the clip box
// come before the points, RewindRows before either sweep.
const int32_t kSubpixelShift = 8;
const int32_t kSubpixelScale = 1 << kSubpixelShift;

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
            // For i = 100 the pair is (64, 39) and (128, 85): 39 + (2 * 36 * 46 + 64) / 128 = 39 +
            // 26 = 65.
            const int32_t* low = anchors[segment - 1];
            const int32_t* high = anchors[segment];
            const int32_t span = high[0] - low[0];
            // Linear between the anchors, rounded half up.
            values[i] = static_cast<uint8_t>(low[1] + (2 * (i - low[0]) * (high[1] - low[1]) + span) / (2 * span));
        }
    }
};

} // namespace

void QV_ShapeRasterizer::CellSplitter::Halve(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Summed in 64 bits, since two 24.8 coordinates together can exceed an int32_t.
    const int32_t cx = static_cast<int32_t>((static_cast<long long>(x1) + x2) / 2);
    const int32_t cy = static_cast<int32_t>((static_cast<long long>(y1) + y2) / 2);
    // line halves again while a piece is still too wide: 40000 pixels become four pieces of 10000,
    // joined at shared midpoints.
    line(x1, y1, cx, cy);
    line(cx, cy, x2, y2);
}

void QV_ShapeRasterizer::LineToElsewhere(int32_t x, int32_t y)
{
    CellSplitter splitter{ fGrid };
    const bool inside = Inside(x, y);
    if (inside && fLastInside) {
        splitter.line(fLastX, fLastY, x, y);
        fClipperBehind = true;
    } else {
        // The clipper missed the lines that were summed directly; without this move it would clip
        // from an old point.
        if (fClipperBehind)
            fClipper.move_to(fLastX, fLastY);
        fClipperBehind = false;
        fClipper.line_to(splitter, x, y);
    }
    fLastInside = inside;
    fLastX = x;
    fLastY = y;
}

void QV_ShapeRasterizer::LineTo2Elsewhere(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    LineTo(x1, y1);
    LineTo(x2, y2);
}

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
    fClipLeft = clip.left * kSubpixelScale;
    fClipTop = clip.top * kSubpixelScale;
    // The rectangle includes its right and bottom pixels, so their far edges count: columns 0 to 9
    // span 0 to 2560.
    fClipRight = (clip.right + 1) * kSubpixelScale;
    fClipBottom = (clip.bottom + 1) * kSubpixelScale;
    fClipper.clip_box(fClipLeft, fClipTop, fClipRight, fClipBottom);
    for (int k = 0; k < 4; k += 2) {
        fClipLows[k] = fClipLeft;
        fClipLows[k + 1] = fClipTop;
        fClipHighs[k] = fClipRight;
        fClipHighs[k + 1] = fClipBottom;
    }
    fNarrowClip = static_cast<long long>(fClipRight) - fClipLeft <= kHalvedWidth;
    // The next line goes through the clipper, which then knows the new box.
    fLastInside = false;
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

void QV_ShapeRasterizer::SweepInto(CoverageRowBlender& blender)
{
    fGrid.SweepInto(blender, fGamma, fNonZeroWinding);
}

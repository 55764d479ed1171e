// The pixel back end of straight strokes: integer, thick, fractional and anti-aliased lines.
#include "framework/graphics/shapes/qv_linedrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/graphics/context/coordinaterounding.h"
#include "framework/graphics/shapes/linetables.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelspan.h"
#include "framework/graphics/shapes/qv_shapesink.h"

namespace {

const float kFarMargin = 16.0f;
const int32_t kFixedShift = 20;
// Coordinates in the anti-aliased walk carry 20 fraction bits, so 1.5 is 1572864. They are held in
// 64 bits because products of two such numbers do not fit in 32.
const int64_t kFixedOne = int64_t(1) << kFixedShift;

void StoreForm(uint8_t* pixel, int32_t bytesPerPixel, uint32_t form)
{
    if (bytesPerPixel == 1) {
        *pixel = static_cast<uint8_t>(form);
    } else if (bytesPerPixel == 2) {
        uint16_t word = static_cast<uint16_t>(form);
        std::memcpy(pixel, &word, sizeof word);
    } else {
        std::memcpy(pixel, &form, sizeof form);
    }
}

// Bresenham along the major axis: error 2|minor| - |major|; the minor coordinate advances when
// the error is not negative. Both ends are visited.
template <typename Plot>
void WalkBresenham(QV_Point a, QV_Point b, Plot plot)
{
    const int32_t stepX = b.x < a.x ? -1 : 1;
    const int32_t stepY = b.y < a.y ? -1 : 1;
    const int32_t spanX = std::abs(b.x - a.x);
    const int32_t spanY = std::abs(b.y - a.y);
    const bool alongX = spanX >= spanY;
    const int32_t major = alongX ? spanX : spanY;
    const int32_t minor = alongX ? spanY : spanX;
    // From (0,0) to (5,2) the error starts at 4 - 5 = -1, and the walk plots (0,0), (1,0), (2,1),
    // (3,1), (4,2) and (5,2).
    int32_t error = 2 * minor - major;
    int32_t x = a.x;
    int32_t y = a.y;
    for (int32_t i = 0;; ++i) {
        plot(x, y);
        // Testing after the plot includes the far end, and draws a segment of no length as one
        // pixel.
        if (i == major)
            break;
        if (error >= 0) {
            if (alongX)
                y += stepY;
            else
                x += stepX;
            error -= 2 * major;
        }
        error += 2 * minor;
        if (alongX)
            x += stepX;
        else
            y += stepY;
    }
}

int64_t ToFixed(float value)
{
    // Rounding down, not toward zero, agrees with the shifts and masks applied later: -0.25 splits
    // into pixel -1 and fraction 0.75.
    return static_cast<int64_t>(std::floor(static_cast<double>(value) * static_cast<double>(kFixedOne)));
}

// The share (0..256) of column `column` that the line covers along its major axis: partial at
// the two columns around each end, by the end's sixteenth-pixel fraction, and never quite 0
// so the faint pixel beyond each end keeps the line's ends round.
int32_t EndCapCoverage(int64_t column, int64_t first, int64_t last, int32_t lowFraction, int32_t highFraction)
{
    // The last column is one past the upper end's pixel, so there are at least two. For a line
    // from 2.5 to 5.25 the fractions are 64 and 32, and columns 2 to 6 get 60, 188, 256, 164 and
    // 36.
    const int64_t columns = last - first + 1;
    // Both ends lie in the same pixel, so the difference is the line's own length and both columns
    // share it.
    if (columns == 2)
        return ((highFraction - lowFraction) & 0x78) | 4;
    if (column == first)
        return (120 - lowFraction) | 4;
    if (column == last)
        return highFraction | 4;
    // The single middle column is cut by both ends at once. This case must come before the two
    // below, which would each account for one end only.
    if (columns == 3)
        return (highFraction - lowFraction + 128) | 4;
    if (column == first + 1)
        return (248 - lowFraction) | 4;
    if (column == last - 1)
        return (highFraction + 128) | 4;
    return 256;
}

// The brightness compensation for slope k (12.20): bits 15 to 20 of k, complemented for a
// falling slope; a rising slope of exactly 1 gets full weight.
int32_t SlopeWeight(int64_t slope)
{
    // The index counts 32nds: slope 0.5 gives 16, and -0.5 gives 48, complemented to 15. An index
    // with bit 5 set returns 256 without a lookup, so the table is read at 0 to 31 only.
    int32_t index = static_cast<int32_t>((slope >> 15) & 63);
    if (slope < 0)
        index ^= 63;
    return (index & 32) != 0 ? 256 : LineSlopeTable[index];
}

} // namespace

QV_LineDrawer::QV_LineDrawer(const QV_PaintState& state, QV_Point& pixelPen, QV_ShapeSink* shapes)
    : fState(state), fPixelPen(pixelPen), fShapes(shapes)
{
    // The tables must be built before the first line, since SlopeWeight and the plotting methods
    // read them. Colour and alpha are taken from the state once, here, whereas clip and pen width
    // are read at each call.
    BuildLineTables();
    fColorNoAlpha = PackColor(state.color) & 0x00FFFFFFu;
    fAlpha = state.color.a;
}

void QV_LineDrawer::PixelLineTo(int32_t x, int32_t y)
{
    const QV_Point from = fPixelPen;
    // The pen moves before anything is drawn, so the next line starts at the requested point even
    // when this one is clipped away or not drawn.
    fPixelPen.Set(x, y);
    if (fState.smoothing) {
        float fromX = static_cast<float>(from.x), fromY = static_cast<float>(from.y);
        if (fState.penWidth < 2)
            AntialiasedLine(fromX, fromY, static_cast<float>(x), static_cast<float>(y));
        else
            ThickLinePolygon(fromX, fromY, static_cast<float>(x), static_cast<float>(y));
        return;
    }
    if (fState.penWidth >= 2) {
        ThickPixelLine(from.x, from.y, x, y);
        return;
    }
    QV_Point a = from;
    QV_Point b(x, y);
    // The clipped ends are what StoreThinLine walks; it makes no clip test of its own.
    if (!ClipSegmentToRect(a, fState.clip, b))
        return;
    if (a.y == b.y)
        HSpan(fState.target, fState.clip, fState.pixelForm, a.x, b.x, a.y);
    else if (a.x == b.x)
        VSpan(fState.target, fState.clip, fState.pixelForm, a.x, a.y, b.y);
    else
        StoreThinLine(a, b);
}

void QV_LineDrawer::StoreThinLine(QV_Point a, QV_Point b)
{
    if (!SpansDrawInto(fState.target))
        return;
    WalkBresenham(a, b, [this](int32_t x, int32_t y) { StorePixel(x, y); });
}

void QV_LineDrawer::StorePixel(int32_t x, int32_t y)
{
    const QV_PixelBuffer& target = fState.target;
    // There is no bounds test here, so callers must pass pixels inside the clip: PixelLineTo clips
    // the segment first, and ThickPixelLine limits the path so that the whole square fits.
    StoreForm(target.PixelAt(x, y), target.bytesPerPixel, fState.pixelForm);
}

void QV_LineDrawer::ThickPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!SpansDrawInto(fState.target))
        return;
    const int32_t width = fState.penWidth;
    // The path point has half pixels of the square to its left and above it. Width 5 covers x - 2
    // to x + 2 and width 4 covers x - 2 to x + 1; with a clip of 0 to 99, width 4 therefore keeps
    // the path between 2 and 98.
    const int32_t half = width >> 1;
    const QV_Rect& clip = fState.clip;
    // Where a square's top-left corner may go so the whole square stays inside the clip.
    QV_Rect corners(clip.left + half, clip.top + half, clip.right + half - width + 1, clip.bottom + half - width + 1);
    // A clip smaller than the pen leaves no place for a whole square, and nothing is drawn.
    if (corners.left > corners.right || corners.top > corners.bottom)
        return;
    QV_Point a(x0, y0);
    QV_Point b(x1, y1);
    if (!ClipSegmentToRect(a, corners, b))
        return;
    if (a == b) {
        StorePixel(a.x, a.y);
        return;
    }
    WalkBresenham(a, b, [this, half](int32_t x, int32_t y) { StoreSquareBorder(x - half, y - half); });
}

// Only the border: as the square moves one pixel per step its neighbours cover the inside.
void QV_LineDrawer::StoreSquareBorder(int32_t left, int32_t top)
{
    const int32_t last = fState.penWidth - 1;
    for (int32_t i = 0; i <= last; ++i) {
        StorePixel(left + i, top);
        StorePixel(left + i, top + last);
    }
    // The corners were stored by the first loop, so the sides run from 1 to last - 1.
    for (int32_t i = 1; i < last; ++i) {
        StorePixel(left, top + i);
        StorePixel(left + last, top + i);
    }
}

bool QV_LineDrawer::FarOutsideClip(float x0, float y0, float x1, float y1) const
{
    const QV_Rect& clip = fState.clip;
    const float left = static_cast<float>(clip.left) - kFarMargin;
    const float right = static_cast<float>(clip.right) + kFarMargin;
    const float top = static_cast<float>(clip.top) - kFarMargin;
    const float bottom = static_cast<float>(clip.bottom) + kFarMargin;
    // Both ends must lie beyond the same side, so a diagonal that passes a corner of the clip is
    // still let through. Comparisons with NaN are false, so such a line is not rejected here
    // either.
    return (x0 < left && x1 < left) || (x0 > right && x1 > right) || (y0 < top && y1 < top) ||
           (y0 > bottom && y1 > bottom);
}

void QV_LineDrawer::DrawPixelLine(float x0, float y0, float x1, float y1)
{
    const QV_Vector2 a = fState.Jitter(QV_Vector2(x0, y0));
    const QV_Vector2 b = fState.Jitter(QV_Vector2(x1, y1));
    if (FarOutsideClip(a.x, a.y, b.x, b.y))
        return;
    if (fState.smoothing) {
        AntialiasedLine(a.x, a.y, b.x, b.y);
        return;
    }
    // PixelLineTo takes its start from the pen, so the pen is set first and ends at the rounded
    // end point. The smoothed path above leaves the pen where it was.
    fPixelPen.Set(RoundCoordinate(a.x), RoundCoordinate(a.y));
    PixelLineTo(RoundCoordinate(b.x), RoundCoordinate(b.y));
}

void QV_LineDrawer::ThickLinePolygon(float x0, float y0, float x1, float y1)
{
    if (FarOutsideClip(x0, y0, x1, y1) || fShapes == nullptr)
        return;
    // With the ends ordered left to right, only the sign of the vertical change is left to choose
    // between the two outlines below.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float h = static_cast<float>(fState.penWidth) / 2.0f;
    QV_Vector2 corners[6];
    // The six corners are the hull of the pen squares at both ends, each reaching from -h to h - 1
    // around its point; pen 4 spans x - 2 to x + 1. A line going up or level joins the top-left
    // and bottom-right corners, one going down the top-right and bottom-left.
    if (y1 <= y0) {
        corners[0] = QV_Vector2(x0 - h, y0 - h);
        corners[1] = QV_Vector2(x1 - h, y1 - h);
        corners[2] = QV_Vector2(x1 + h - 1, y1 - h);
        corners[3] = QV_Vector2(x1 + h - 1, y1 + h - 1);
        corners[4] = QV_Vector2(x0 + h - 1, y0 + h - 1);
        corners[5] = QV_Vector2(x0 - h, y0 + h - 1);
    } else {
        corners[0] = QV_Vector2(x0 - h, y0 - h);
        corners[1] = QV_Vector2(x0 + h - 1, y0 - h);
        corners[2] = QV_Vector2(x1 + h - 1, y1 - h);
        corners[3] = QV_Vector2(x1 + h - 1, y1 + h - 1);
        corners[4] = QV_Vector2(x1 - h, y1 + h - 1);
        corners[5] = QV_Vector2(x0 - h, y0 + h - 1);
    }
    fShapes->BeginPixelShape();
    for (int i = 0; i < 6; ++i) {
        const QV_Vector2& from = corners[i];
        // The remainder joins the last corner to the first, which closes the outline.
        const QV_Vector2& to = corners[(i + 1) % 6];
        fShapes->AddPixelEdge(from.x, from.y, to.x, to.y);
    }
    fShapes->EndPixelShape();
}

void QV_LineDrawer::AntialiasedLine(float x0, float y0, float x1, float y1)
{
    // This must come first, because FarOutsideClip lets NaN through and such a value has no
    // fixed-point form.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    if (FarOutsideClip(x0, y0, x1, y1))
        return;
    if (fState.penWidth >= 2) {
        ThickLinePolygon(x0, y0, x1, y1);
        return;
    }
    QV_Vector2 a(x0, y0);
    QV_Vector2 b(x1, y1);
    // Clipping bounds the walk to the clip's size. The walk still plots one step past the end and
    // one pixel to either side, so BlendWeighted tests the clip again.
    if (!ClipSegmentToRect(a, fState.clip, b))
        return;
    WalkAntialiasedLine(a.x, a.y, b.x, b.y);
}

// Visits every major coordinate from floor of the lower end to one past floor of the upper
// end, with the line extended to each, and plots three pixels across the line there.
void QV_LineDrawer::WalkAntialiasedLine(float x0, float y0, float x1, float y1)
{
    if (!SpansDrawInto(fState.target))
        return;
    const bool alongX = std::fabs(x1 - x0) > std::fabs(y1 - y0);
    const int64_t major0 = ToFixed(alongX ? x0 : y0);
    const int64_t major1 = ToFixed(alongX ? x1 : y1);
    const int64_t minor0 = ToFixed(alongX ? y0 : x0);
    const int64_t minor1 = ToFixed(alongX ? y1 : x1);
    // The change of the minor coordinate per major pixel. A line of no length gets slope 0 instead
    // of a division by zero.
    const int64_t slope = major1 != major0 ? (minor1 - minor0) * kFixedOne / (major1 - major0) : 0;
    // The slope is the same from either end, so a backward line needs only its ends exchanged.
    const bool forward = major0 <= major1;
    const int64_t majorLow = forward ? major0 : major1;
    const int64_t majorHigh = forward ? major1 : major0;
    const int64_t minorAtLow = forward ? minor0 : minor1;
    const int64_t first = majorLow >> kFixedShift;
    const int64_t last = (majorHigh >> kFixedShift) + 1;
    // The top four fraction bits times 8 give 0 to 120 in steps of 8, the scale EndCapCoverage
    // works in; 0.5 becomes 64.
    const int32_t lowFraction = 8 * static_cast<int32_t>((majorLow & (kFixedOne - 1)) >> 16);
    const int32_t highFraction = 8 * static_cast<int32_t>((majorHigh & (kFixedOne - 1)) >> 16);
    const int32_t slopeWeight = SlopeWeight(slope);
    for (int64_t column = first; column <= last; ++column) {
        const int32_t cap = EndCapCoverage(column, first, last, lowFraction, highFraction);
        // The line is evaluated at the whole column, not at its end. From (2.5,1) to (6.5,3)
        // column 4 gives 1 + 0.5 * 1.5 = 1.75; adding a half makes 2.25, so the nearest row is 2
        // and the fraction is 8 of 32.
        const int64_t minor = minorAtLow + ((slope * ((column << kFixedShift) - majorLow)) >> kFixedShift);
        const int64_t centre = minor + kFixedOne / 2;
        const int32_t across = static_cast<int32_t>(centre >> kFixedShift);
        const int32_t fraction = static_cast<int32_t>((centre >> 15) & 31);
        // Full cap and full slope weight give 0x10000, which the mask keeps; it drops the low
        // eight bits.
        const int32_t coverage = (cap * slopeWeight) & 0x1FF00;
        if (alongX)
            PlotAntialiasedColumn(static_cast<int32_t>(column), across, fraction, coverage);
        else
            PlotAntialiasedRow(static_cast<int32_t>(column), across, fraction, coverage);
    }
}

void QV_LineDrawer::PlotAntialiasedColumn(int32_t x, int32_t row, int32_t fraction, int32_t coverage)
{
    // The table index is roughly the pixel's distance from the line in 32nds of a pixel. A
    // fraction of 16 puts the line on the middle row; at fraction 8 it lies a quarter pixel above,
    // and the three rows read entries 24, 7 and 39.
    BlendWeighted(x, row - 1, coverage, LineProfileTable[fraction + 16]);
    BlendWeighted(x, row, coverage, LineProfileTable[fraction >= 16 ? fraction - 16 : 15 - fraction]);
    BlendWeighted(x, row + 1, coverage, LineProfileTable[47 - fraction]);
}

void QV_LineDrawer::PlotAntialiasedRow(int32_t y, int32_t column, int32_t fraction, int32_t coverage)
{
    // The same three entries as in PlotAntialiasedColumn, laid out sideways for a line that is
    // walked along y.
    BlendWeighted(column - 1, y, coverage, LineProfileTable[fraction + 16]);
    BlendWeighted(column, y, coverage, LineProfileTable[fraction >= 16 ? fraction - 16 : 15 - fraction]);
    BlendWeighted(column + 1, y, coverage, LineProfileTable[47 - fraction]);
}

void QV_LineDrawer::BlendWeighted(int32_t x, int32_t y, int32_t coverage, int32_t profile)
{
    // A profile pixel beyond the clip is left out; moving it onto the clip's edge would blend
    // that edge pixel again for every column of the line.
    const QV_Rect& clip = fState.clip;
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom)
        return;
    // At full coverage of 0x10000 the shift returns the profile entry itself.
    const int32_t value = ((coverage * profile) >> 16) & 255;
    // The whole coverage scales the alpha, so alpha 254 is as strong as 255 within a step.
    const int32_t weight = fAlpha == 255 ? value : AlphaMulTable[value][fAlpha];
    if (weight == 0)
        return;
    // fColorNoAlpha has an empty top byte, so the weight can be set there directly as the alpha of
    // the blend.
    const PackedColor color = fColorNoAlpha | (static_cast<uint32_t>(weight) << 24);
    uint8_t* pixel = fState.target.PixelAt(x, y);
    // The blend follows the depth, not the bytes per pixel, because 15 and 16 bits share a size
    // but not a layout. Depths not listed draw nothing.
    switch (fState.target.depth) {
    case 8: BlendPixel8(pixel, color); break;
    case 15: BlendPixel15(reinterpret_cast<uint16_t*>(pixel), color); break;
    case 16: BlendPixel16(reinterpret_cast<uint16_t*>(pixel), color); break;
    case 32: BlendPixel32(pixel, color); break;
    default: break;
    }
}

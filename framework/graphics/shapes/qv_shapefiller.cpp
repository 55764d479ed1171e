// Filling a shape from its pixel edges: the edge table with its span fills, or anti-aliased
// coverage through the shape rasteriser.
#include "framework/graphics/shapes/qv_shapefiller.h"

#include <algorithm>
#include <cmath>


#include "framework/core/values/qv_point.h"
#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/shapes/coverageblend.h"
#include "framework/graphics/images/pixelspan.h"
#include "framework/graphics/shapes/qv_linedrawer.h"
#include "framework/graphics/context/qv_paintstate.h"

// Collects the edges of one shape between Begin and Fill, then paints or masks its inside. Begin
// must come first, since both stores of edges keep their contents until it empties them.
// AddPixelEdge sends each edge either to the rasteriser or to the edge table, depending on
// state.antialiasedShapes, and Fill reads the same switch, so it has to stay unchanged from the
// first edge to the fill. The edge table fills turn the hits of each row into horizontal spans,
// which are stored, blended or written to the mask.
thread_local bool OpenOutlineFlag = false;

namespace {

// The even-odd walk of one row from the clip's left edge: fill(x0, x1) (inclusive) for each
// inside span, from the opening hit to the closing one. With an odd number of hits the last
// one closes the gap before it. With widened set the span limits of the hits are used.
template <typename Fill>
void WalkRow(const QV_EdgeTable::Hit* hits, int32_t count, const QV_Rect& clip, bool widened, Fill fill)
{
    // A single hit bounds nothing, so the row stays empty. From three hits on, an odd count still
    // fills: plain hits at 3, 7 and 12 give 3..6, then the last hit cannot open a span and closes
    // 7..11.
    if (count < 2)
        return;
    bool inside = false;
    int32_t cursor = clip.left;
    for (int32_t i = 0; i < count && cursor <= clip.right; ++i) {
        if (!inside && i < count - 1) {
            cursor = std::max(widened ? hits[i].spanStart : hits[i].x, clip.left);
            inside = true;
            continue;
        }
        // The closing position is exclusive, so the limit is one past the clip's right edge and
        // the fill ends at stop - 1. Two spans that share a hit position therefore do not both
        // paint that pixel.
        const int32_t stop = std::min(widened ? hits[i].spanEnd : hits[i].x, clip.right + 1);
        if (stop > cursor)
            fill(cursor, stop - 1);
        cursor = stop;
        inside = false;
    }
}

// The touched rows inside the clip rectangle; first > last when none.
void ClippedRows(const QV_EdgeTable& table, const QV_Rect& clip, int32_t& first, int32_t& last)
{
    // The bounds 0 and RowCount() - 1 keep the row index inside the table even when the clip
    // rectangle reaches past it.
    first = std::max(std::max(table.MinRow(), clip.top), 0);
    last = std::min(std::min(table.MaxRow(), clip.bottom), table.RowCount() - 1);
}

void FillRun(const QV_PaintState& state, int32_t x0, int32_t x1, int32_t y)
{
    if (state.color.a == 255)
        HSpan(state.target, state.clip, state.pixelForm, x0, x1, y);
    else
        BlendHSpan(state.target, state.clip, PackColor(state.color), x0, x1, y);
}

} // namespace

void QV_ShapeFiller::Begin(const QV_PaintState& state)
{
    fEdgeRows.Begin(state.target.height);
    fRasterizer.Reset();
    fRasterizer.SetClipBox(state.clip);
    // Forgetting the last point makes the first edge of the new shape start with a MoveTo instead
    // of continuing the outline of the previous shape.
    fLastAggPoint = QV_Vector2(-1234.0f, -1234.0f);
}

void QV_ShapeFiller::AddPixelEdge(const QV_PaintState& state, float x0, float y0, float x1, float y1)
{
    const QV_Vector2 start = state.Jitter(QV_Vector2(x0, y0));
    const QV_Vector2 end = state.Jitter(QV_Vector2(x1, y1));
    if (state.antialiasedShapes) {
        AddAntialiasedEdge(start.x, start.y, end.x, end.y);
        return;
    }
    if (state.blocks)
        state.blocks->Invalidate();
    // Only edges wholly above or below the clip are dropped, with one row to spare: for a clip top
    // of 10, an edge from y = 2 to 8 goes and one from 2 to 9 stays. Edges left or right of the
    // clip must be kept, because their hits decide which spans of a row are inside.
    const float above = static_cast<float>(state.clip.top - 1);
    const float below = static_cast<float>(state.clip.bottom + 1);
    if ((start.y < above && end.y < above) || (start.y > below && end.y > below))
        return;
    if (state.smoothing && (state.fillMode & 1) != 0) {
        QV_PaintState thin = state;
        // A pen width of 2 or more would make AntialiasedLine draw a hexagon through the shape
        // sink, which is null here.
        thin.penWidth = 1;
        QV_Point pen;
        QV_LineDrawer lines(thin, pen, nullptr);
        lines.AntialiasedLine(start.x, start.y, end.x, end.y);
        lines.AntialiasedLine(start.x, start.y, end.x, end.y);
    }
    fEdgeRows.AddEdge(start.x, start.y, end.x, end.y, state.clip.top, state.clip.bottom, state.smoothing);
}

const BezierWeights* QV_ShapeFiller::PieceWeights(int32_t pieces)
{
    // One piece needs no weights, as it runs straight from the first point to the last.
    if (pieces < 2 || pieces > kMostCachedPieces)
        return nullptr;
    std::vector<BezierWeights>& weights = fPieceWeights[pieces];
    if (weights.empty()) {
        weights.resize(static_cast<size_t>(pieces));
        // An empty vector marks a count not worked out yet. Entry 0 is left unset because the
        // caller starts at 1. The vector is not resized again, so the returned pointer stays good
        // for later curves.
        for (int32_t i = 1; i < pieces; ++i)
            weights[i] = BezierWeightsAt(static_cast<float>(i) / pieces);
    }
    return weights.data();
}

void QV_ShapeFiller::AddManyPieceBezier(const QV_Vector2 points[4], int32_t pieces)
{
    const BezierWeights* weights = PieceWeights(pieces);
    QV_Vector2 previous = points[0];
    for (int32_t i = 1; i <= pieces; ++i) {
        // The last point is taken as given, not computed, so the next curve starts within the
        // same-point tolerance and continues the outline.
        const QV_Vector2 point = i == pieces ? points[3]
                                 : weights != nullptr
                                     ? BezierPointWith(points, weights[i])
                                     : BezierPoint(points, static_cast<float>(i) / pieces);
        // After the first piece each one starts where the last ended, so it needs no move-to,
        // unless that point is infinite or not a number (which never counts as the same point).
        if (i > 1 && std::isfinite(previous.x) && std::isfinite(previous.y)) {
            fRasterizer.LineTo(ToSubpixels(point.x), ToSubpixels(point.y));
            fLastAggPoint = point;
        } else {
            AddAntialiasedEdge(previous.x, previous.y, point.x, point.y);
        }
        previous = point;
    }
}

bool QV_ShapeFiller::OutlineClosed(const QV_PaintState& state) const
{
    // Reads the edge table alone, so the answer has meaning only for edges added without
    // anti-aliasing.
    return !fEdgeRows.HasOddRow(state.target.height - 2);
}

void QV_ShapeFiller::Fill(const QV_PaintState& state)
{
    const int32_t mode = state.fillMode;
    // Only the anti-aliased sweep marks what it writes.
    if (state.blocks && (mode != 1 || !state.antialiasedShapes))
        state.blocks->Invalidate();
    if (mode == 1) {
        FillEdgeTable(state);
        return;
    }
    if (mode & 1)
        FillEdgeTable(state);
    if (mode & 2)
        FillEdgeTableStippled(state);
    // Bit 3 turns the masked fill into a plain one: mode 12 fills everything inside and then sets
    // the mask bits there, while mode 4 fills only where the mask already allows it.
    if (mode & 4) {
        if (mode & 8)
            FillEdgeTable(state);
        else
            FillEdgeTableMasked(state);
    }
    // The mask is written last, so a masked fill in the same call, as in mode 20, still tests the
    // mask as it was before.
    if (mode & (8 | 16))
        FillEdgeTableIntoMask(state);
}

void QV_ShapeFiller::FillEdgeTable(const QV_PaintState& state)
{
    if (state.antialiasedShapes) {
        SweepAntialiasedShape(state);
        return;
    }
    int32_t first, last;
    ClippedRows(fEdgeRows, state.clip, first, last);
    for (int32_t y = first; y <= last; ++y) {
        WalkRow(fEdgeRows.Hits(y), fEdgeRows.HitCount(y), state.clip, true,
                [&state, y](int32_t x0, int32_t x1) { FillRun(state, x0, x1, y); });
    }
}

void QV_ShapeFiller::FillEdgeTableStippled(const QV_PaintState& state)
{
    // All touched rows are checked before any is drawn, including those outside the clip, so an
    // open outline leaves no partial pattern behind. It also means that the hits below always come
    // in pairs.
    const int32_t lastTouched = std::min(fEdgeRows.MaxRow(), fEdgeRows.RowCount() - 1);
    for (int32_t y = std::max(fEdgeRows.MinRow(), 0); y <= lastTouched; ++y) {
        if (fEdgeRows.HitCount(y) & 1) {
            OpenOutlineFlag = true;
            return;
        }
    }
    int32_t first, last;
    ClippedRows(fEdgeRows, state.clip, first, last);
    const QV_Rect& clip = state.clip;
    for (int32_t y = first; y <= last; ++y) {
        const QV_EdgeTable::Hit* hits = fEdgeRows.Hits(y);
        // Rows 0..3 paint columns 0..3 and 8..11, rows 4..7 paint 4..7 and 12..15. The phase comes
        // from target coordinates, so the patterns of neighbouring shapes line up.
        const bool rowPhase = (y & 4) != 0;
        for (int32_t i = 0; i + 1 < fEdgeRows.HitCount(y); i += 2) {
            const int32_t from = std::max(hits[i].x, clip.left);
            const int32_t to = std::min(hits[i + 1].x - 1, clip.right);
            // Whole 4-pixel blocks of the right phase, cut to the span.
            for (int32_t block = from & ~3; block <= to; block += 4) {
                if (((block & 4) != 0) == rowPhase)
                    HSpan(state.target, clip, state.pixelForm, std::max(block, from), std::min(block + 3, to), y);
            }
        }
    }
}

void QV_ShapeFiller::FillEdgeTableIntoMask(const QV_PaintState& state)
{
    if (state.mask == nullptr)
        return;
    // Bit 3 wins when bits 3 and 4 are both set.
    const bool setBits = (state.fillMode & 8) != 0;
    int32_t first, last;
    ClippedRows(fEdgeRows, state.clip, first, last);
    for (int32_t y = first; y <= last; ++y) {
        // The mask holds one byte per pixel in rows of the target's width.
        uint8_t* maskRow = state.mask + static_cast<ptrdiff_t>(y) * state.target.width;
        WalkRow(fEdgeRows.Hits(y), fEdgeRows.HitCount(y), state.clip, false, [&](int32_t x0, int32_t x1) {
            for (int32_t x = x0; x <= x1; ++x) {
                if (setBits)
                    maskRow[x] |= state.maskSetBits;
                else
                    maskRow[x] &= state.maskClearBits;
            }
        });
    }
}

void QV_ShapeFiller::FillEdgeTableMasked(const QV_PaintState& state)
{
    if (state.mask == nullptr)
        return;
    // With no test bits set, every mask byte passes and the result is the plain fill.
    const uint8_t test = state.maskTestBits;
    int32_t first, last;
    ClippedRows(fEdgeRows, state.clip, first, last);
    for (int32_t y = first; y <= last; ++y) {
        const uint8_t* maskRow = state.mask + static_cast<ptrdiff_t>(y) * state.target.width;
        WalkRow(fEdgeRows.Hits(y), fEdgeRows.HitCount(y), state.clip, true, [&](int32_t x0, int32_t x1) {
            // Runs of pixels that the mask lets through, each filled at once.
            int32_t x = x0;
            // With test bit 1 and mask bytes 0, 1, 1, 0, 1 from x = 10, the runs are 11..12 and
            // 14..14. A blocked tail leaves runStart equal to x, and nothing is drawn for it.
            while (x <= x1) {
                while (x <= x1 && (maskRow[x] & test) != test)
                    x++;
                const int32_t runStart = x;
                while (x <= x1 && (maskRow[x] & test) == test)
                    x++;
                if (runStart < x)
                    FillRun(state, runStart, x - 1, y);
            }
        });
    }
}

void QV_ShapeFiller::SweepAntialiasedShape(const QV_PaintState& state)
{
    // Non-zero winding applies to this path only; the edge table fills go by even-odd whatever the
    // state says.
    fRasterizer.SetNonZeroWinding(state.nonZeroWinding);
    if (!fRasterizer.RewindRows())
        return;
    CoverageRowBlender blender(state.target, state.clip, state.color, state.blocks);
    fRasterizer.SweepInto(blender);
}

// Filling a shape from its pixel edges: the edge table with its span fills, or anti-aliased
// coverage through the shape rasteriser.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/shapes/qv_edgetable.h"
#include "framework/graphics/shapes/qv_shaperasterizer.h"

// Set by the stippled fill when it meets a row with an odd number of edge hits (an outline
// that is not closed); it then draws nothing. Callers clear it before the fill they test. Each
// thread has its own, so a render on another thread never raises the flag a caller tests.
extern thread_local bool OpenOutlineFlag;

// Inside is decided by the even-odd rule, so a shape may hold several outlines and holes and
// its edges may come in any order and direction. Every fill stays inside the clip rectangle.
//
// With state.antialiasedShapes on, edges go to the rasteriser (in 24.8 fixed point, clamped to
// +-23000 pixels) and only FillEdgeTable draws, by sweeping it; the edge table stays empty.
class QV_ShapeFiller {
public:
    // A new shape: the edge table ready for the target's rows, the rasteriser emptied.
    void Begin(const QV_PaintState& state);
    // One edge in fractional pixels, moved by the edge noise when that is on. Smoothed lines
    // with fill mode bit 0 also stroke the edge anti-aliased, to soften the aliased border.
    void AddPixelEdge(const QV_PaintState& state, float x0, float y0, float x1, float y1);
    // The same for anti-aliased shapes without edge noise, which need nothing else of the
    // paint state: the edge goes straight to the rasteriser. Inline: every edge of such a
    // shape comes through here.
    void AddAntialiasedEdge(float x0, float y0, float x1, float y1)
    {
        AddAntialiasedStart(x0, y0);
        fRasterizer.LineTo(ToSubpixels(x1), ToSubpixels(y1));
        fLastAggPoint = QV_Vector2(x1, y1);
    }
    // The same for the edge ends = (x0, y0, x1, y1), all finite: the four go to fixed point
    // together. Inline, as the other: the context's edges come through here.
    void AddAntialiasedEdge(const float ends[4])
    {
        int32_t fixed[4];
        ToSubpixels4(ends, fixed);
        if (!(std::fabs(ends[0] - fLastAggPoint.x) <= kSamePoint && std::fabs(ends[1] - fLastAggPoint.y) <= kSamePoint))
            fRasterizer.MoveTo(fixed[0], fixed[1]);
        fRasterizer.LineTo(fixed[2], fixed[3]);
        fLastAggPoint = QV_Vector2(ends[2], ends[3]);
    }
#if defined(__SSE2__)
    // The same for the edge ends (x0, y0, x1, y1) in one register, as the context's affine
    // path makes them, all finite.
    void AddAntialiasedEdge(__m128 ends)
    {
        const __m128i fixed = ToSubpixels4(ends);
        // The lanes of the start against the last point, as AddAntialiasedStart compares them.
        static_assert(sizeof(QV_Vector2) == 2 * sizeof(float), "points are read as x, y pairs");
        const __m128 last = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&fLastAggPoint.x)));
        const __m128 gap = _mm_and_ps(_mm_sub_ps(ends, last), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        if ((_mm_movemask_ps(_mm_cmple_ps(gap, _mm_set1_ps(kSamePoint))) & 3) != 3)
            fRasterizer.MoveTo(_mm_cvtsi128_si32(fixed), _mm_cvtsi128_si32(_mm_shuffle_epi32(fixed, 1)));
        fRasterizer.LineTo(_mm_cvtsi128_si32(_mm_shuffle_epi32(fixed, 2)), _mm_cvtsi128_si32(_mm_shuffle_epi32(fixed, 3)));
        _mm_storeh_pi(reinterpret_cast<__m64*>(&fLastAggPoint.x), ends);
    }
    // AddAntialiasedBezier with 2 pieces for the cubic held as (p0, p1) and (p2, p3) in two
    // registers, all finite: the same edges, with no trip through memory.
    void AddTwoPieceBezier(__m128 first, __m128 second)
    {
        // The weights at 1/2 lane by lane, summed in BezierPointWith's order.
        const __m128 low = _mm_mul_ps(first, _mm_setr_ps(0.125f, 0.125f, 0.375f, 0.375f));
        const __m128 high = _mm_mul_ps(second, _mm_setr_ps(0.375f, 0.375f, 0.125f, 0.125f));
        const __m128 middle =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(low, _mm_movehl_ps(low, low)), high), _mm_movehl_ps(high, high));
        // (middle, p3)
        const __m128 ends = _mm_shuffle_ps(middle, second, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        if ((_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(middle, magnitude), _mm_set1_ps(std::numeric_limits<float>::max()))) & 3) != 3) {
            QV_Vector2 points[4];
            _mm_storeu_ps(&points[0].x, first);
            _mm_storeu_ps(&points[2].x, second);
            AddTwoPieceBezier(points);
            return;
        }
        const __m128 last = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&fLastAggPoint.x)));
        const __m128 gap = _mm_and_ps(_mm_sub_ps(first, last), magnitude);
        if ((_mm_movemask_ps(_mm_cmple_ps(gap, _mm_set1_ps(kSamePoint))) & 3) != 3) {
            const __m128i start = ToSubpixels4(first);
            fRasterizer.MoveTo(_mm_cvtsi128_si32(start), _mm_cvtsi128_si32(_mm_shuffle_epi32(start, 1)));
        }
        fRasterizer.LineTo2(ToSubpixels4(ends));
        _mm_storeh_pi(reinterpret_cast<__m64*>(&fLastAggPoint.x), second);
    }
#endif
    // The cubic points[0..3] as `pieces` edges by the flattening rule, each point straight into
    // the rasteriser's fixed point: the same edges as AddAntialiasedEdge piece by piece.
    void AddAntialiasedBezier(const QV_Vector2 points[4], int32_t pieces)
    {
        if (pieces == 2)
            AddTwoPieceBezier(points);
        else
            AddManyPieceBezier(points, pieces);
    }
    // False when a touched row above the target's last two was crossed an odd number of times.
    bool OutlineClosed(const QV_PaintState& state) const;

    // Runs the fills that state.fillMode asks for: mode 1 the plain fill; otherwise bit 0 the
    // plain fill, bit 1 the stippled one, bit 2 the masked one (the plain one with bit 3
    // too), bit 3 or 4 the mask fill.
    void Fill(const QV_PaintState& state);

    // Solid where the colour's alpha is 255, else blended; a row with an odd number of hits
    // counts its last hit as closing.
    void FillEdgeTable(const QV_PaintState& state);
    // A 4 x 4 checker of the colour, stored unblended, between pairs of hits.
    void FillEdgeTableStippled(const QV_PaintState& state);
    // ORs the mask's set bits in (fill mode bit 3) or ANDs its clear bits (otherwise).
    void FillEdgeTableIntoMask(const QV_PaintState& state);
    // The plain fill only where the mask byte holds every test bit.
    void FillEdgeTableMasked(const QV_PaintState& state);
    // Blends the rasteriser's coverage in the colour.
    void SweepAntialiasedShape(const QV_PaintState& state);

    const QV_EdgeTable& EdgeTable() const { return fEdgeRows; }

private:
    static constexpr float kAggLimit = 23000.0f;
    static constexpr float kSamePoint = 0.000001f;

    // Pixels to 24.8 fixed point, clamped to +-23000 pixels.
    static int32_t ToSubpixels(float value)
    {
        // NaN lands on the lower limit instead of reaching the integer conversion.
        if (!(value > -kAggLimit))
            value = -kAggLimit;
        value = std::min(value, kAggLimit);
        return static_cast<int32_t>(256.0f * value);
    }

#if defined(__SSE2__)
    static __m128i ToSubpixels4(__m128 values)
    {
        // max(v, -limit) takes the limit for NaN as the scalar test does; min and the product
        // by 256 (a power of two) are exact, the conversion truncates as the cast does.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(values, _mm_set1_ps(-kAggLimit)), _mm_set1_ps(kAggLimit));
        return _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(256.0f)));
    }
#endif

    // ToSubpixels of four values at once.
    static void ToSubpixels4(const float values[4], int32_t fixed[4])
    {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fixed), ToSubpixels4(_mm_loadu_ps(values)));
#else
        for (int k = 0; k < 4; ++k)
            fixed[k] = ToSubpixels(values[k]);
#endif
    }

    // A piece starting at (x, y) continues the outline when the last point is the same,
    // otherwise it starts a new one there.
    void AddAntialiasedStart(float x, float y)
    {
        if (!(std::fabs(x - fLastAggPoint.x) <= kSamePoint && std::fabs(y - fLastAggPoint.y) <= kSamePoint))
            fRasterizer.MoveTo(ToSubpixels(x), ToSubpixels(y));
    }
    // The loop of AddManyPieceBezier for two pieces, the count of nearly every curve of a
    // small shape: the weights at 1/2 are exact (1/8, 3/8, 3/8, 1/8, as BezierWeightsAt gives
    // them), and the middle and end points go to fixed point together.
    void AddTwoPieceBezier(const QV_Vector2 points[4])
    {
        static constexpr BezierWeights kHalf = { 0.125f, 0.375f, 0.375f, 0.125f };
        const QV_Vector2 middle = BezierPointWith(points, kHalf);
        const QV_Vector2& end = points[3];
        AddAntialiasedStart(points[0].x, points[0].y);
        if (!(std::isfinite(middle.x) && std::isfinite(middle.y))) {
            fRasterizer.LineTo(ToSubpixels(middle.x), ToSubpixels(middle.y));
            fLastAggPoint = middle;
            AddAntialiasedEdge(middle.x, middle.y, end.x, end.y);
            return;
        }
        const float values[4] = { middle.x, middle.y, end.x, end.y };
        int32_t fixed[4];
        ToSubpixels4(values, fixed);
        fRasterizer.LineTo2(fixed[0], fixed[1], fixed[2], fixed[3]);
        fLastAggPoint = end;
    }
    void AddManyPieceBezier(const QV_Vector2 points[4], int32_t pieces);

    // The flattening's Bernstein weights at i / pieces for each piece count up to
    // kMostCachedPieces, worked out at first use; null for other counts.
    static constexpr int32_t kMostCachedPieces = 64;
    const BezierWeights* PieceWeights(int32_t pieces);

    QV_EdgeTable fEdgeRows;
    QV_ShapeRasterizer fRasterizer;
    std::vector<BezierWeights> fPieceWeights[kMostCachedPieces + 1];
    // The last point handed to the rasteriser; a far-off value when none.
    QV_Vector2 fLastAggPoint = QV_Vector2(-1234.0f, -1234.0f);
};

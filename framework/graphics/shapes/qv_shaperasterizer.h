// Anti-aliased coverage of even-odd or non-zero shapes: AGG's clipper cuts the lines to the clip
// box, our coverage grid sums them per pixel and sweeps the rows.
#pragma once

#include <cstdint>

#include <agg2/agg_rasterizer_sl_clip.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/shapes/qv_coveragegrid.h"

#include "framework/core/forward.h"
#include "framework/graphics/forward.h"

// Outlines come in as move-to and line-to in 24.8 fixed point (pixels times 256). They are
// clipped to the clip box and summed into cover and area per pixel (QV_CoverageGrid, with no
// cell sort). The sweep then walks each row: a pixel's coverage is |(cover * 512 - area) >> 9|
// and runs between touched pixels take the accumulated cover alone; the even-odd rule folds a
// coverage c as c & 511, then 512 - c when above 256, the non-zero rule keeps it; the result,
// capped at 255, goes through the gamma table.
//
// Call order: Reset, SetClipBox, MoveTo/LineTo..., RewindRows, then SweepRow until it answers
// false, or SweepInto once.
// A move-to does not close the outline before it: with the even-odd rule an edge counts the
// same in either direction, so a shape may come as loose edges in any order. Under the non-zero
// rule direction counts, and every outline must come closed.
class QV_ShapeRasterizer {
public:
    QV_ShapeRasterizer();
    ~QV_ShapeRasterizer();
    QV_ShapeRasterizer(const QV_ShapeRasterizer&) = delete;
    QV_ShapeRasterizer& operator=(const QV_ShapeRasterizer&) = delete;

    // Drops every cell; the clip box stays.
    void Reset();
    // Only the inside of this inclusive pixel rectangle gets cells.
    void SetClipBox(const QV_Rect& clip);
    // Even-odd (the default) or non-zero winding, for the sweeps that follow.
    void SetNonZeroWinding(bool on) { fNonZeroWinding = on; }
    void MoveTo(int32_t x, int32_t y)
    {
        fClipper.move_to(x, y);
        fClipperBehind = false;
        fLastInside = Inside(x, y);
        fStartX = fLastX = x;
        fStartY = fLastY = y;
        fOutlineCount++;
    }
    // Inline for the common case, a line with both ends in a clip box too narrow for halving:
    // it goes to the grid as the clipper would hand it on, without the clipper, which is
    // brought up to the last point before it next sees a line. The rest is out of line, so
    // the callers' edge paths stay small.
    void LineTo(int32_t x, int32_t y)
    {
        if (fLastInside && fNarrowClip && Inside(x, y)) {
            fGrid.line(fLastX, fLastY, x, y);
            fClipperBehind = true;
            fLastX = x;
            fLastY = y;
            return;
        }
        LineToElsewhere(x, y);
    }

    // LineTo(x1, y1) then LineTo(x2, y2), with one test for the common case of all inside.
    void LineTo2(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        LineTo2Knowing(Inside(x1, y1) && Inside(x2, y2), x1, y1, x2, y2);
    }

#if defined(__SSE2__)
    // The same for points = (x1, y1, x2, y2), the four clip tests at once.
    void LineTo2(__m128i points)
    {
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fClipLows)), points),
                                             _mm_cmpgt_epi32(points, _mm_loadu_si128(reinterpret_cast<const __m128i*>(fClipHighs))));
        const int32_t x1 = _mm_cvtsi128_si32(points), y1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(points, 1));
        const int32_t x2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(points, 2)), y2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(points, 3));
        LineTo2Knowing(_mm_movemask_epi8(outside) == 0, x1, y1, x2, y2);
    }
#endif

    // Closes an outline drawn as one open run, sorts the cells and starts the sweep at the
    // first row; false when there is nothing to sweep.
    bool RewindRows();
    // The next row that has coverage, into spans; false after the last one.
    bool SweepRow(QV_CoverageSpans& spans);
    // Every remaining row straight into the blender, with no spans in between.
    void SweepInto(CoverageRowBlender& blender);

    // The fixed weight curve: 0 -> 0, 1 -> 0, 2 -> 1, 16 -> 9, 64 -> 39, 128 -> 85,
    // 192 -> 154, 254 -> 253, 255 -> 255, linear between, every step 0, 1 or 2.
    static const uint8_t* GammaTable();

private:
    // LineTo2 once the two points' clip tests are known.
    void LineTo2Knowing(bool bothInside, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        if (fLastInside && fNarrowClip && bothInside) {
            fGrid.line(fLastX, fLastY, x1, y1);
            fGrid.line(x1, y1, x2, y2);
            fClipperBehind = true;
            fLastX = x2;
            fLastY = y2;
            return;
        }
        LineTo2Elsewhere(x1, y1, x2, y2);
    }

    static constexpr long long kHalvedWidth = 16383LL << 8;

    // Lines more than 16384 pixels wide are halved before they are summed, as they always were
    // (Debian's AGG, which summed them before, splits such lines but then adds them whole as
    // well); halving keeps the sums of such lines exactly as before.
    struct CellSplitter {
        QV_CoverageGrid& cells;

        void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
        {
            const long long dx = static_cast<long long>(x2) - x1;
            if (dx > kHalvedWidth || dx < -kHalvedWidth)
                Halve(x1, y1, x2, y2);
            else
                cells.line(x1, y1, x2, y2);
        }
        // Out of line, so the common case above inlines.
        void Halve(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    };

    // LineTo for a line that leaves the clip box, or might be halved.
    void LineToElsewhere(int32_t x, int32_t y);
    void LineTo2Elsewhere(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    bool Inside(int32_t x, int32_t y) const
    {
        return x >= fClipLeft && x <= fClipRight && y >= fClipTop && y <= fClipBottom;
    }

    QV_CoverageGrid fGrid;
    agg::rasterizer_sl_clip_int fClipper;
    const uint8_t* fGamma;
    bool fNonZeroWinding = false;
    int32_t fStartX = 0;
    int32_t fStartY = 0;
    int32_t fLastX = 0;
    int32_t fLastY = 0;
    int32_t fOutlineCount = 0;
    // The clip box in 24.8; the whole plane until one is set, as for the clipper.
    int32_t fClipLeft = INT32_MIN, fClipTop = INT32_MIN, fClipRight = INT32_MAX, fClipBottom = INT32_MAX;
    // The same twice over, as (left, top, left, top) and (right, bottom, right, bottom).
    int32_t fClipLows[4] = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
    int32_t fClipHighs[4] = { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX };
    bool fLastInside = false;
    // The clip box is narrower than the lines that get halved, so a line inside it never is.
    bool fNarrowClip = false;
    // The clipper has not seen the lines since the last point it knows.
    bool fClipperBehind = false;
};

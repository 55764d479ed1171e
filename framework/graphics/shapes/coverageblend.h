// Blending anti-aliased coverage of one colour into an image: rows of spans, or straight from
// the sweep.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/images/writtenblocks.h"

struct PixelKernels;

// Rows and pixels outside the clip rectangle (inclusive) or the target are dropped. At 32 bits
// the weight of a pixel is the colour's alpha times its coverage (0..65025): a full weight
// stores the colour, any other moves B, G and R toward the colour and A toward 255 by
// ((target - pixel) * weight + pixel * 65536) >> 16. At 8, 15 and 16 bits the colour is blended
// with BlendPixel8/15/16 at alpha x coverage / 255; 24-bit targets are left alone.
void BlendCoverageSpans(const QV_CoverageSpans& spans, const QV_PixelBuffer& target, const QV_Rect& clip,
                        const rgb_color& color);

// The same blend fed cell by cell and run by run as a sweep finds them, with no row of spans
// in between. Each pixel gets the bytes BlendCoverageSpans gives it. Neighbouring cells are
// gathered and blended together, so a long slanted edge still goes through the row kernels.
//
// Call order per row: StartRow, then Cell and Run in increasing x without overlaps, EndRow.
class CoverageRowBlender {
public:
    // With blocks (the marks of target, or null), every write marks its blocks.
    CoverageRowBlender(const QV_PixelBuffer& target, const QV_Rect& clip, const rgb_color& color,
                       WrittenBlocks* blocks = nullptr);

    // False when the row lies outside the clip or the target; its cells and runs are dropped.
    bool StartRow(int32_t y)
    {
        fRow = y >= fTop && y <= fBottom ? fTarget.Row(y) : nullptr;
        fPending = 0;
        fMarks = nullptr;
        if (fBlocks && fRow) {
            fBlocks->TouchRow(y);
            fMarks = fBlocks->RowBits(y);
        }
        return fRow != nullptr;
    }
    // Inline: the sweep calls it for every edge pixel.
    void Cell(int32_t x, uint8_t cover)
    {
        if (fPending > 0 && fPendingX + fPending == x && fPending < kMostPending) {
            fCells[fPending++] = cover;
            return;
        }
        Flush();
        fPendingX = x;
        fCells[0] = cover;
        fPending = 1;
    }
    void Run(int32_t x, int32_t length, uint8_t cover)
    {
        Flush();
        Blend(x, length, nullptr, cover);
    }
    void EndRow() { Flush(); }
    // At 32 bits a run and the same coverage as cells blend alike, so a row may come as cells.
    bool TakesCoverageRows() const { return fCoverCells32 != nullptr; }
    // length pixels from x, coverage covers[i] each (0 leaves a pixel alone): a narrow row
    // swept whole.
    void Cells(int32_t x, int32_t length, const uint8_t* covers)
    {
        Flush();
        if (!TakesCoverageRows()) {
            Blend(x, length, covers, 0);
            return;
        }
        // Inline to the kernel: a small shape's every row comes through here.
        const int32_t x0 = x > fLeft ? x : fLeft;
        const int32_t x1 = x + length - 1 < fRight ? x + length - 1 : fRight;
        if (x0 > x1 || fRow == nullptr)
            return;
        if (fMarks)
            WrittenBlocks::MarkBits(fMarks, x0, x1);
        uint8_t* first = fRow + static_cast<ptrdiff_t>(x0) * 4;
        if (x1 - x0 >= 3)
            fCoverCells32(first, x1 - x0 + 1, covers + (x0 - x), fColor32, fColor.a);
        else
            BlendClipped(first, x1 - x0 + 1, covers + (x0 - x), 0);
    }

    // The same runs (x, length, cover; increasing x, no overlaps) on every row from top to
    // bottom, clipped once: the inside rows of an upright rectangle.
    struct RowRun {
        int32_t x, length;
        uint8_t cover;
    };
    void RunsOnRows(int32_t top, int32_t bottom, const RowRun* runs, int32_t count);

private:
    static const int32_t kMostPending = 256;

    void Flush()
    {
        if (fPending > 0)
            Blend(fPendingX, fPending, fCells, 0);
        fPending = 0;
    }
    // length pixels from x: coverage covers[i] each, or cover for all when covers is null.
    void Blend(int32_t x, int32_t length, const uint8_t* covers, uint8_t cover);
    // The same for count pixels from first, already inside the clip.
    void BlendClipped(uint8_t* first, int32_t count, const uint8_t* covers, uint8_t cover);

    QV_PixelBuffer fTarget;
    rgb_color fColor;
    const PixelKernels* fKernels = nullptr;
    // The kernel for rows of cells at 32 bits, null at other depths.
    void (*fCoverCells32)(uint8_t* first, int32_t count, const uint8_t* covers, uint32_t colorValue,
                          int32_t alpha) = nullptr;
    uint8_t* fRow = nullptr;
    WrittenBlocks* fBlocks = nullptr;
    // The marks of the row, while it has any to keep.
    uint64_t* fMarks = nullptr;
    int32_t fLeft = 0, fRight = -1, fTop = 0, fBottom = -1;
    uint32_t fColor32 = 0;
    uint32_t fColorNoAlpha = 0;
    // Short spans at 32 bits blend two channels per word (any level but the scalar reference).
    bool fLanes = false;
    uint64_t fTowardLow = 0, fTowardHigh = 0;
    int32_t fPendingX = 0;
    int32_t fPending = 0;
    uint8_t fCells[kMostPending];
};

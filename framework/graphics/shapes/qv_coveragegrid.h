// Dense cover and area sums of anti-aliased outlines, swept row by row without sorting cells.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CoverageRowBlender;
class QV_CoverageSpans;

// Design: lines arrive in 24.8 fixed point (already clipped). A line within one pixel is
// summed at once into a record of that pixel's cover and area (consecutive ones in the same
// pixel share the record); any other is kept and, at the sweep, walked row by row and pixel
// by pixel exactly as the classic cell rasteriser does (the same divisions with remainders,
// so the same cover and area per pixel). Both are added straight into dense per-pixel arrays
// instead of being pushed as cells and sorted. The arrays cover a
// band of rows of the lines' bounding box; a bitmask per row records which columns were
// touched, so the sweep visits them in order and clears them as it goes, leaving the arrays
// zero for the next band or shape. Wide, tall shapes take several bands, each walking only the
// lines that reach it.
//
// The sweep gives, per row, what a walk over sorted cells gives: a touched column with area is
// a cell of coverage |(cover * 512 - area) >> 9|, the columns up to the next touched one take
// the accumulated cover alone, nothing is given left of the first or right of the last touched
// column.
//
// An upright rectangle (whatever the horizontal lines, two vertical lines over the same rows)
// gives every row strictly inside the same sums: only its first two and last rows are summed
// and swept, the rows between reuse the second row's spans. Swept into a blender, it is not
// summed at all: each row's two cells and the run between them follow from the two lines.
class QV_CoverageGrid {
public:
    void Reset();
    // The clipper's output: one line in 24.8 fixed point, kept for the sweep. A line within
    // one cell (most pieces of a small shape) is not kept: its cover and area go into that
    // cell's sums, held while the lines stay in that cell. Inline, as every edge piece comes
    // through here: a kept line is a store, a line in the held cell two sums; the bounds wait
    // for Rewind. Forced: left to itself the compiler calls it out of line from the curve
    // paths, twice per curve.
    __attribute__((always_inline)) void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        const int32_t column = x1 >> 8, row = y1 >> 8;
        if ((x2 >> 8) != column || (y2 >> 8) != row) {
            // Growing is a tail call, so this path needs no frame.
            if (!fLines.TryAdd(Line{ x1, y1, x2, y2 }))
                AddGrowing(x1, y1, x2, y2);
            return;
        }
        const int32_t delta = (y2 & 255) - (y1 & 255);
        if (column == fOpenCell.x && row == fOpenCell.y) {
            fOpenCell.cover += delta;
            fOpenCell.area += ((x1 & 255) + (x2 & 255)) * delta;
            return;
        }
        if (delta != 0)
            OpenCell(column, row, delta, ((x1 & 255) + (x2 & 255)) * delta);
    }

    // Starts the sweep at the first row; false when no line was added.
    bool Rewind();
    // The next row with coverage, into spans, by the even-odd rule (c & 511, then 512 - c
    // above 256) or the non-zero rule (c as it is), capped at 255, then the gamma table; false
    // after the last row.
    bool SweepRow(QV_CoverageSpans& spans, const uint8_t* gamma, bool nonZero);
    // Every remaining row by the same rules, straight into the blender.
    void SweepInto(CoverageRowBlender& blender, const uint8_t* gamma, bool nonZero);

private:
    struct Line {
        int32_t x1, y1, x2, y2;
    };

    // The summed cover and area of lines within one cell, in whole pixels.
    struct Cell {
        int32_t x, y, cover, area;
    };

    // The lines kept for the sweep, in a buffer that only grows: adding one is a store and a
    // count, small enough to sit inline in every caller.
    class LineList {
    public:
        void Add(const Line& line)
        {
            if (fCount == fCapacity)
                Grow();
            fData[fCount++] = line;
        }
        // False (and nothing added) when the buffer is full.
        bool TryAdd(const Line& line)
        {
            if (fCount == fCapacity)
                return false;
            fData[fCount++] = line;
            return true;
        }
        void clear() { fCount = 0; }
        bool empty() const { return fCount == 0; }
        const Line* data() const { return fData.get(); }
        const Line* begin() const { return fData.get(); }
        const Line* end() const { return fData.get() + fCount; }
        const Line& operator[](size_t i) const { return fData[i]; }

    private:
        void Grow();

        std::unique_ptr<Line[]> fData;
        size_t fCount = 0, fCapacity = 0;
    };

    void AddGrowing(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Keeps the held cell and holds a new one.
    void OpenCell(int32_t column, int32_t row, int32_t cover, int32_t area);
    void CloseCell()
    {
        if (fOpenCell.x != kNoCell)
            fCells.push_back(fOpenCell);
        fOpenCell.x = kNoCell;
    }
    bool Empty() const { return fLines.empty() && fCells.empty(); }
    void RenderBand();
    // Whole: the band holds every row of the lines and none is skipped as repeated, so no
    // row needs testing (a small shape's only band).
    template <bool Whole>
    void Walk(const Line& line);
    template <bool Whole>
    void RenderHorizontal(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    template <bool Whole>
    void Add(int32_t column, int32_t row, int32_t cover, int32_t area)
    {
        if (!Whole && (row < fBandTop || row >= fBandBottom || (row > fRepeatFrom && row < fRepeatTo)))
            return;
        const int32_t x = column - fMinX;
        const size_t at = static_cast<size_t>(row - fBandTop) * fWidth + x;
        fCover[at] += cover;
        fArea[at] += area;
        fTouched[static_cast<size_t>(row - fBandTop) * fWords + (x >> 6)] |= uint64_t{ 1 } << (x & 63);
    }

    // One row's sums, for the cells of one line within it; a line's walk steps it from row to
    // row instead of working out each row's place again.
    struct RowSums {
        int32_t* covers;
        int32_t* areas;
        uint64_t* words;

        // Sums only: the caller marks the columns touched.
        void Add(int32_t x, int32_t cover, int32_t area)
        {
            covers[x] += cover;
            areas[x] += area;
        }
        void Touch(int32_t x) { words[x >> 6] |= uint64_t{ 1 } << (x & 63); }
        // Columns from .. to (from <= to, relative to the band's first), one store per word.
        void TouchRange(int32_t from, int32_t to)
        {
            const int32_t first = from >> 6, last = to >> 6;
            const uint64_t low = ~uint64_t{ 0 } << (from & 63), high = ~uint64_t{ 0 } >> (63 - (to & 63));
            if (first == last) {
                words[first] |= low & high;
                return;
            }
            words[first] |= low;
            for (int32_t w = first + 1; w < last; ++w)
                words[w] = ~uint64_t{ 0 };
            words[last] |= high;
        }
        void Step(ptrdiff_t cells, ptrdiff_t wordCount)
        {
            covers += cells;
            areas += cells;
            words += wordCount;
        }
        // The part of a line within this row (RenderHorizontal's cells), x from the band's
        // first column (see Relative). Forced inline: a call per row of every line costs more
        // than the part itself when it stays in one or two columns.
        __attribute__((always_inline)) void Part(uint32_t x1, int32_t y1, uint32_t x2, int32_t y2);
    };
    RowSums RowAt(int32_t row)
    {
        const size_t rowStart = static_cast<size_t>(row - fBandTop) * fWidth;
        return RowSums{ fCover.data() + rowStart, fArea.data() + rowStart,
                        fTouched.data() + static_cast<size_t>(row - fBandTop) * fWords };
    }
    // x (24.8) from the left edge of the band's first column: exact in 32 bits unsigned, as
    // no x is left of that edge and the widest line is less than 2^32 across.
    uint32_t Relative(int32_t x) const
    {
        return static_cast<uint32_t>(x) - static_cast<uint32_t>(fMinX) * 256u;
    }

    void FindBounds();
    void FindAllBounds();
    void FindRepeatedRows();
    template <bool NonZero>
    bool Sweep(QV_CoverageSpans& spans, const uint8_t* gamma);
    // One summed row, cleared as it is read, into a sink with Cell(x, cover) and
    // Run(x, length, cover).
    template <bool NonZero, typename Sink>
    void SweepSummedRow(int32_t y, Sink& sink, const uint8_t* gamma);
    // The same row worked out column by column from its first touched column to its last,
    // into one row of coverage for the blender; false (nothing read) when the row is too wide
    // for that to pay.
    template <bool NonZero>
    bool SweepNarrowRow(int32_t y, CoverageRowBlender& blender);
    // Makes fFolded follow gamma: checked once per shape, rebuilt only when the table's
    // address or contents differ from the last one's.
    void FoldGamma(const uint8_t* gamma);
    template <bool NonZero>
    void SweepRectangle(CoverageRowBlender& blender, const uint8_t* gamma);

    LineList fLines;
    // Cells summed from lines within them, and the one still being summed (x kNoCell when
    // none is: no column of a 24.8 value is that far left).
    static constexpr int32_t kNoCell = INT32_MIN;
    std::vector<Cell> fCells;
    Cell fOpenCell = { kNoCell, 0, 0, 0 };
    // Rows fRepeatFrom + 1 .. fRepeatTo - 1 get exactly the sums of row fRepeatFrom (an upright
    // rectangle's inside rows): they are neither summed nor swept, the spans are reused.
    int32_t fRepeatFrom = 0, fRepeatTo = 0;
    // The upright rectangle's two vertical lines, when the lines are one.
    const Line* fVerticals[2] = { nullptr, nullptr };
    bool fRepeatHasSpans = false;
    int32_t fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
    int32_t fWidth = 0, fWords = 0;
    int32_t fBandTop = 0, fBandBottom = 0, fBandRows = 0;
    int32_t fNextRow = 0;
    std::vector<int32_t> fCover;
    std::vector<int32_t> fArea;
    std::vector<uint64_t> fTouched;
    // The even-odd fold and the gamma table in one lookup, indexed by (value >> 9) & 511:
    // the fold is symmetric, so the sign of the sum needs no handling. Both tables end in four
    // spare bytes, for the row kernels' 32-bit reads of the last entries.
    uint8_t fFolded[512 + 4] = {};
    uint8_t fFoldedFrom[256 + 4] = {};
    const uint8_t* fFoldedFor = nullptr;
    bool fFoldChecked = false;
    // The narrow rows' kernel, taken once per sweep into a blender.
    void (*fSweepCoverageRow)(int32_t* covers, int32_t* areas, int32_t count, const uint8_t* table, bool nonZero,
                              uint8_t* out) = nullptr;
};

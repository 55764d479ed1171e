// Dense cover and area sums of anti-aliased outlines, swept row by row without sorting cells.
#include "framework/graphics/shapes/qv_coveragegrid.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/shapes/coverageblend.h"
#include "framework/graphics/shapes/qv_coveragespans.h"

namespace {

constexpr int32_t kShift = 8;
constexpr int32_t kScale = 1 << kShift;
constexpr int32_t kMask = kScale - 1;
// Rows whose touched columns span at most this many are swept column by column.
constexpr int32_t kNarrowColumns = 48;
// A band holds at most this many pixels (8 bytes each): large shapes go in several bands.
constexpr int64_t kBandPixels = 1 << 18;
// Columns after the last a line can touch in each row, left zero: the narrow-row kernels work
// in blocks of up to eight columns from a row's first touched one.
constexpr int32_t kRowPadding = 7;
constexpr size_t kGammaEntries = 256;

// p / d (d > 0) rounded toward minus infinity, with the remainder made non-negative. Every
// row and column step of a line waits for one of these, and a 32-bit division takes the
// processor less long than a 64-bit one: it is used whenever both operands fit, which they
// do for any line short of about 32768 pixels across.
inline void FloorDivide(int64_t p, int64_t d, int32_t& quotient, int32_t& remainder)
{
    if (p == static_cast<int32_t>(p) && d == static_cast<int32_t>(d)) {
        quotient = static_cast<int32_t>(p) / static_cast<int32_t>(d);
        remainder = static_cast<int32_t>(p) % static_cast<int32_t>(d);
    } else {
        quotient = static_cast<int32_t>(p / d);
        remainder = static_cast<int32_t>(p % d);
    }
    if (remainder < 0) {
        quotient--;
        remainder += static_cast<int32_t>(d);
    }
}

} // namespace

void QV_CoverageGrid::LineList::Grow()
{
    const size_t capacity = std::max<size_t>(fCapacity * 2, 256);
    std::unique_ptr<Line[]> grown(new Line[capacity]);
    std::copy(fData.get(), fData.get() + fCount, grown.get());
    fData = std::move(grown);
    fCapacity = capacity;
}

void QV_CoverageGrid::AddGrowing(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    fLines.Add(Line{ x1, y1, x2, y2 });
}

void QV_CoverageGrid::OpenCell(int32_t column, int32_t row, int32_t cover, int32_t area)
{
    CloseCell();
    fOpenCell = Cell{ column, row, cover, area };
}

void QV_CoverageGrid::Reset()
{
    fLines.clear();
    fCells.clear();
    fOpenCell.x = kNoCell;
    fNextRow = 0;
    fBandTop = fBandBottom = 0;
}

bool QV_CoverageGrid::Rewind()
{
    CloseCell();
    if (Empty())
        return false;
    FindAllBounds();
    // The padding is never touched, so the marks leave it out.
    fWidth = fMaxX - fMinX + 2 + kRowPadding;
    fWords = (fWidth - kRowPadding + 63) >> 6;
    const int64_t rows = static_cast<int64_t>(fMaxY) - fMinY + 1;
    // A shape that fits in one band needs no division.
    if (rows * fWidth <= kBandPixels)
        fBandRows = static_cast<int32_t>(rows);
    else
        fBandRows = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(rows, kBandPixels / fWidth)));
    const size_t pixels = static_cast<size_t>(fBandRows) * fWidth;
    // The arrays are zero outside a sweep; growing keeps them so.
    if (fCover.size() < pixels) {
        fCover.assign(pixels, 0);
        fArea.assign(pixels, 0);
    }
    if (fTouched.size() < static_cast<size_t>(fBandRows) * fWords)
        fTouched.assign(static_cast<size_t>(fBandRows) * fWords, 0);
    fNextRow = fMinY;
    fBandTop = fBandBottom = fMinY;
    fFoldChecked = false;
    FindRepeatedRows();
    return true;
}

// The pixel rows and columns the lines' end points fall in. The shift is monotonic, so it is
// taken once, of the extremes.
void QV_CoverageGrid::FindBounds()
{
#if defined(__SSE2__)
    // A line is four lanes (x1, y1, x2, y2): the lanes' extremes first, then x against x.
    static_assert(sizeof(Line) == 16, "a line is read as four 32-bit lanes");
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fLines.data()));
    __m128i high = low;
    for (const Line& line : fLines) {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&line));
        const __m128i below = _mm_cmpgt_epi32(low, value), above = _mm_cmpgt_epi32(value, high);
        low = _mm_or_si128(_mm_and_si128(below, value), _mm_andnot_si128(below, low));
        high = _mm_or_si128(_mm_and_si128(above, value), _mm_andnot_si128(above, high));
    }
    int32_t lows[4], highs[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(highs), high);
    const int32_t minX = std::min(lows[0], lows[2]), minY = std::min(lows[1], lows[3]);
    const int32_t maxX = std::max(highs[0], highs[2]), maxY = std::max(highs[1], highs[3]);
#else
    int32_t minX = fLines[0].x1, minY = fLines[0].y1;
    int32_t maxX = minX, maxY = minY;
    for (const Line& line : fLines) {
        minX = std::min(minX, std::min(line.x1, line.x2));
        maxX = std::max(maxX, std::max(line.x1, line.x2));
        minY = std::min(minY, std::min(line.y1, line.y2));
        maxY = std::max(maxY, std::max(line.y1, line.y2));
    }
#endif
    fMinX = minX >> kShift, fMaxX = maxX >> kShift, fMinY = minY >> kShift, fMaxY = maxY >> kShift;
}

// FindBounds over the lines (when there are any), widened to take in the summed cells.
void QV_CoverageGrid::FindAllBounds()
{
    bool any = !fLines.empty();
    if (any)
        FindBounds();
    for (const Cell& cell : fCells) {
        if (!any) {
            fMinX = fMaxX = cell.x, fMinY = fMaxY = cell.y;
            any = true;
        }
        fMinX = std::min(fMinX, cell.x), fMaxX = std::max(fMaxX, cell.x);
        fMinY = std::min(fMinY, cell.y), fMaxY = std::max(fMaxY, cell.y);
    }
}

void QV_CoverageGrid::FindRepeatedRows()
{
    fRepeatFrom = fRepeatTo = 0;
    fVerticals[0] = fVerticals[1] = nullptr;
    // Summed cells come from lines that are not the two long sides alone.
    if (!fCells.empty())
        return;
    const Line* verticals[2] = { nullptr, nullptr };
    int32_t count = 0;
    for (const Line& line : fLines) {
        if (line.y1 == line.y2)
            continue;  // adds nothing
        if (line.x1 != line.x2 || count == 2)
            return;
        verticals[count++] = &line;
    }
    if (count != 2)
        return;
    const Line& a = *verticals[0];
    const Line& b = *verticals[1];
    if (std::min(a.y1, a.y2) != std::min(b.y1, b.y2) || std::max(a.y1, a.y2) != std::max(b.y1, b.y2))
        return;
    fVerticals[0] = &a;
    fVerticals[1] = &b;
    // Whole rows between the first and the last get +-256 cover and the same area from each.
    fRepeatFrom = (std::min(a.y1, a.y2) >> kShift) + 1;
    fRepeatTo = std::max(a.y1, a.y2) >> kShift;
    if (fRepeatTo - fRepeatFrom < 2)
        fRepeatFrom = fRepeatTo = 0;
}

void QV_CoverageGrid::RenderBand()
{
    fBandTop = fNextRow;
    fBandBottom = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(fBandTop) + fBandRows,
                                                         static_cast<int64_t>(fMaxY) + 1));
    if (fBandTop == fMinY && fBandBottom > fMaxY && fRepeatTo - fRepeatFrom < 2) {
        for (const Line& line : fLines)
            Walk<true>(line);
        for (const Cell& cell : fCells)
            Add<true>(cell.x, cell.y, cell.cover, cell.area);
        return;
    }
    for (const Cell& cell : fCells)
        Add<false>(cell.x, cell.y, cell.cover, cell.area);
    for (const Line& line : fLines) {
        const int32_t top = std::min(line.y1, line.y2) >> kShift;
        const int32_t bottom = std::max(line.y1, line.y2) >> kShift;
        if (bottom >= fBandTop && top < fBandBottom)
            Walk<false>(line);
    }
}

// The part of a line within one row, from (x1, y1) to (x2, y2) with y in 0..256 inside the
// row: the cells it crosses get cover (height crossed) and area (twice the height times the
// mean position in the cell), and every one of them is marked touched, even with no height.
inline void QV_CoverageGrid::RowSums::Part(uint32_t x1, int32_t y1, uint32_t x2, int32_t y2)
{
    const int32_t height = y2 - y1;
    if (height == 0)
        return;
    const int32_t ex1 = static_cast<int32_t>(x1 >> kShift), ex2 = static_cast<int32_t>(x2 >> kShift);
    const int32_t fx1 = static_cast<int32_t>(x1 & kMask), fx2 = static_cast<int32_t>(x2 & kMask);
    if (ex1 == ex2) {
        Add(ex1, height, (fx1 + fx2) * height);
        Touch(ex1);
        return;
    }
    int64_t p = static_cast<int64_t>(kScale - fx1) * height;
    int32_t first = kScale;
    int32_t increment = 1;
    int64_t dx = static_cast<int64_t>(x2) - static_cast<int64_t>(x1);
    if (dx < 0) {
        p = static_cast<int64_t>(fx1) * height;
        first = 0;
        increment = -1;
        dx = -dx;
    }
    int32_t delta, mod;
    FloorDivide(p, dx, delta, mod);
    Add(ex1, delta, (fx1 + first) * delta);
    int32_t rest = height - delta;
    // Two cells need only the first cell's share; three or more step the rest across.
    if (ex1 + increment != ex2) {
        int32_t lift, rem;
        FloorDivide(static_cast<int64_t>(kScale) * height, dx, lift, rem);
        mod -= static_cast<int32_t>(dx);
        for (int32_t x = ex1 + increment; x != ex2; x += increment) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= static_cast<int32_t>(dx);
                delta++;
            }
            Add(x, delta, kScale * delta);
            rest -= delta;
        }
    }
    Add(ex2, rest, (fx2 + kScale - first) * rest);
    if (increment > 0)
        TouchRange(ex1, ex2);
    else
        TouchRange(ex2, ex1);
}

// One line, row by row: each row's part is a horizontal run of cells (RowSums::Part). The
// steps between rows carry remainders so the sums match the exact line.
template <bool Whole>
void QV_CoverageGrid::Walk(const Line& line)
{
    const int32_t x1 = line.x1, y1 = line.y1, x2 = line.x2, y2 = line.y2;
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    int64_t dy = static_cast<int64_t>(y2) - y1;
    int32_t ey1 = y1 >> kShift;
    const int32_t ey2 = y2 >> kShift;
    const int32_t fy1 = y1 & kMask, fy2 = y2 & kMask;
    if (ey1 == ey2) {
        // Within one cell (most pieces of a small curve): the row part's first case, here
        // without its set-up.
        if ((x1 >> kShift) == (x2 >> kShift)) {
            const int32_t delta = fy2 - fy1;
            if (delta != 0)
                Add<Whole>(x1 >> kShift, ey1, delta, ((x1 & kMask) + (x2 & kMask)) * delta);
            return;
        }
        RenderHorizontal<Whole>(ey1, x1, fy1, x2, fy2);
        return;
    }
    int32_t increment = 1;
    if (dx == 0) {
        // Vertical: one column, the same cover and area on every whole row.
        const int32_t column = x1 >> kShift;
        const int32_t twoFx = (x1 - (column << kShift)) << 1;
        int32_t first = kScale;
        if (dy < 0) {
            first = 0;
            increment = -1;
        }
        int32_t delta = first - fy1;
        if (Whole) {
            RowSums sums = RowAt(ey1);
            const int32_t x = column - fMinX;
            const ptrdiff_t cells = increment * static_cast<ptrdiff_t>(fWidth);
            const ptrdiff_t words = increment * static_cast<ptrdiff_t>(fWords);
            sums.Add(x, delta, twoFx * delta);
            sums.Touch(x);
            delta = first + first - kScale;
            for (ey1 += increment; ey1 != ey2; ey1 += increment) {
                sums.Step(cells, words);
                sums.Add(x, delta, twoFx * delta);
                sums.Touch(x);
            }
            sums.Step(cells, words);
            delta = fy2 - kScale + first;
            sums.Add(x, delta, twoFx * delta);
            sums.Touch(x);
            return;
        }
        Add<Whole>(column, ey1, delta, twoFx * delta);
        ey1 += increment;
        delta = first + first - kScale;
        for (; ey1 != ey2; ey1 += increment)
            Add<Whole>(column, ey1, delta, twoFx * delta);
        delta = fy2 - kScale + first;
        Add<Whole>(column, ey1, delta, twoFx * delta);
        return;
    }
    int64_t p = static_cast<int64_t>(kScale - fy1) * dx;
    int32_t first = kScale;
    if (dy < 0) {
        p = static_cast<int64_t>(fy1) * dx;
        first = 0;
        increment = -1;
        dy = -dy;
    }
    int32_t delta, mod;
    FloorDivide(p, dy, delta, mod);
    int32_t xFrom = x1 + delta;
    if (Whole) {
        // Every row is in the band: one row's place, then a step per row, and one copy of the
        // row part for the first, middle and last rows.
        RowSums sums = RowAt(ey1);
        const ptrdiff_t cells = increment * static_cast<ptrdiff_t>(fWidth);
        const ptrdiff_t words = increment * static_cast<ptrdiff_t>(fWords);
        int32_t lift = 0, rem = 0;
        if (ey1 + increment != ey2) {
            FloorDivide(static_cast<int64_t>(kScale) * dx, dy, lift, rem);
            mod -= static_cast<int32_t>(dy);
        }
        // Rows after the first, counted down; each is entered at the same y.
        int32_t rows = (ey2 - ey1) * increment;
        const int32_t entry = kScale - first;
        const uint32_t endX = Relative(x2);
        uint32_t fromX = Relative(x1), toX = fromX + static_cast<uint32_t>(delta);
        int32_t fromY = fy1, toY = first;
        for (;;) {
            sums.Part(fromX, fromY, toX, toY);
            if (rows == 0)
                return;
            sums.Step(cells, words);
            fromX = toX;
            fromY = entry;
            if (--rows == 0) {
                toX = endX;
                toY = fy2;
            } else {
                delta = lift;
                mod += rem;
                if (mod >= 0) {
                    mod -= static_cast<int32_t>(dy);
                    delta++;
                }
                toX = fromX + static_cast<uint32_t>(delta);
            }
        }
    }
    RenderHorizontal<Whole>(ey1, x1, fy1, xFrom, first);
    ey1 += increment;
    if (ey1 != ey2) {
        int32_t lift, rem;
        FloorDivide(static_cast<int64_t>(kScale) * dx, dy, lift, rem);
        mod -= static_cast<int32_t>(dy);
        for (; ey1 != ey2; ey1 += increment) {
            delta = lift;
            mod += rem;
            if (mod >= 0) {
                mod -= static_cast<int32_t>(dy);
                delta++;
            }
            const int32_t xTo = xFrom + delta;
            // Rows outside the band only advance the position.
            if (ey1 >= fBandTop && ey1 < fBandBottom)
                RenderHorizontal<Whole>(ey1, xFrom, kScale - first, xTo, first);
            xFrom = xTo;
        }
    }
    RenderHorizontal<Whole>(ey1, xFrom, kScale - first, x2, fy2);
}

template <bool Whole>
void QV_CoverageGrid::RenderHorizontal(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!Whole && (row < fBandTop || row >= fBandBottom || (row > fRepeatFrom && row < fRepeatTo)))
        return;
    RowAt(row).Part(Relative(x1), y1, Relative(x2), y2);
}

namespace {

template <bool NonZero>
inline uint8_t FoldCoverage(int32_t value, const uint8_t* gamma)
{
    int32_t coverage = value >> 9;
    if (coverage < 0)
        coverage = -coverage;
    if (!NonZero) {
        coverage &= 511;
        if (coverage > 256)
            coverage = 512 - coverage;
    }
    if (coverage > 255)
        coverage = 255;
    return gamma[coverage];
}

} // namespace

void QV_CoverageGrid::FoldGamma(const uint8_t* gamma)
{
    fFoldChecked = true;
    if (gamma == fFoldedFor && std::memcmp(gamma, fFoldedFrom, kGammaEntries) == 0)
        return;
    std::memcpy(fFoldedFrom, gamma, kGammaEntries);
    fFoldedFor = gamma;
    for (int32_t k = 0; k < 512; ++k)
        fFolded[k] = gamma[std::min(255, k > 256 ? 512 - k : k)];
}

bool QV_CoverageGrid::SweepRow(QV_CoverageSpans& spans, const uint8_t* gamma, bool nonZero)
{
    if (!nonZero && (!fFoldChecked || gamma != fFoldedFor))
        FoldGamma(gamma);
    return nonZero ? Sweep<true>(spans, gamma) : Sweep<false>(spans, gamma);
}

namespace {

// Collects a summed row as spans.
struct SpansSink {
    QV_CoverageSpans& spans;
    void Cell(int32_t x, uint8_t cover) { spans.AddCell(x, cover); }
    void Run(int32_t x, int32_t length, uint8_t cover) { spans.AddRun(x, length, cover); }
};

// A summed cell (or the run after it) of one of a rectangle's rows.
struct RectangleCell {
    int32_t column, cover, area;
};

// Cover a vertical line from y1 to y2 (24.8) adds in row `row`: the signed part of its height
// within that row, as Walk sums it.
inline int32_t RowCover(int32_t y1, int32_t y2, int32_t row)
{
    const int32_t top = row << kShift, bottom = top + kScale;
    return std::min(std::max(y2, top), bottom) - std::min(std::max(y1, top), bottom);
}

} // namespace

// Walks the touched columns of one row left to right through the bitmask, clearing each as it
// is read, carrying the cover of everything to the left.
template <bool NonZero, typename Sink>
void QV_CoverageGrid::SweepSummedRow(int32_t y, Sink& sink, const uint8_t* gamma)
{
    const size_t rowStart = static_cast<size_t>(y - fBandTop) * fWidth;
    int32_t* covers = fCover.data() + rowStart;
    int32_t* areas = fArea.data() + rowStart;
    uint64_t* words = fTouched.data() + static_cast<size_t>(y - fBandTop) * fWords;
    const uint8_t* folded = fFolded;
    // Even-odd: one lookup does the fold, the cap and the gamma table.
    const auto coverageOf = [folded, gamma](int32_t value) {
        if (NonZero)
            return FoldCoverage<true>(value, gamma);
        return folded[(value >> 9) & 511];
    };
    int32_t cover = 0;
    int32_t runFrom = -1;  // where the run after the previous touched column starts
    for (int32_t w = 0; w < fWords; ++w) {
        uint64_t bits = words[w];
        words[w] = 0;
        while (bits != 0) {
            const int32_t x = (w << 6) + __builtin_ctzll(bits);
            bits &= bits - 1;
            if (runFrom >= 0 && x > runFrom) {
                const uint8_t coverage = coverageOf(cover * 512);
                if (coverage != 0)
                    sink.Run(fMinX + runFrom, x - runFrom, coverage);
            }
            cover += covers[x];
            const int32_t area = areas[x];
            covers[x] = 0;
            areas[x] = 0;
            runFrom = x;
            if (area != 0) {
                const uint8_t coverage = coverageOf(cover * 512 - area);
                if (coverage != 0)
                    sink.Cell(fMinX + x, coverage);
                runFrom = x + 1;
            }
        }
    }
}

// Every column between the first and last touched one follows from the running cover and its
// own area, exactly the cells and runs SweepSummedRow gives: an untouched column has no area,
// so it takes the run's coverage. Only the end differs: a last touched column without area
// starts a run that never ends, so it gets nothing.
template <bool NonZero>
bool QV_CoverageGrid::SweepNarrowRow(int32_t y, CoverageRowBlender& blender)
{
    const size_t row = static_cast<size_t>(y - fBandTop);
    uint64_t* words = fTouched.data() + row * fWords;
    int32_t firstWord = 0;
    while (firstWord < fWords && words[firstWord] == 0)
        ++firstWord;
    if (firstWord == fWords)
        return true;  // nothing touched, nothing to clear
    int32_t lastWord = fWords - 1;
    while (words[lastWord] == 0)
        --lastWord;
    const int32_t first = (firstWord << 6) + __builtin_ctzll(words[firstWord]);
    const int32_t last = (lastWord << 6) + 63 - __builtin_clzll(words[lastWord]);
    if (last - first >= kNarrowColumns)
        return false;
    // At most two words: a narrow row is less than one word across.
    static_assert(kNarrowColumns <= 64, "a narrow row spans at most two words");
    words[firstWord] = 0;
    words[lastWord] = 0;
    int32_t* covers = fCover.data() + row * fWidth + first;
    int32_t* areas = fArea.data() + row * fWidth + first;
    const int32_t count = last - first + 1;
    const int32_t given = areas[count - 1] != 0 ? count : count - 1;
    // The kernel works whole blocks of up to eight columns, in the row's padding.
    static_assert(kNarrowColumns % 8 == 0, "a narrow row is whole blocks of eight");
    uint8_t coverage[kNarrowColumns];
    fSweepCoverageRow(covers, areas, count, NonZero ? fFoldedFrom : fFolded, NonZero, coverage);
    if (given > 0)
        blender.Cells(fMinX + first, given, coverage);
    return true;
}

template <bool NonZero>
bool QV_CoverageGrid::Sweep(QV_CoverageSpans& spans, const uint8_t* gamma)
{
    while (!Empty() && fNextRow <= fMaxY) {
        if (fNextRow > fRepeatFrom && fNextRow < fRepeatTo) {
            const int32_t y = fNextRow++;
            if (!fRepeatHasSpans)
                continue;
            spans.MoveToRow(y);
            return true;
        }
        if (fNextRow >= fBandBottom)
            RenderBand();
        const int32_t y = fNextRow++;
        spans.StartRow(y);
        SpansSink sink{ spans };
        SweepSummedRow<NonZero>(y, sink, gamma);
        if (y == fRepeatFrom)
            fRepeatHasSpans = !spans.Empty();
        if (!spans.Empty())
            return true;
    }
    return false;
}

void QV_CoverageGrid::SweepInto(CoverageRowBlender& blender, const uint8_t* gamma, bool nonZero)
{
    if (Empty())
        return;
    if (fVerticals[0] != nullptr) {
        if (nonZero)
            SweepRectangle<true>(blender, gamma);
        else
            SweepRectangle<false>(blender, gamma);
        fNextRow = fMaxY + 1;
        return;
    }
    // The narrow rows read the gamma table through the copy, which has room past its end.
    FoldGamma(gamma);
    // Column by column pays only where the blender takes a row of coverage in one call.
    const bool narrow = blender.TakesCoverageRows();
    fSweepCoverageRow = ActivePixelKernels().sweepCoverageRow;
    while (fNextRow <= fMaxY) {
        if (fNextRow >= fBandBottom)
            RenderBand();
        const int32_t y = fNextRow++;
        // A row outside the blender's clip is still read, to clear it.
        blender.StartRow(y);
        if (nonZero) {
            if (!narrow || !SweepNarrowRow<true>(y, blender))
                SweepSummedRow<true>(y, blender, gamma);
        } else if (!narrow || !SweepNarrowRow<false>(y, blender)) {
            SweepSummedRow<false>(y, blender, gamma);
        }
        blender.EndRow();
    }
}

// The rows of an upright rectangle from its two vertical lines alone: per row each line gives
// one cell (cover, and area twice its offset in the pixel times the cover), merged when both
// fall in one column, and the sweep over those one or two cells is done here. Every row
// strictly between the first and the last gets the same cells, so their pieces are worked out
// once.
template <bool NonZero>
void QV_CoverageGrid::SweepRectangle(CoverageRowBlender& blender, const uint8_t* gamma)
{
    const Line* lines[2] = { fVerticals[0], fVerticals[1] };
    if (lines[1]->x1 < lines[0]->x1)
        std::swap(lines[0], lines[1]);
    const int32_t first = std::min(lines[0]->y1, lines[0]->y2) >> kShift;
    const int32_t last = std::max(lines[0]->y1, lines[0]->y2) >> kShift;
    RectangleCell cells[2];
    for (int32_t k = 0; k < 2; ++k) {
        cells[k].column = lines[k]->x1 >> kShift;
        cells[k].area = (lines[k]->x1 & kMask) << 1;  // times the cover, per row
    }
    // A row's cells and runs, at most a cell, a run and a cell.
    using Piece = CoverageRowBlender::RowRun;
    Piece pieces[3];
    int32_t pieceCount = 0;
    for (int32_t y = first; y <= last; ++y) {
        if (y == first + 2 && y < last) {
            // The rows between take the second row's pieces, clipped once.
            if (pieceCount > 0)
                blender.RunsOnRows(y, last - 1, pieces, pieceCount);
            y = last - 1;
            continue;
        }
        if (y <= first + 1 || y == last) {
            pieceCount = 0;
            RectangleCell row[2];
            int32_t count = 0;
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t cover = RowCover(lines[k]->y1, lines[k]->y2, y);
                if (count > 0 && row[count - 1].column == cells[k].column) {
                    row[count - 1].cover += cover;
                    row[count - 1].area += cells[k].area * cover;
                } else {
                    row[count++] = RectangleCell{ cells[k].column, cover, cells[k].area * cover };
                }
            }
            int32_t cover = 0;
            int32_t runFrom = -1;
            for (int32_t k = 0; k < count; ++k) {
                const int32_t x = row[k].column;
                if (runFrom >= 0 && x > runFrom) {
                    const uint8_t coverage = FoldCoverage<NonZero>(cover * 512, gamma);
                    if (coverage != 0)
                        pieces[pieceCount++] = Piece{ runFrom, x - runFrom, coverage };
                }
                cover += row[k].cover;
                runFrom = x;
                if (row[k].area != 0) {
                    const uint8_t coverage = FoldCoverage<NonZero>(cover * 512 - row[k].area, gamma);
                    if (coverage != 0)
                        pieces[pieceCount++] = Piece{ x, 1, coverage };
                    runFrom = x + 1;
                }
            }
        }
        if (pieceCount == 0 || !blender.StartRow(y))
            continue;
        for (int32_t i = 0; i < pieceCount; ++i)
            blender.Run(pieces[i].x, pieces[i].length, pieces[i].cover);
        blender.EndRow();
    }
}

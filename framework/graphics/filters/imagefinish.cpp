// Coverage and finished layer images composited in one pass that empties them.
#include "framework/graphics/filters/imagefinish.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelformat.h"

namespace {

void ClearRow(uint8_t* pixels, int32_t count)
{
    if (count > 0)
        std::memset(pixels, 0, 4 * static_cast<size_t>(count));
}

// Rows ahead whose pixels are asked for while a row is worked: the rows lie a whole image row
// apart, which the processor does not foresee, and each waits on memory otherwise.
constexpr int32_t kRowsAhead = 4;

void Prefetch(const uint8_t* pixels, int32_t count)
{
    for (int32_t offset = 0; offset < 4 * count; offset += 64)
        __builtin_prefetch(pixels + offset, 1);
}

// Runs rowRule(source row, destination row, count) over the overlap of two 32-bit buffers; with
// empty it also clears whatever of the source lies outside it.
template <typename RowRule>
void OverlapRows(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y, bool empty,
                 RowRule rowRule)
{
    if (source.depth != 32 || destination.depth != 32 || !HasPixels(source))
        return;
    const QV_PixelBuffer from = CompletedBuffer(source), onto = CompletedBuffer(destination);
    ImageOverlap overlap;
    if (!FindImageOverlap(from, onto, x, y, overlap))
        overlap.height = overlap.sourceY = 0;
    for (int32_t row = 0; row < from.height; ++row) {
        const int32_t inside = row - overlap.sourceY;
        if (inside < 0 || inside >= overlap.height) {
            if (empty)
                ClearRow(from.Row(row), from.width);
            continue;
        }
        if (inside + kRowsAhead < overlap.height) {
            Prefetch(from.PixelAt(overlap.sourceX, row + kRowsAhead), overlap.width);
            Prefetch(onto.PixelAt(overlap.destX, overlap.destY + inside + kRowsAhead), overlap.width);
        }
        rowRule(from.PixelAt(overlap.sourceX, row), onto.PixelAt(overlap.destX, overlap.destY + inside), overlap.width);
        if (empty) {
            ClearRow(from.Row(row), overlap.sourceX);
            ClearRow(from.PixelAt(overlap.sourceX + overlap.width, row), from.width - overlap.sourceX - overlap.width);
        }
    }
}

// Runs rowRule(source, destination, count) over the marked blocks of the window source, which
// lies at (left, top) of the image blocks marks, where they overlap the destination, and
// empties the marked blocks; the rest of the window is transparent black already. With written,
// the destination pixels the rule was run over are marked there.
template <typename RowRule>
void MarkedRows(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                const WrittenBlocks& blocks, int32_t left, int32_t top, WrittenBlocks* written, RowRule rowRule)
{
    if (source.depth != 32 || destination.depth != 32 || !HasPixels(source))
        return;
    const QV_PixelBuffer from = CompletedBuffer(source), onto = CompletedBuffer(destination);
    if (written && !written->Covers(onto))
        written = nullptr;
    ImageOverlap overlap;
    if (!FindImageOverlap(from, onto, x, y, overlap))
        overlap.height = overlap.sourceY = overlap.width = overlap.sourceX = 0;
    // Window columns inside the destination, for rows inside it.
    const int32_t inFirst = overlap.sourceX, inLast = overlap.sourceX + overlap.width - 1;
    for (int32_t row = 0; row < from.height; ++row) {
        const int32_t inside = row - overlap.sourceY;
        const bool rowInside = inside >= 0 && inside < overlap.height;
        uint8_t* const pixels = from.Row(row);
        // As OverlapRows: the marked pixels of a row ahead are asked for while this one is worked.
        if (rowInside && inside + kRowsAhead < overlap.height) {
            blocks.ForEachRun(top + row + kRowsAhead, left + inFirst, left + inLast, [&](int32_t x0, int32_t x1) {
                Prefetch(from.PixelAt(x0 - left, row + kRowsAhead), x1 - x0 + 1);
                Prefetch(onto.PixelAt(overlap.destX + x0 - left - overlap.sourceX, overlap.destY + inside + kRowsAhead),
                         x1 - x0 + 1);
            });
        }
        blocks.ForEachRun(top + row, left, left + from.width - 1, [&](int32_t x0, int32_t x1) {
            // The run in window columns; what lies outside the destination is only emptied.
            const int32_t first = x0 - left, last = x1 - left;
            const int32_t a = rowInside ? std::max(first, inFirst) : last + 1;
            const int32_t b = rowInside ? std::min(last, inLast) : last;
            if (a > b) {
                ClearRow(pixels + 4 * first, last - first + 1);
                return;
            }
            ClearRow(pixels + 4 * first, a - first);
            const int32_t destX = overlap.destX + a - overlap.sourceX, destY = overlap.destY + inside;
            rowRule(pixels + 4 * a, onto.PixelAt(destX, destY), b - a + 1);
            if (written)
                written->Mark(destY, destX, destX + b - a);
            ClearRow(pixels + 4 * (b + 1), last - b);
        });
    }
}

} // namespace

void CompositeCoverage(const QV_PixelBuffer& coverage, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       const rgb_color& color, bool empty)
{
    const uint32_t colorValue = PackPixel32(color) & 0x00FFFFFFu;
    const auto row = ActiveFinishRows().coverageOver;
    const uint32_t alpha = color.a;
    OverlapRows(coverage, destination, x, y, empty, [row, colorValue, alpha, empty](uint8_t* s, uint8_t* d, int32_t count) {
        row(s, d, count, colorValue, alpha, empty);
    });
}

void CompositeMarkedCoverage(const QV_PixelBuffer& coverage, const QV_PixelBuffer& destination, int32_t x,
                             int32_t y, const rgb_color& color, const WrittenBlocks& blocks, int32_t left,
                             int32_t top, WrittenBlocks* written)
{
    const uint32_t colorValue = PackPixel32(color) & 0x00FFFFFFu;
    const auto row = ActiveFinishRows().coverageOver;
    const uint32_t alpha = color.a;
    MarkedRows(coverage, destination, x, y, blocks, left, top, written,
               [row, colorValue, alpha](uint8_t* s, uint8_t* d, int32_t count) {
                   row(s, d, count, colorValue, alpha, true);
               });
}

void CompositeMarkedFinished(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                             const PixelFinish& finish, const WrittenBlocks& blocks, int32_t left, int32_t top)
{
    const auto row = ActiveFinishRows().finishOver;
    MarkedRows(source, destination, x, y, blocks, left, top, nullptr,
               [row, &finish](uint8_t* s, uint8_t* d, int32_t count) { row(s, d, count, finish); });
}

void CompositeFinished(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       const PixelFinish& finish)
{
    const auto row = ActiveFinishRows().finishOver;
    OverlapRows(source, destination, x, y, true,
                [row, &finish](uint8_t* s, uint8_t* d, int32_t count) { row(s, d, count, finish); });
}

void UnpremultiplyAndFadeImage(const QV_PixelBuffer& buffer, int32_t opacity)
{
    if (buffer.depth != 32 || !HasPixels(buffer))
        return;
    const PixelFinish finish = MakePixelFinish(true, opacity);
    const auto row = ActiveFinishRows().finish;
    for (int32_t y = 0; y < buffer.height; ++y)
        row(buffer.Row(y), buffer.width, finish);
}

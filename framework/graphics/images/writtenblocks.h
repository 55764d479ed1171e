// WrittenBlocks: which 64-pixel blocks of each row of an image a drawing wrote into.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/images/qv_pixelbuffer.h"

// A drawing into an image that was transparent black marks the blocks it writes, so the pass
// that composites the image and empties it reads only those blocks: a stroke's coverage is a
// thin line through a box of zeros. The marks vouch for the image only while every write went
// through a marking writer; any other writer calls Invalidate, after which Valid is false
// until the next Start.
class WrittenBlocks {
public:
    static constexpr int32_t kBlockShift = 6;

    // Tracks image, which holds nothing yet: no block marked, the marks valid.
    void Start(const QV_PixelBuffer& image);
    // Tracks nothing; Covers is false for every image.
    void Stop() { fPixels = nullptr; }
    void Invalidate() { fValid = false; }
    bool Valid() const { return fPixels != nullptr && fValid; }
    // Whether these are the marks of image.
    bool Covers(const QV_PixelBuffer& image) const
    {
        return fPixels != nullptr && image.pixels == fPixels && image.width == fWidth && image.height == fHeight
            && image.depth == 32;
    }

    // Pixels x0..x1 (inclusive, inside the image) of row y were written.
    void Mark(int32_t y, int32_t x0, int32_t x1)
    {
        TouchRow(y);
        MarkInRow(y, x0, x1);
    }
    // Mark for a writer that keeps to rows it touched first: the row range is known.
    void TouchRow(int32_t y)
    {
        fTop = y < fTop ? y : fTop;
        fBottom = y > fBottom ? y : fBottom;
    }
    void MarkInRow(int32_t y, int32_t x0, int32_t x1) { MarkBits(RowBits(y), x0, x1); }
    // The marks of row y, for a writer that marks through MarkBits after TouchRow.
    uint64_t* RowBits(int32_t y) { return fBits.data() + static_cast<size_t>(y) * fWords; }
    static void MarkBits(uint64_t* row, int32_t x0, int32_t x1)
    {
        const int32_t first = x0 >> kBlockShift, last = x1 >> kBlockShift;
        if (first >> 6 == last >> 6) {
            row[first >> 6] |= (~uint64_t{0} >> (63 - (last & 63))) & (~uint64_t{0} << (first & 63));
            return;
        }
        for (int32_t word = first >> 6; word <= last >> 6; ++word) {
            const int32_t from = word == first >> 6 ? first & 63 : 0;
            const int32_t to = word == last >> 6 ? last & 63 : 63;
            row[word] |= (~uint64_t{0} >> (63 - to)) & (~uint64_t{0} << from);
        }
    }

    // Rows y0..y1, pixels x0..x1 (inclusive, inside the image) were written.
    void MarkRows(int32_t y0, int32_t y1, int32_t x0, int32_t x1)
    {
        if (y0 > y1)
            return;
        TouchRow(y0);
        TouchRow(y1);
        for (int32_t y = y0; y <= y1; ++y)
            MarkInRow(y, x0, x1);
    }

    // Calls run(x0, x1) for each stretch of marked blocks of row y inside x0..x1, in order,
    // cut to x0..x1.
    template <typename Run>
    void ForEachRun(int32_t y, int32_t x0, int32_t x1, Run run) const
    {
        if (y < fTop || y > fBottom)
            return;
        const uint64_t* row = fBits.data() + static_cast<size_t>(y) * fWords;
        int32_t block = x0 >> kBlockShift;
        const int32_t last = x1 >> kBlockShift;
        while (block <= last) {
            if (!Marked(row, block)) {
                block++;
                continue;
            }
            const int32_t start = block;
            while (block <= last && Marked(row, block))
                block++;
            const int32_t from = start << kBlockShift;
            const int32_t to = (block << kBlockShift) - 1;
            run(from > x0 ? from : x0, to < x1 ? to : x1);
        }
    }

    // Unmarks everything, as after Start, keeping the image.
    void Clear();

private:
    static bool Marked(const uint64_t* row, int32_t block) { return (row[block >> 6] >> (block & 63) & 1) != 0; }

    const uint8_t* fPixels = nullptr;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fWords = 0;
    bool fValid = false;
    // The rows marked lie within fTop..fBottom (none while fTop > fBottom).
    int32_t fTop = 0;
    int32_t fBottom = -1;
    std::vector<uint64_t> fBits;
};

// Where a source buffer placed at an offset meets a destination, shared by every two-image operation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/graphics/images/qv_pixelbuffer.h"

// The part of the source that lands inside the destination when the source's top-left pixel is
// placed at (x, y): it starts at (sourceX, sourceY) in the source and (destX, destY) in the
// destination and is width x height pixels.
struct ImageOverlap {
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t destX = 0;
    int32_t destY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A copy of the descriptor whose zero rowBytes, if any, is completed to width * bytesPerPixel,
// the form in which callers hand over tightly packed blocks.
inline QV_PixelBuffer CompletedBuffer(const QV_PixelBuffer& buffer)
{
    QV_PixelBuffer completed = buffer;
    if (completed.rowBytes == 0)
        completed.rowBytes = completed.width * completed.bytesPerPixel;
    return completed;
}

// True when the buffer has pixels to read or write.
inline bool HasPixels(const QV_PixelBuffer& buffer)
{
    return buffer.pixels != nullptr && buffer.width > 0 && buffer.height > 0;
}

// The rows and columns that both buffers have, from their top-left corners; false when either
// buffer is empty.
inline bool CommonSize(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t& width,
                       int32_t& height)
{
    if (!HasPixels(source) || !HasPixels(destination))
        return false;
    width = std::min(source.width, destination.width);
    height = std::min(source.height, destination.height);
    return true;
}

// False when the placed source misses the destination or either buffer is empty. The
// arithmetic runs in 64 bits, so offsets far outside the destination cannot wrap around.
inline bool FindImageOverlap(const QV_PixelBuffer& source, const QV_PixelBuffer& dest, int32_t x, int32_t y,
                             ImageOverlap& overlap)
{
    if (!HasPixels(source) || !HasPixels(dest))
        return false;
    const int64_t left = std::max<int64_t>(0, x);
    const int64_t top = std::max<int64_t>(0, y);
    const int64_t right = std::min<int64_t>(dest.width, static_cast<int64_t>(x) + source.width);
    const int64_t bottom = std::min<int64_t>(dest.height, static_cast<int64_t>(y) + source.height);
    if (right <= left || bottom <= top)
        return false;
    overlap.destX = static_cast<int32_t>(left);
    overlap.destY = static_cast<int32_t>(top);
    overlap.sourceX = static_cast<int32_t>(left - x);
    overlap.sourceY = static_cast<int32_t>(top - y);
    overlap.width = static_cast<int32_t>(right - left);
    overlap.height = static_cast<int32_t>(bottom - top);
    return true;
}

// Calls rule(source pixel, destination pixel) for every pixel of the overlap of source placed
// at (x, y) over destination, stepping each buffer by its own pixel size and row step. Both
// descriptors are taken completed (see CompletedBuffer).
template <typename Rule>
void ForEachOverlapPixel(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                         Rule rule)
{
    ImageOverlap overlap;
    if (!FindImageOverlap(source, destination, x, y, overlap))
        return;
    for (int32_t row = 0; row < overlap.height; ++row) {
        const uint8_t* s = source.PixelAt(overlap.sourceX, overlap.sourceY + row);
        uint8_t* d = destination.PixelAt(overlap.destX, overlap.destY + row);
        for (int32_t column = 0; column < overlap.width; ++column) {
            rule(s, d);
            s += source.bytesPerPixel;
            d += destination.bytesPerPixel;
        }
    }
}

// Calls rowRule(source pixels, destination pixels, count) for every row of the overlap, so a
// vector kernel can take whole rows.
template <typename RowRule>
void ForEachOverlapRow(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       RowRule rowRule)
{
    ImageOverlap overlap;
    if (!FindImageOverlap(source, destination, x, y, overlap))
        return;
    for (int32_t row = 0; row < overlap.height; ++row)
        rowRule(source.PixelAt(overlap.sourceX, overlap.sourceY + row),
                destination.PixelAt(overlap.destX, overlap.destY + row), overlap.width);
}

// Calls rule(pixel) for every pixel of a 32-bit buffer; other buffers are left alone.
template <typename Rule>
void ForEachPixel32(const QV_PixelBuffer& buffer, Rule rule)
{
    if (!HasPixels(buffer) || buffer.depth != 32)
        return;
    for (int32_t row = 0; row < buffer.height; ++row) {
        uint8_t* pixel = buffer.Row(row);
        for (int32_t column = 0; column < buffer.width; ++column, pixel += 4)
            rule(pixel);
    }
}

// The start of a tiling: offset moved back by whole steps until it is 0 or less; an offset
// already 0 or less, or a step below 1, is returned unchanged.
inline int32_t TileStart(int32_t offset, int32_t step)
{
    if (offset <= 0 || step < 1)
        return offset;
    const int64_t steps = (static_cast<int64_t>(offset) + step - 1) / step;
    return static_cast<int32_t>(offset - steps * step);
}

// Calls place(column, row) for every tile of tile's size that covers part of the destination,
// tiling from TileStart(x) and TileStart(y). Tiles that end left of or above the destination
// would place nothing and are skipped, so a far-off start offset costs nothing.
template <typename Placement>
void ForEachTile(const QV_PixelBuffer& tile, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                 Placement place)
{
    // An empty tile would never advance.
    if (!HasPixels(tile) || !HasPixels(destination))
        return;
    int64_t startColumn = TileStart(x, tile.width);
    int64_t startRow = TileStart(y, tile.height);
    if (startColumn + tile.width <= 0)
        startColumn += (-startColumn / tile.width) * tile.width;
    if (startRow + tile.height <= 0)
        startRow += (-startRow / tile.height) * tile.height;
    for (int64_t row = startRow; row < destination.height; row += tile.height) {
        for (int64_t column = startColumn; column < destination.width; column += tile.width)
            place(static_cast<int32_t>(column), static_cast<int32_t>(row));
    }
}

// The source an operation reads, detached into a private copy when it describes the very
// pixels the operation writes, so no pixel is read after it was overwritten.
class DetachedSource {
public:
    DetachedSource(const QV_PixelBuffer& source, const QV_PixelBuffer& destination) : fBuffer(source)
    {
        if (source.pixels == nullptr || source.pixels != destination.pixels || !HasPixels(source))
            return;
        const size_t rowLength = static_cast<size_t>(source.width) * source.bytesPerPixel;
        fCopy.resize(rowLength * source.height);
        for (int32_t row = 0; row < source.height; ++row)
            std::memcpy(fCopy.data() + rowLength * row, source.Row(row), rowLength);
        fBuffer.pixels = fCopy.data();
        fBuffer.rowBytes = static_cast<int32_t>(rowLength);
    }

    const QV_PixelBuffer& Buffer() const { return fBuffer; }

private:
    QV_PixelBuffer fBuffer;
    std::vector<uint8_t> fCopy;
};

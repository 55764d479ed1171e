// Copying pixel buffers: straight, scaled and mirrored.
//
// The scaled copy walks 16.16 fixed-point source positions. At 32 bits it first interpolates
// every destination row that starts a new source row from the source's columns, then fills the
// rows that repeat a source row by mixing the computed rows above and below them, so an
// enlargement never resamples the source twice for the same source row.
#include "framework/graphics/filters/imagecopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelkernels.h"

namespace {

// The 16.16 step that maps count destination positions onto span source positions.
int64_t FixedStep(int32_t span, int32_t count)
{
    return static_cast<int64_t>(static_cast<double>(span) / count * 65536.0);
}

// The visible part of the rectangle (x, y, width, height) inside the destination.
struct VisibleRange {
    int32_t firstColumn, endColumn, firstRow, endRow;
};

VisibleRange VisiblePart(const QV_PixelBuffer& dest, int32_t x, int32_t y, int32_t width, int32_t height)
{
    VisibleRange range;
    range.firstColumn = std::max(0, x);
    range.endColumn = static_cast<int32_t>(std::min<int64_t>(dest.width, static_cast<int64_t>(x) + width));
    range.firstRow = std::max(0, y);
    range.endRow = static_cast<int32_t>(std::min<int64_t>(dest.height, static_cast<int64_t>(y) + height));
    return range;
}

template <typename Pixel>
void StretchNearest(const QV_PixelBuffer& source, const QV_PixelBuffer& dest, int32_t x, int32_t y,
                    int32_t width, int32_t height, const VisibleRange& range)
{
    const int64_t rowStep = FixedStep(source.height, height);
    const int64_t columnStep = FixedStep(source.width, width);
    for (int32_t row = range.firstRow; row < range.endRow; ++row) {
        const int64_t sourceRow = std::min<int64_t>(((row - y) * rowStep) >> 16, source.height - 1);
        const Pixel* in = reinterpret_cast<const Pixel*>(source.Row(static_cast<int32_t>(sourceRow)));
        Pixel* out = reinterpret_cast<Pixel*>(dest.Row(row));
        for (int32_t column = range.firstColumn; column < range.endColumn; ++column) {
            const int64_t sourceColumn = std::min<int64_t>((columnStep * (column - x)) >> 16, source.width - 1);
            out[column] = in[sourceColumn];
        }
    }
}

void InterpolateRow(const uint8_t* in, int32_t sourceWidth, uint8_t* out, int32_t x, int32_t width,
                    const VisibleRange& range)
{
    const int64_t columnStep = FixedStep(sourceWidth - 1, width);
    ActivePixelKernels().interpolateRow(in, sourceWidth, out + range.firstColumn * 4,
                                        range.endColumn - range.firstColumn, columnStep * (range.firstColumn - x),
                                        columnStep);
}

// Second pass: each row that repeats its predecessor's source row mixes the row that started
// that source row (upper) with the next row that starts another (lower, or upper itself when
// none follows), by its own fractional source position.
void FillRepeatedRows(const QV_PixelBuffer& dest, const std::vector<int32_t>& sourceRows, int64_t rowStep,
                      int32_t y, const VisibleRange& range)
{
    const int32_t rowCount = static_cast<int32_t>(sourceRows.size());
    int32_t upper = 0;
    int32_t lower = 0;
    for (int32_t i = 0; i < rowCount; ++i) {
        if (i == 0 || sourceRows[i] != sourceRows[i - 1]) {
            upper = i;
            lower = i + 1;
            while (lower < rowCount && sourceRows[lower] == sourceRows[i])
                ++lower;
            if (lower >= rowCount)
                lower = upper;
            continue;
        }
        const int64_t position = (range.firstRow + i - static_cast<int64_t>(y)) * rowStep;
        const uint32_t weight = static_cast<uint32_t>((position >> 8) & 255);
        const uint8_t* upperRow = dest.Row(range.firstRow + upper);
        const uint8_t* lowerRow = dest.Row(range.firstRow + lower);
        uint8_t* out = dest.Row(range.firstRow + i);
        ActivePixelKernels().mixRows(upperRow + range.firstColumn * 4, lowerRow + range.firstColumn * 4,
                                     out + range.firstColumn * 4, (range.endColumn - range.firstColumn) * 4, weight);
    }
}

void Stretch32(const QV_PixelBuffer& source, const QV_PixelBuffer& dest, int32_t x, int32_t y, int32_t width,
               int32_t height, const VisibleRange& range)
{
    const int64_t rowStep = FixedStep(source.height, height);
    const int32_t rowCount = range.endRow - range.firstRow;
    std::vector<int32_t> sourceRows(static_cast<size_t>(rowCount));
    for (int32_t i = 0; i < rowCount; ++i) {
        const int64_t position = (range.firstRow + i - static_cast<int64_t>(y)) * rowStep;
        sourceRows[i] = static_cast<int32_t>(std::min<int64_t>(position >> 16, source.height - 1));
    }
    // First pass: every row that starts a new source row, interpolated between columns.
    for (int32_t i = 0; i < rowCount; ++i) {
        if (i > 0 && sourceRows[i] == sourceRows[i - 1])
            continue;
        InterpolateRow(source.Row(sourceRows[i]), source.width, dest.Row(range.firstRow + i), x, width, range);
    }
    FillRepeatedRows(dest, sourceRows, rowStep, y, range);
}

} // namespace

void CopyImageRect(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    const int32_t pixelSize = in.bytesPerPixel;
    if (pixelSize != out.bytesPerPixel || (pixelSize != 1 && pixelSize != 2 && pixelSize != 4))
        return;
    ImageOverlap overlap;
    if (!FindImageOverlap(in, out, x, y, overlap))
        return;
    const size_t rowLength = static_cast<size_t>(overlap.width) * pixelSize;
    for (int32_t row = 0; row < overlap.height; ++row) {
        std::memmove(out.PixelAt(overlap.destX, overlap.destY + row),
                     in.PixelAt(overlap.sourceX, overlap.sourceY + row), rowLength);
    }
}

void StretchCopyImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                      int32_t width, int32_t height)
{
    const QV_PixelBuffer in = CompletedBuffer(source);
    const QV_PixelBuffer out = CompletedBuffer(destination);
    // An empty target rectangle would make the fixed-point steps divide by zero.
    if (!HasPixels(in) || !HasPixels(out) || width < 1 || height < 1 || in.bytesPerPixel != out.bytesPerPixel)
        return;
    if (x >= out.width || y >= out.height || static_cast<int64_t>(x) + width <= 0 ||
        static_cast<int64_t>(y) + height <= 0)
        return;
    const VisibleRange range = VisiblePart(out, x, y, width, height);
    switch (in.bytesPerPixel) {
    case 1: StretchNearest<uint8_t>(in, out, x, y, width, height, range); break;
    case 2: StretchNearest<uint16_t>(in, out, x, y, width, height, range); break;
    case 4: Stretch32(in, out, x, y, width, height, range); break;
    default: break;
    }
}

void FlipImageHorizontal(const QV_PixelBuffer& buffer)
{
    if (!HasPixels(buffer) || buffer.depth != 32)
        return;
    for (int32_t row = 0; row < buffer.height; ++row) {
        uint32_t* pixels = reinterpret_cast<uint32_t*>(buffer.Row(row));
        std::reverse(pixels, pixels + buffer.width);
    }
}

void FlipImageVertical(const QV_PixelBuffer& buffer)
{
    if (!HasPixels(buffer) || buffer.bytesPerPixel <= 0)
        return;
    const size_t rowLength = static_cast<size_t>(buffer.width) * buffer.bytesPerPixel;
    std::vector<uint8_t> spare(rowLength);
    for (int32_t row = 0; row < buffer.height / 2; ++row) {
        uint8_t* upper = buffer.Row(row);
        uint8_t* lower = buffer.Row(buffer.height - 1 - row);
        std::memcpy(spare.data(), upper, rowLength);
        std::memcpy(upper, lower, rowLength);
        std::memcpy(lower, spare.data(), rowLength);
    }
}

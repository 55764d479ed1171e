// An image that owns (or, when cached, shares) the memory its pixel descriptor describes.
#include "framework/graphics/images/qv_baseimage.h"

#include <utility>

#include <cstdint>
#include <new>

#include "framework/core/values/qv_rect.h"

QV_BaseImage::~QV_BaseImage()
{
    // Not through the virtual table: a derived image has already released its own memory.
    delete[] fStorage;
    fStorage = nullptr;
    fBuffer.pixels = nullptr;
}

bool QV_BaseImage::HasShape(int width, int height, int depth) const
{
    // The pointer is tested first because Free clears only fBuffer.pixels and leaves the old
    // width, height and depth in the descriptor.
    return fBuffer.pixels && fBuffer.width == width && fBuffer.height == height && fBuffer.depth == depth;
}

bool QV_BaseImage::FitsInMemory(int64_t rowBytes, int height)
{
    // Dividing the limit by height avoids overflowing the product; height must not be zero, which
    // Allocate rules out beforehand.
    return rowBytes <= INT32_MAX && rowBytes <= static_cast<int64_t>(PTRDIFF_MAX) / height;
}

void QV_BaseImage::Describe(uint8_t* topRow, int width, int height, int depth, int32_t rowBytes)
{
    fBuffer.pixels = topRow;
    fBuffer.width = width;
    fBuffer.height = height;
    fBuffer.depth = depth;
    fBuffer.bytesPerPixel = BytesPerPixelForDepth(depth);
    fBuffer.rowBytes = rowBytes;
}

int QV_BaseImage::Allocate(int width, int height, int depth)
{
    if (HasShape(width, height, depth))
        return 0;
    // Virtual, so a derived image's own Free runs here; coming before the checks, it leaves the
    // image empty on each failure below.
    Free();
    const int32_t bytesPerPixel = BytesPerPixelForDepth(depth);
    if (width < 1 || height < 1 || bytesPerPixel == 0)
        return -3;
    // Rounds up in 64 bits, so a huge width cannot overflow: 5 pixels of 2 bytes give 10, plus 3
    // is 13, masked to 12.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bytesPerPixel + 3) & ~int64_t(3);
    if (!FitsInMemory(rowBytes, height))
        return -1;
    fStorage = new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes * height)];
    if (!fStorage)
        return -1;
    Describe(fStorage, width, height, depth, static_cast<int32_t>(rowBytes));
    return 0;
}

void QV_BaseImage::Swap(QV_BaseImage& other)
{
    // Descriptor and storage must move together, or one image would describe memory the other
    // frees.
    std::swap(fBuffer, other.fBuffer);
    std::swap(fStorage, other.fStorage);
}

void QV_BaseImage::Free()
{
    // A sharing image has null here, so the delete does nothing and the owner's pixels survive.
    delete[] fStorage;
    fStorage = nullptr;
    fBuffer.pixels = nullptr;
}

int32_t QV_BaseImage::Width() const
{
    return fBuffer.pixels ? fBuffer.width : -1;
}

int32_t QV_BaseImage::Height() const
{
    return fBuffer.pixels ? fBuffer.height : -1;
}

int32_t QV_BaseImage::RowBytes() const
{
    return fBuffer.pixels ? fBuffer.rowBytes : -1;
}

int QV_BaseImage::GetPixelBuffer(QV_PixelBuffer& out) const
{
    // The copy borrows the pixels: once they are freed, its pointer dangles.
    out = fBuffer;
    return fBuffer.pixels ? 0 : -4;
}

int QV_BaseImage::GetPixelBufferRect(const QV_Rect& rect, QV_PixelBuffer& out) const
{
    out = fBuffer;
    if (!fBuffer.pixels)
        return -4;
    return PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, fBuffer, out);
}

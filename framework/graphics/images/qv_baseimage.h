// An image that owns (or, when cached, shares) the memory its pixel descriptor describes.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Rows are width * bytesPerPixel rounded up to a multiple of 4 bytes, top row first.
// fStorage is what this image allocated; fBuffer.pixels may point into memory owned by
// another image (a shared cached image keeps fStorage null), so freeing never touches
// fBuffer.pixels directly.
class QV_BaseImage {
public:
    QV_BaseImage() = default;
    virtual ~QV_BaseImage();

    QV_BaseImage(const QV_BaseImage&) = delete;
    QV_BaseImage& operator=(const QV_BaseImage&) = delete;

    // 0 success, -3 bad size or depth, -1 out of memory. Asking again for the current
    // size and depth keeps the pixels untouched; any other request frees them first, so
    // a failed call always leaves the image empty.
    virtual int Allocate(int width, int height, int depth);
    virtual void Free();
    // Trades pixels with other: for plain images, which own or share nothing else.
    void Swap(QV_BaseImage& other);

    // -1 while the image has no pixels.
    int32_t Width() const;
    int32_t Height() const;
    int32_t RowBytes() const;

    // Copies the descriptor; -4 (the copy made all the same) when there are no pixels, else 0.
    int GetPixelBuffer(QV_PixelBuffer& out) const;
    // A window into this image's memory over the part inside rect (inclusive corners, either
    // order): 0, -3 when rect misses the image, -4 when the image has no pixels.
    int GetPixelBufferRect(const QV_Rect& rect, QV_PixelBuffer& out) const;

protected:
    // True when the image already has pixels of exactly this size and depth.
    bool HasShape(int width, int height, int depth) const;
    // Whether rows of rowBytes fit an int32 step and height of them an addressable block.
    static bool FitsInMemory(int64_t rowBytes, int height);
    // Points the descriptor at the top row of pixels just allocated.
    void Describe(uint8_t* topRow, int width, int height, int depth, int32_t rowBytes);

    QV_PixelBuffer fBuffer;
    uint8_t* fStorage = nullptr;
};

// The image's pixel descriptor; an empty one for an image without pixels.
inline QV_PixelBuffer BufferOf(const QV_BaseImage& image)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    return buffer;
}

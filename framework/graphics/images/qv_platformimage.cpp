// An image whose rows are stored bottom-up, the form a window presents to the screen in one copy.
#include "framework/graphics/images/qv_platformimage.h"

#include <cstdint>
#include <new>

#include "framework/graphics/images/qv_blittarget.h"
#include "framework/graphics/images/qv_palette.h"

QV_PlatformImage::~QV_PlatformImage()
{
    QV_PlatformImage::Free();
}

int QV_PlatformImage::Allocate(int width, int height, int depth)
{
    // 8-bit images take their colours from the default palette, so it must exist first.
    BuildDefaultPalette();
    if (HasShape(width, height, depth))
        return 0;
    Free();
    const int32_t bytesPerPixel = BytesPerPixelForDepth(depth);
    if (width < 1 || height < 1 || bytesPerPixel == 0)
        return -3;
    // The section is a whole number of 4-pixel groups wide, so every row is 4-byte aligned.
    const int64_t sectionWidth = (static_cast<int64_t>(width) + 3) & ~int64_t(3);
    const int64_t rowBytes = sectionWidth * bytesPerPixel;
    if (!FitsInMemory(rowBytes, height))
        return -5;
    fSection = new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes * height)]();
    if (!fSection)
        return -5;
    fSectionWidth = static_cast<int32_t>(sectionWidth);
    // Rows run upward in memory: the top row is the last one.
    Describe(fSection + (height - 1) * rowBytes, width, height, depth, -static_cast<int32_t>(rowBytes));
    return 0;
}

void QV_PlatformImage::Free()
{
    delete[] fSection;
    fSection = nullptr;
    fSectionWidth = 0;
    fBuffer.pixels = nullptr;
}

void QV_PlatformImage::Blit(QV_BlitTarget* target, int32_t x, int32_t y) const
{
    if (target && fBuffer.pixels)
        target->CopyPixels(fBuffer, x, y);
}

// Off-screen bitmaps.
#include "platform/brevik/cqb_offscreen.h"

#include "platform/brevik/bmem.h"

// Memory blocks underneath, so that the test hook and the size limit apply here too.
void* QB_PtrAlloc(std::size_t size, int flags)
{
    return flags == 1 ? MEM_Calloc(size, 1) : MEM_Alloc(size);
}

void QB_PtrFree(void* pointer)
{
    MEM_Free(pointer);
}

CQB_Offscreen::CQB_Offscreen(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                             std::uint8_t firstByte, std::uint8_t secondByte)
    : fWidth(width), fHeight(height), fBitsPerPixel(bitsPerPixel), fFirstByte(firstByte), fSecondByte(secondByte)
{
    // 64-bit products of 32-bit factors cannot overflow; the size limit then refuses absurd sizes.
    std::uint64_t rowBits = std::uint64_t(width) * bitsPerPixel;
    std::uint64_t rowBytes = (rowBits + 31) / 32 * 4;
    if (rowBytes == 0 || height == 0 || rowBytes > kMemMaxBlockSize / height)
        return;
    fPixels = static_cast<std::uint8_t*>(QB_PtrAlloc(static_cast<std::size_t>(rowBytes * height), 1));
    if (fPixels)
        fRowBytes = static_cast<std::size_t>(rowBytes);
}

CQB_Offscreen::~CQB_Offscreen()
{
    QB_PtrFree(fPixels);
}

void* CQB_Offscreen::operator new(std::size_t size) noexcept
{
    return QB_PtrAlloc(size, 0);
}

void CQB_Offscreen::operator delete(void* pointer) noexcept
{
    QB_PtrFree(pointer);
}

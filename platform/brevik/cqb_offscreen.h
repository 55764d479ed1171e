// Off-screen bitmaps and the memory calls they are made with.
//
// CQB_Offscreen is a plain pixel buffer of the width, height and bits per pixel it is given,
// every pixel zero, with rows padded to 4 bytes. The two byte arguments are kept as given. When
// the buffer cannot be had (or its size is absurd) the bitmap has no pixels. Its objects live in
// QB_PtrAlloc memory, so one made with new, or constructed in memory from QB_PtrAlloc, goes
// with delete.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <cstddef>
#include <cstdint>

// size bytes, all zero when flags is 1, else not cleared; null on failure.
BREVIK_EXPORT void* QB_PtrAlloc(std::size_t size, int flags);
// Frees what QB_PtrAlloc gave; null is allowed.
BREVIK_EXPORT void QB_PtrFree(void* pointer);

class BREVIK_EXPORT CQB_Offscreen {
public:
    CQB_Offscreen(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel, std::uint8_t firstByte,
                  std::uint8_t secondByte);
    CQB_Offscreen(const CQB_Offscreen&) = delete;
    CQB_Offscreen& operator=(const CQB_Offscreen&) = delete;
    ~CQB_Offscreen();

    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* pointer) noexcept;

    bool HasPixels() const { return fPixels != nullptr; }
    std::uint8_t* GetPixels() const { return fPixels; }
    std::uint32_t GetWidth() const { return fWidth; }
    std::uint32_t GetHeight() const { return fHeight; }
    std::uint32_t GetBitsPerPixel() const { return fBitsPerPixel; }
    std::size_t GetRowBytes() const { return fRowBytes; }
    std::uint8_t GetFirstByte() const { return fFirstByte; }
    std::uint8_t GetSecondByte() const { return fSecondByte; }

private:
    std::uint8_t* fPixels = nullptr;
    std::uint32_t fWidth;
    std::uint32_t fHeight;
    std::uint32_t fBitsPerPixel;
    std::size_t fRowBytes = 0;
    std::uint8_t fFirstByte;
    std::uint8_t fSecondByte;
};

// Tiny test images for the pixel operation tests: padded rows with guard bytes, top-down or
// bottom-up, and pixels set and read as (b, g, r, a).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace test {

struct Pixel {
    uint8_t b = 0, g = 0, r = 0, a = 0;

    bool operator==(const Pixel& other) const
    {
        return b == other.b && g == other.g && r == other.r && a == other.a;
    }
    bool operator!=(const Pixel& other) const { return !(*this == other); }
};

inline Pixel Bgra(int b, int g, int r, int a)
{
    Pixel pixel;
    pixel.b = static_cast<uint8_t>(b);
    pixel.g = static_cast<uint8_t>(g);
    pixel.r = static_cast<uint8_t>(r);
    pixel.a = static_cast<uint8_t>(a);
    return pixel;
}

// Whether every channel of the two pixels differs by at most tolerance.
inline bool Near(const Pixel& first, const Pixel& second, int tolerance)
{
    return std::abs(first.b - second.b) <= tolerance && std::abs(first.g - second.g) <= tolerance &&
           std::abs(first.r - second.r) <= tolerance && std::abs(first.a - second.a) <= tolerance;
}

inline void PrintTo(const Pixel& pixel, std::ostream* out)
{
    *out << "(b " << int(pixel.b) << ", g " << int(pixel.g) << ", r " << int(pixel.r) << ", a " << int(pixel.a)
         << ")";
}

// Rows carry 8 guard bytes past their last pixel, which no operation may touch.
class TestImage {
public:
    static constexpr uint8_t kGuard = 0xA5;
    static constexpr int32_t kGuardBytes = 8;

    TestImage(int32_t width, int32_t height, int32_t depth = 32, bool bottomUp = false)
    {
        const int32_t pixelSize = BytesPerPixelForDepth(depth);
        const int32_t step = width * pixelSize + kGuardBytes;
        fMemory.assign(static_cast<size_t>(step) * height + 4, kGuard);
        // Start on a 4-byte boundary whatever the vector's alignment.
        uint8_t* base = fMemory.data() + ((4 - reinterpret_cast<uintptr_t>(fMemory.data()) % 4) % 4);
        fBuffer.width = width;
        fBuffer.height = height;
        fBuffer.depth = depth;
        fBuffer.bytesPerPixel = pixelSize;
        fBuffer.rowBytes = bottomUp ? -step : step;
        fBuffer.pixels = bottomUp ? base + static_cast<size_t>(step) * (height - 1) : base;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width * pixelSize; ++x)
                fBuffer.Row(y)[x] = 0;
        }
    }

    // Moving keeps the pixel memory where it is, so the descriptor stays valid; copying would not.
    TestImage(TestImage&&) = default;
    TestImage& operator=(TestImage&&) = default;
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    const QV_PixelBuffer& Buffer() const { return fBuffer; }
    int32_t Width() const { return fBuffer.width; }
    int32_t Height() const { return fBuffer.height; }

    void Set(int32_t x, int32_t y, const Pixel& pixel)
    {
        uint8_t* at = fBuffer.PixelAt(x, y);
        at[0] = pixel.b, at[1] = pixel.g, at[2] = pixel.r, at[3] = pixel.a;
    }
    Pixel Get(int32_t x, int32_t y) const
    {
        const uint8_t* at = fBuffer.PixelAt(x, y);
        return Bgra(at[0], at[1], at[2], at[3]);
    }
    void Fill(const Pixel& pixel)
    {
        for (int32_t y = 0; y < Height(); ++y) {
            for (int32_t x = 0; x < Width(); ++x)
                Set(x, y, pixel);
        }
    }

    // 8-, 15- and 16-bit pixels as stored values.
    void SetValue(int32_t x, int32_t y, uint32_t value)
    {
        uint8_t* at = fBuffer.PixelAt(x, y);
        for (int32_t i = 0; i < fBuffer.bytesPerPixel; ++i)
            at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint32_t Value(int32_t x, int32_t y) const
    {
        const uint8_t* at = fBuffer.PixelAt(x, y);
        uint32_t value = 0;
        for (int32_t i = 0; i < fBuffer.bytesPerPixel; ++i)
            value |= static_cast<uint32_t>(at[i]) << (8 * i);
        return value;
    }

    bool GuardsIntact() const
    {
        const int32_t rowLength = fBuffer.width * fBuffer.bytesPerPixel;
        for (int32_t y = 0; y < fBuffer.height; ++y) {
            for (int32_t i = 0; i < kGuardBytes; ++i) {
                if (fBuffer.Row(y)[rowLength + i] != kGuard)
                    return false;
            }
        }
        return true;
    }

    bool SamePixels(const TestImage& other) const
    {
        if (Width() != other.Width() || Height() != other.Height())
            return false;
        for (int32_t y = 0; y < Height(); ++y) {
            for (int32_t x = 0; x < Width(); ++x) {
                if (Get(x, y) != other.Get(x, y))
                    return false;
            }
        }
        return true;
    }

private:
    std::vector<uint8_t> fMemory;
    QV_PixelBuffer fBuffer;
};

// A fixture that makes sure the alpha tables exist, as the framework start-up would.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }
};

// T[a][b] of the alpha tables, for expected values.
inline int Mul(int a, int b)
{
    return AlphaMulTable[a][b];
}

} // namespace test

// Helpers for graphics tests: colours and small images whose pixels a test reads and writes.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace test {

inline rgb_color ColorOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    rgb_color color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

// An image of the given depth filled with one colour (transparent black unless told).
class FilledImage {
public:
    FilledImage(int32_t width, int32_t height, int32_t depth, rgb_color fill = ColorOf(0, 0, 0, 0))
    {
        fImage.Allocate(width, height, depth);
        fImage.GetPixelBuffer(buffer);
        FillImage(buffer, fill);
    }

    // The stored pixel at (x, y) as a little-endian number of the image's pixel size.
    uint32_t Raw(int32_t x, int32_t y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, buffer.PixelAt(x, y), static_cast<size_t>(buffer.bytesPerPixel));
        return value;
    }
    void SetRaw(int32_t x, int32_t y, uint32_t value)
    {
        std::memcpy(buffer.PixelAt(x, y), &value, static_cast<size_t>(buffer.bytesPerPixel));
    }
    void FillRaw(uint32_t value)
    {
        for (int32_t y = 0; y < buffer.height; ++y) {
            for (int32_t x = 0; x < buffer.width; ++x)
                SetRaw(x, y, value);
        }
    }
    uint32_t Pixel32(int32_t x, int32_t y) const { return Raw(x, y); }
    uint16_t Word(int32_t x, int32_t y) const { return static_cast<uint16_t>(Raw(x, y)); }
    uint8_t Byte(int32_t x, int32_t y) const { return *buffer.PixelAt(x, y); }
    void SetPixel32(int32_t x, int32_t y, uint32_t value) { SetRaw(x, y, value); }

    int CountPixels(uint32_t value) const
    {
        int count = 0;
        for (int32_t y = 0; y < buffer.height; ++y) {
            for (int32_t x = 0; x < buffer.width; ++x)
                count += Raw(x, y) == value;
        }
        return count;
    }
    int CountOthers(uint32_t background = 0) const
    {
        return buffer.width * buffer.height - CountPixels(background);
    }
    bool SamePixels(const FilledImage& other) const
    {
        for (int32_t y = 0; y < buffer.height; ++y) {
            for (int32_t x = 0; x < buffer.width; ++x) {
                if (Raw(x, y) != other.Raw(x, y))
                    return false;
            }
        }
        return true;
    }

    QV_PixelBuffer buffer;

private:
    QV_BaseImage fImage;
};

// FNV-1a over every byte of the 32-bit pixels, continuing from hash: a frame's fingerprint.
constexpr uint64_t kDigestStart = 14695981039346656037ull;
inline uint64_t PixelDigest(const QV_PixelBuffer& buffer, uint64_t hash = kDigestStart)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        const uint8_t* row = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width * 4; ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

} // namespace test

// Tests for FillImage and FillImageRect at every depth.
#include "framework/graphics/images/pixelfill.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "tests/support/test_images.h"

using test::ColorOf;

namespace {

// The bytes of pixel (x, y).
std::vector<uint8_t> PixelBytes(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    // PixelAt finds the pixel whichever way the rows run in memory, and bytesPerPixel sets the
    // length, so comparing the result with a case's bytes also checks the pixel size of that
    // depth.
    const uint8_t* pixel = buffer.PixelAt(x, y);
    return std::vector<uint8_t>(pixel, pixel + buffer.bytesPerPixel);
}

}  // namespace

TEST(FillImage, StoresTheColourInEachDepthsOwnForm)
{
    struct Case {
        int depth;
        rgb_color color;
        std::vector<uint8_t> bytes;
    };
    // Bytes are listed in memory order: blue, green, red, alpha at 32 bits, and low byte first for
    // the packed words. At 16 bits 0x87 >> 3 = 16, 0x43 >> 2 = 16 and 0x21 >> 3 = 4 give the word
    // 0x8204, stored as 04 82. The 8-bit cases expect a palette index.
    const Case cases[] = {
        { 32, ColorOf(200, 100, 50, 128), { 50, 100, 200, 128 } },
        { 24, ColorOf(200, 100, 50, 128), { 50, 100, 200 } },
        { 16, ColorOf(255, 255, 255, 0), { 0xFF, 0xFF } },
        { 15, ColorOf(255, 255, 255, 7), { 0xFF, 0x7F } },
        { 16, ColorOf(0x87, 0x43, 0x21, 255), { 0x04, 0x82 } },  // 10000 010000 00100
        { 15, ColorOf(0x87, 0x43, 0x21, 255), { 0x04, 0x41 } },  // 0 10000 01000 00100
        { 8, ColorOf(255, 0, 0, 255), { 42 } },
        { 8, ColorOf(255, 255, 255, 0), { 63 } },
    };
    for (const Case& c : cases) {
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(3, 2, c.depth), 0);
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        FillImage(buffer, c.color);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(PixelBytes(buffer, x, y), c.bytes) << "depth " << c.depth << " pixel " << x << "," << y;
    }
}

TEST(FillImage, LeavesTheRowPaddingAlone)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(3, 3, 24), 0);  // 9 bytes of pixels, 3 of padding per row
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    // 36 is three rows of 12 bytes, so the padding starts with a known value that a fill running
    // past byte 8 of a row would change.
    std::memset(buffer.pixels, 0xEE, 36);
    FillImage(buffer, ColorOf(1, 2, 3, 4));
    for (int32_t y = 0; y < 3; ++y) {
        // Byte 8 is the red of the third pixel, which shows that the fill reached the end of the
        // row.
        EXPECT_EQ(buffer.Row(y)[8], 1);
        for (int32_t pad = 9; pad < 12; ++pad)
            EXPECT_EQ(buffer.Row(y)[pad], 0xEE);
    }
}

TEST(FillImage, LeavesEmptyAndUnknownBuffersAlone)
{
    QV_PixelBuffer empty;
    empty.depth = 32;
    empty.width = 4;
    empty.height = 4;
    FillImage(empty, ColorOf(1, 2, 3, 4));  // no pixels: nothing to touch

    uint8_t memory[16] = {};
    QV_PixelBuffer odd;
    odd.pixels = memory;
    odd.width = 2;
    odd.height = 2;
    // Here the memory and sizes are real, so only the unknown depth can stop the fill.
    odd.depth = 12;
    odd.bytesPerPixel = 2;
    odd.rowBytes = 8;
    FillImage(odd, ColorOf(1, 2, 3, 4));
    for (uint8_t byte : memory)
        EXPECT_EQ(byte, 0);
}

TEST(FillImageRect, FillsOnlyTheClippedRectangleOfABottomUpImage)
{
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(4, 4, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    FillImage(buffer, ColorOf(0, 0, 0, 0));
    // Sorted, the corners span columns 2 to 5 and rows -7 to 3. Both ends count, so clipping to
    // the 4 by 4 image leaves columns 2 and 3 in rows 0 to 3.
    FillImageRect(buffer, ColorOf(9, 9, 9, 9), 5, 3, 2, -7);  // reversed, partly outside
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t expected = (x >= 2 && y <= 3) ? 9 : 0;
            EXPECT_EQ(buffer.PixelAt(x, y)[0], expected) << x << "," << y;
        }

    FillImageRect(buffer, ColorOf(7, 7, 7, 7), 10, 10, 20, 20);  // misses
    EXPECT_EQ(buffer.PixelAt(3, 3)[0], 9);
}

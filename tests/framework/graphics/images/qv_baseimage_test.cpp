// Tests for QV_BaseImage: allocation, row padding, the keep rule and sub-rectangle descriptors.
#include "framework/graphics/images/qv_baseimage.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"

TEST(QV_BaseImage, StartsEmptyAndAnswersMinusOneForItsSize)
{
    QV_BaseImage image;
    EXPECT_EQ(image.Width(), -1);
    EXPECT_EQ(image.Height(), -1);
    EXPECT_EQ(image.RowBytes(), -1);
    QV_PixelBuffer buffer;
    // An image without pixels is reported by the return value as well as by a null pointer.
    EXPECT_EQ(image.GetPixelBuffer(buffer), -4);
    EXPECT_EQ(buffer.pixels, nullptr);
}

TEST(QV_BaseImage, PadsRowsToAMultipleOfFourBytesAtEveryDepth)
{
    struct Case {
        int width, depth, bytesPerPixel, rowBytes;
    };
    // The row length is width times bytes per pixel, rounded up to a multiple of 4: 3 pixels at
    // depth 24 take 9 bytes and get 12. Rows that already fit, such as 4 pixels at depth 8, gain
    // nothing. Depth 15 takes two bytes like depth 16.
    const Case cases[] = {
        { 5, 8, 1, 8 },  { 4, 8, 1, 4 },   { 3, 15, 2, 8 }, { 3, 16, 2, 8 },
        { 3, 24, 3, 12 }, { 1, 24, 3, 4 }, { 3, 32, 4, 12 },
    };
    for (const Case& c : cases) {
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(c.width, 2, c.depth), 0);
        QV_PixelBuffer buffer;
        ASSERT_EQ(image.GetPixelBuffer(buffer), 0);
        EXPECT_EQ(buffer.width, c.width);
        EXPECT_EQ(buffer.height, 2);
        EXPECT_EQ(buffer.depth, c.depth);
        EXPECT_EQ(buffer.bytesPerPixel, c.bytesPerPixel) << "depth " << c.depth;
        EXPECT_EQ(buffer.rowBytes, c.rowBytes) << c.width << " pixels at depth " << c.depth;
        EXPECT_EQ(image.RowBytes(), c.rowBytes);
        // The whole padded block is ours to write: the sanitizer catches a short allocation.
        std::memset(buffer.pixels, 0xAB, static_cast<size_t>(buffer.rowBytes) * 2);
    }
}

TEST(QV_BaseImage, AllocatingTheSameShapeAgainKeepsEveryPixel)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(10, 10, 32), 0);
    QV_PixelBuffer before;
    image.GetPixelBuffer(before);
    // 40 is the row length in bytes, 10 pixels of 4. The step of 7 per row makes neighbouring rows
    // differ, so shifted rows would be noticed.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 40; ++x)
            before.Row(y)[x] = static_cast<uint8_t>(x + y * 7);

    ASSERT_EQ(image.Allocate(10, 10, 32), 0);
    QV_PixelBuffer after;
    image.GetPixelBuffer(after);
    // The same address shows that the block itself was kept, not freed and filled again.
    EXPECT_EQ(after.pixels, before.pixels);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(after.Row(y)[x], static_cast<uint8_t>(x + y * 7));
}

TEST(QV_BaseImage, AnotherShapeReplacesThePixels)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(10, 10, 32), 0);
    // First only the depth changes and then only the width; either is enough for a new layout. 10
    // bytes are padded to 12, and 3 to 4.
    ASSERT_EQ(image.Allocate(10, 10, 8), 0);
    EXPECT_EQ(image.RowBytes(), 12);
    ASSERT_EQ(image.Allocate(3, 10, 8), 0);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.RowBytes(), 4);
}

TEST(QV_BaseImage, ABadRequestFreesTheOldPixelsAndLeavesTheImageEmpty)
{
    struct Case {
        int width, height, depth;
    };
    // Covers zero and negative sizes and depths that are not supported. Each case starts from a
    // valid 10 x 10 image, so the -1 sizes afterwards show that the old picture does not outlive a
    // refused request.
    const Case cases[] = { { 0, 5, 32 }, { 5, 0, 32 }, { -3, 5, 32 }, { 4, 4, 12 }, { 4, 4, 0 }, { 4, 4, 64 } };
    for (const Case& c : cases) {
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(10, 10, 32), 0);
        EXPECT_EQ(image.Allocate(c.width, c.height, c.depth), -3);
        EXPECT_EQ(image.Width(), -1);
        EXPECT_EQ(image.Height(), -1);
        QV_PixelBuffer buffer;
        EXPECT_EQ(image.GetPixelBuffer(buffer), -4);
    }
}

TEST(QV_BaseImage, ASizePastTheAddressableRangeIsOutOfMemoryNotAnOverflow)
{
    QV_BaseImage image;
    const int huge = std::numeric_limits<int>::max();
    // The sizes are positive and the depth is valid, so the answer is -1 and not the -3 of a bad
    // request. In 32-bit arithmetic one row of 4 * (2^31 - 1) bytes would wrap to -4.
    EXPECT_EQ(image.Allocate(huge, huge, 32), -1);
    EXPECT_EQ(image.Width(), -1);
}

TEST(QV_BaseImage, FreeEmptiesTheImageAndMayBeRepeated)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 4, 24), 0);
    image.Free();
    // The second call meets an image that is already empty and must leave it usable for the next
    // Allocate.
    image.Free();
    EXPECT_EQ(image.Width(), -1);
    EXPECT_EQ(image.Allocate(4, 4, 24), 0);
    EXPECT_EQ(image.Width(), 4);
}

TEST(QV_BaseImage, GetPixelBufferRectClipsAndNormalisesTheRectangle)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(10, 10, 32), 0);
    QV_PixelBuffer whole;
    image.GetPixelBuffer(whole);

    QV_PixelBuffer part;
    // The corners are sorted to (-2, -2, 3, 3) and cut to (0, 0, 3, 3). Both ends count, which
    // makes 4 pixels each way.
    ASSERT_EQ(image.GetPixelBufferRect(QV_Rect(3, 3, -2, -2), part), 0);
    EXPECT_EQ(part.pixels, whole.pixels);
    EXPECT_EQ(part.width, 4);
    EXPECT_EQ(part.height, 4);
    // A part keeps the row step of the whole image, since its rows lie inside the same memory.
    EXPECT_EQ(part.rowBytes, whole.rowBytes);

    ASSERT_EQ(image.GetPixelBufferRect(QV_Rect(2, 5, 4, 9), part), 0);
    // The part points straight at pixel (2, 5) without copying, so writes through it change the
    // image.
    EXPECT_EQ(part.pixels, whole.PixelAt(2, 5));
    EXPECT_EQ(part.width, 3);
    EXPECT_EQ(part.height, 5);
    EXPECT_EQ(part.depth, 32);
    EXPECT_EQ(part.bytesPerPixel, 4);

    // A rectangle that misses the image altogether is an error, not an empty part.
    EXPECT_EQ(image.GetPixelBufferRect(QV_Rect(20, 20, 30, 30), part), -3);
}

TEST(QV_BaseImage, GetPixelBufferRectOfAnEmptyImageAnswersMinusFour)
{
    QV_BaseImage image;
    QV_PixelBuffer part;
    // The rectangle itself is fine, so -4 tells an image without pixels apart from the -3 of a
    // rectangle outside it.
    EXPECT_EQ(image.GetPixelBufferRect(QV_Rect(0, 0, 1, 1), part), -4);
}

// Tests for QV_PlatformImage: a bottom-up buffer whose descriptor starts at the top row.
#include "framework/graphics/images/qv_platformimage.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_palette.h"

// Allocates bottom-up images of several depths and checks the descriptor that pixel code receives.
// Its pixel pointer starts at the top row, which is last in memory, and its negative row step
// leads back towards SectionBits(). Filling and reading through that descriptor therefore work
// top-down as usual. The remaining tests follow the image's life: reuse for the same shape,
// refusal of bad shapes, repeated freeing and deletion through the base class.
TEST(QV_PlatformImage, RaisesTheStoredWidthToFourPixelsAndStepsRowsBackwards)
{
    struct Case {
        int depth, rowBytes;
    };
    // Five pixels are stored as eight, so a 24-bit row takes 8 * 3 = 24 bytes.
    const Case cases[] = { { 8, -8 }, { 15, -16 }, { 16, -16 }, { 24, -24 }, { 32, -32 } };
    for (const Case& c : cases) {
        QV_PlatformImage image;
        ASSERT_EQ(image.Allocate(5, 3, c.depth), 0);
        EXPECT_EQ(image.Width(), 5);
        EXPECT_EQ(image.Height(), 3);
        EXPECT_EQ(image.SectionWidth(), 8);
        EXPECT_EQ(image.RowBytes(), c.rowBytes) << "depth " << c.depth;
        QV_PixelBuffer buffer;
        ASSERT_EQ(image.GetPixelBuffer(buffer), 0);
        // The padding pixels stay hidden: the descriptor reports 5, not 8.
        EXPECT_EQ(buffer.width, 5);
        // The top row is the last one in memory.
        EXPECT_EQ(buffer.pixels, image.SectionBits() + 2 * -c.rowBytes);
    }
}

TEST(QV_PlatformImage, PixelCodeWritesTheTopRowLastInMemory)
{
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(2, 3, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    rgb_color black;
    black.a = 255;
    FillImage(buffer, black);
    rgb_color red;
    red.r = 255;
    red.a = 255;
    // Corners are inclusive, so this paints both pixels of row 0 and nothing else.
    FillImageRect(buffer, red, 0, 0, 1, 0);

    // Rows in memory: bottom (row 2), row 1, top (row 0); each is 4 pixels of 4 bytes.
    const uint8_t* bits = image.SectionBits();
    // Offset 2 within a pixel is its red byte.
    EXPECT_EQ(bits[0 * 16 + 2], 0);
    EXPECT_EQ(bits[1 * 16 + 2], 0);
    EXPECT_EQ(bits[2 * 16 + 2], 255);
    EXPECT_EQ(bits[2 * 16 + 3], 255);
    EXPECT_EQ(GetImagePixel(buffer, 1, 0).r, 255);
    EXPECT_EQ(GetImagePixel(buffer, 1, 2).r, 0);
}

TEST(QV_PlatformImage, BuildsTheDefaultPaletteBeforeAnyEightBitPixelIsRead)
{
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(4, 4, 8), 0);
    EXPECT_EQ(DefaultPalette().Count(), 256);
    EXPECT_NE(DefaultPalette().NearestTable(), nullptr);
}

TEST(QV_PlatformImage, KeepsItsPixelsForTheSameShapeAndEmptiesOnABadOne)
{
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(6, 2, 16), 0);
    QV_PixelBuffer before;
    image.GetPixelBuffer(before);
    before.pixels[0] = 0x5A;
    // The same shape has to keep the same memory, contents included.
    ASSERT_EQ(image.Allocate(6, 2, 16), 0);
    QV_PixelBuffer after;
    image.GetPixelBuffer(after);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(after.pixels[0], 0x5A);

    // A refused depth also drops the earlier pixels, leaving the image empty.
    EXPECT_EQ(image.Allocate(6, 2, 12), -3);
    EXPECT_EQ(image.Width(), -1);
    EXPECT_EQ(image.SectionBits(), nullptr);
    EXPECT_EQ(image.SectionWidth(), 0);
}

TEST(QV_PlatformImage, FreeMayBeCalledAnyNumberOfTimes)
{
    QV_PlatformImage image;
    image.Free();
    ASSERT_EQ(image.Allocate(3, 3, 24), 0);
    image.Free();
    image.Free();
    // Here -1 marks an empty image; it is not a row step.
    EXPECT_EQ(image.RowBytes(), -1);
}

TEST(QV_PlatformImage, IsFreedThroughABaseImagePointer)
{
    QV_BaseImage* image = new QV_PlatformImage;
    ASSERT_EQ(image->Allocate(7, 7, 32), 0);
    EXPECT_EQ(image->RowBytes(), -32);
    delete image;  // the leak checker catches a section left behind
}

TEST(QV_PlatformImage, RefusesASectionPastTheAddressableRange)
{
    QV_PlatformImage image;
    // Rounding this width up to a multiple of four gives 2147483648, already past int32_t, so the
    // size has to be worked out in a wider type.
    EXPECT_EQ(image.Allocate(2147483647, 2147483647, 32), -5);
    EXPECT_EQ(image.Width(), -1);
}

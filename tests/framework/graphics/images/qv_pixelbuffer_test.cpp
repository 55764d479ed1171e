// Tests for the pixel descriptor: sub-rectangles and reading one pixel of any depth.
#include "framework/graphics/images/qv_pixelbuffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/images/qv_platformimage.h"

namespace {

// A small packed buffer over a vector, for descriptors that no image class made.
struct Block {
    // A zero rowBytes reserves four bytes per pixel, enough for any depth used here. It must not
    // be negative, as the cast to size_t would ask for a huge block.
    Block(int32_t width, int32_t height, int32_t depth, int32_t rowBytes)
        : memory(static_cast<size_t>(height) * static_cast<size_t>(rowBytes ? rowBytes : width * 4), 0)
    {
        // The descriptor points into this object's own vector, so a copied Block would still
        // describe the first one's memory.
        buffer.pixels = memory.data();
        buffer.width = width;
        buffer.height = height;
        buffer.depth = depth;
        buffer.bytesPerPixel = BytesPerPixelForDepth(depth);
        // Kept as given, even when zero, so that tests can hand over a descriptor with an
        // incomplete row step.
        buffer.rowBytes = rowBytes;
    }
    std::vector<uint8_t> memory;
    QV_PixelBuffer buffer;
};

}  // namespace

TEST(PixelBufferRect, ClampsOnlyWhenAskedAndNormalisesReversedCorners)
{
    Block block(10, 8, 32, 40);
    struct Case {
        int32_t left, top, right, bottom;
        bool clamp;
        int result;
        int32_t x, y, width, height;
    };
    // Corners are inclusive: 6,5 to 2,1 is reordered to columns 2..6 and rows 1..5, a 5 x 5 part.
    // A part that overlaps the buffer is cut to it even without clamping. One wholly outside gives
    // -3, or with clamping shrinks to the nearest edge pixel, such as (9, 7).
    const Case cases[] = {
        { -5, -5, -1, -1, false, -3, 0, 0, 0, 0 },
        { -5, -5, -1, -1, true, 0, 0, 0, 1, 1 },
        { 6, 5, 2, 1, false, 0, 2, 1, 5, 5 },
        { -3, 2, 30, 3, false, 0, 0, 2, 10, 2 },
        { 30, 30, 40, 40, false, -3, 0, 0, 0, 0 },
        { 30, 30, 40, 40, true, 0, 9, 7, 1, 1 },
        { 9, 7, 9, 7, false, 0, 9, 7, 1, 1 },
    };
    for (const Case& c : cases) {
        QV_PixelBuffer out;
        EXPECT_EQ(PixelBufferRect(c.left, c.top, c.right, c.bottom, c.clamp, block.buffer, out), c.result)
            << c.left << "," << c.top << "," << c.right << "," << c.bottom << " clamp " << c.clamp;
        if (c.result != 0)
            continue;
        // The part shares the buffer's memory and keeps its row step of 40, however narrow it is.
        EXPECT_EQ(out.pixels, block.buffer.PixelAt(c.x, c.y));
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_EQ(out.rowBytes, 40);
        EXPECT_EQ(out.depth, 32);
        EXPECT_EQ(out.bytesPerPixel, 4);
    }
}

TEST(PixelBufferRect, CompletesAZeroRowStepFromTheWidth)
{
    Block block(6, 4, 16, 0);
    QV_PixelBuffer out;
    ASSERT_EQ(PixelBufferRect(1, 2, 3, 3, false, block.buffer, out), 0);
    // Six pixels of two bytes make a step of 12, so the corner (1, 2) lies 2 * 12 + 2 = 26 bytes
    // in.
    EXPECT_EQ(out.rowBytes, 12);
    EXPECT_EQ(out.pixels, block.memory.data() + 2 * 12 + 1 * 2);
}

TEST(PixelBufferRect, FollowsANegativeRowStep)
{
    QV_PlatformImage image;
    ASSERT_EQ(image.Allocate(4, 4, 32), 0);
    QV_PixelBuffer whole;
    image.GetPixelBuffer(whole);
    QV_PixelBuffer out;
    ASSERT_EQ(PixelBufferRect(1, 2, 2, 3, false, whole, out), 0);
    EXPECT_EQ(out.rowBytes, -16);
    // Rows run backwards in memory, so going down two rows subtracts 32 bytes, while going right
    // one pixel still adds 4.
    EXPECT_EQ(out.pixels, whole.pixels - 2 * 16 + 4);
    // Row 3 of the image is its bottom row, the first one in memory.
    EXPECT_EQ(out.Row(1), image.SectionBits() + 4);
}

TEST(PixelBufferRect, AnEmptyBufferHasNoPartEvenWhenClamped)
{
    // Clamping needs at least one pixel to fall back on, so a buffer of no size gives -3 either
    // way.
    Block block(0, 0, 32, 0);
    QV_PixelBuffer out;
    EXPECT_EQ(PixelBufferRect(-1, -1, 0, 0, false, block.buffer, out), -3);
    EXPECT_EQ(PixelBufferRect(0, 0, 5, 5, true, block.buffer, out), -3);
}

TEST(GetImagePixel, ReadsEveryDepthAsAColour)
{
    struct Case {
        int32_t depth;
        std::vector<uint8_t> bytes;
        uint8_t r, g, b, a;
    };
    // Five- and six-bit channels are only shifted up, so full intensity reads as 31 * 8 = 248 or
    // 63 * 4 = 252, not 255. The 15-bit value 0x83E0 has its top bit set, which must not affect
    // the colour. Depths without alpha read as opaque, and 8-bit values index the default palette.
    const Case cases[] = {
        { 32, { 10, 20, 30, 40 }, 30, 20, 10, 40 },
        { 24, { 10, 20, 30 }, 30, 20, 10, 255 },
        { 16, { 0xFF, 0xFF }, 248, 252, 248, 255 },
        { 16, { 0x1F, 0xF8 }, 248, 0, 248, 255 },
        { 16, { 0xE0, 0x07 }, 0, 252, 0, 255 },
        { 15, { 0xFF, 0x7F }, 248, 248, 248, 255 },
        { 15, { 0x00, 0x7C }, 248, 0, 0, 255 },
        { 15, { 0xE0, 0x83 }, 0, 248, 0, 255 },
        { 8, { 42 }, 255, 0, 0, 255 },
        { 8, { 152 }, 0xE6, 0x86, 0, 255 },
    };
    for (const Case& c : cases) {
        Block block(2, 2, c.depth, 8);
        // Pixel (1, 1) depends on both the row step and the pixel size, which (0, 0) would not
        // test.
        std::memcpy(block.buffer.PixelAt(1, 1), c.bytes.data(), c.bytes.size());
        const rgb_color color = GetImagePixel(block.buffer, 1, 1);
        EXPECT_EQ(color.r, c.r) << "depth " << c.depth;
        EXPECT_EQ(color.g, c.g) << "depth " << c.depth;
        EXPECT_EQ(color.b, c.b) << "depth " << c.depth;
        EXPECT_EQ(color.a, c.a) << "depth " << c.depth;
    }
}

TEST(GetImagePixel, GivesTransparentBlackForAnUnknownDepth)
{
    Block block(2, 2, 12, 8);
    // With every byte set, a result of zero can't come from the memory.
    std::memset(block.memory.data(), 0xFF, block.memory.size());
    const rgb_color color = GetImagePixel(block.buffer, 0, 0);
    EXPECT_EQ(PackColor(color), 0u);
}

TEST(GetImagePixelDeathTest, AReadOutsideTheBufferStopsTheTestBuild)
{
#ifndef VELMO_ASSERTS
    // Skipping leaves the test here, so the reads below never run without the check that stops
    // them.
    GTEST_SKIP() << "invariant checks are off in this build";
#endif
    Block block(2, 2, 32, 8);
    // Column 2 is the first one past a width of 2. The death check runs the read in a child
    // process and looks for the message in its error output.
    EXPECT_DEATH(GetImagePixel(block.buffer, 2, 0), "invariant broken");
    EXPECT_DEATH(GetImagePixel(block.buffer, 0, -1), "invariant broken");
}

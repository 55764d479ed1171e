// Tests for rgb_color and its packed word form.
#include "framework/core/values/rgb_color.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(rgb_color, NewColourIsAllZero)
{
    rgb_color color;
    EXPECT_EQ(PackColor(color), 0u);
}

TEST(rgb_color, PackedWordHasRedLowAndAlphaHigh)
{
    rgb_color color;
    color.r = 0x11;
    color.g = 0x22;
    color.b = 0x33;
    color.a = 0x44;
    EXPECT_EQ(PackColor(color), 0x44332211u);

    // The packed word is the record's own bytes read as a little-endian word.
    uint8_t bytes[4];
    // Copying the bytes checks the memory layout itself, which the shifts in a packing function
    // could not reveal: r has to be the first byte and a the fourth.
    std::memcpy(bytes, &color, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);

    rgb_color back = UnpackColor(0x44332211u);
    EXPECT_EQ(back.r, 0x11);
    EXPECT_EQ(back.g, 0x22);
    EXPECT_EQ(back.b, 0x33);
    EXPECT_EQ(back.a, 0x44);
}

TEST(rgb_color, SwapRedBlueTurnsAPixelValueIntoAPackedColour)
{
    struct Case {
        uint32_t in, out;
    };
    // The second and fourth bytes from the left trade places while the other two stay: in
    // 0x12345678, 34 and 78 swap and give 0x12785634.
    const Case cases[] = {
        {0x00000000u, 0x00000000u},
        {0xFF0000FFu, 0xFFFF0000u},
        {0x80FF0000u, 0x800000FFu},
        {0x12345678u, 0x12785634u},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwapRedBlue(c.in), c.out) << std::hex << c.in;
        // Swapping twice restores the input, so the same function converts in both directions.
        EXPECT_EQ(SwapRedBlue(SwapRedBlue(c.in)), c.in) << std::hex << c.in;
    }
}

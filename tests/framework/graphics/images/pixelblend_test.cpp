// Tests for the alpha tables, their start-up step and blending one colour over one pixel.
#include "framework/graphics/images/pixelblend.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/support/test_images.h"

namespace {

PackedColor Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return PackColor(test::ColorOf(r, g, b, a));
}

class PixelBlend : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }
};

}  // namespace

// Each test runs in a process of its own, so this one sees the tables before anything built them.
TEST(AlphaTables, AreBuiltBeforeMainInAnyProgramThatBlends)
{
    EXPECT_TRUE(AlphaTablesBuilt());
    EXPECT_EQ(AlphaMulTable[255][200], 200);
    EXPECT_EQ(AlphaDivideTable[128][100], 199);
    StartFramework();
    EXPECT_TRUE(AlphaTablesBuilt());
    EXPECT_EQ(AlphaMulTable[255][200], 200);
    StopFramework();
    EXPECT_TRUE(AlphaTablesBuilt());
}

TEST(AlphaTables, AreBuiltOnceWhenSeveralThreadsAskAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> seen(8, -1);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            BuildAlphaTables();
            seen[i] = AlphaMulTable[128][200] + AlphaDivideTable[128][100];
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int value : seen)
        EXPECT_EQ(value, 100 + 199);
}

TEST_F(PixelBlend, TablesHoldTruncatedSinglePrecisionProducts)
{
    struct Case {
        int a, b;
        uint8_t mul, divide;
    };
    const Case cases[] = {
        { 0, 0, 0, 0 },       { 0, 77, 0, 77 },      { 0, 255, 0, 255 },   { 255, 0, 0, 0 },
        { 255, 200, 200, 200 }, { 128, 200, 100, 255 }, { 128, 100, 50, 199 }, { 128, 50, 25, 99 },
        { 10, 200, 7, 255 },  { 1, 1, 0, 255 },      { 51, 255, 51, 255 }, { 254, 254, 253, 255 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlphaMulTable[c.a][c.b], c.mul) << "[" << c.a << "][" << c.b << "]";
        EXPECT_EQ(AlphaDivideTable[c.a][c.b], c.divide) << "[" << c.a << "][" << c.b << "]";
    }
    for (int value = 0; value < 256; ++value) {
        ASSERT_EQ(AlphaMulTable[255][value], value);
        ASSERT_EQ(AlphaMulTable[0][value], 0);
        ASSERT_EQ(AlphaDivideTable[0][value], value);
    }
}

TEST_F(PixelBlend, WeightsOfAColourAndItsInverseNeverSumPast255)
{
    for (int a = 0; a < 256; ++a)
        for (int value = 0; value < 256; ++value)
            ASSERT_LE(AlphaMulTable[a][value] + AlphaMulTable[255 - a][value], 255);
}

TEST_F(PixelBlend, BlendPixel32MixesTheChannelsAndAddsCoverage)
{
    struct Case {
        uint8_t before[4];  // blue, green, red, alpha
        PackedColor color;
        uint8_t after[4];
    };
    const Case cases[] = {
        { { 0, 0, 0, 255 }, Color(200, 100, 50, 128), { 25, 50, 100, 255 } },
        { { 11, 22, 33, 44 }, Color(200, 100, 50, 0), { 11, 22, 33, 44 } },
        { { 11, 22, 33, 44 }, Color(200, 100, 50, 255), { 50, 100, 200, 255 } },
        { { 0, 0, 0, 0 }, Color(200, 100, 50, 77), { 15, 30, 60, 77 } },
        { { 255, 255, 255, 200 }, Color(0, 0, 0, 128), { 127, 127, 127, 255 } },
    };
    for (const Case& c : cases) {
        uint8_t pixel[4] = { c.before[0], c.before[1], c.before[2], c.before[3] };
        BlendPixel32(pixel, c.color);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(pixel[channel], c.after[channel]) << "channel " << channel << " of " << std::hex << c.color;
    }
}

TEST_F(PixelBlend, BlendPixel16And15WidenBlendAndCutBackEachChannel)
{
    rgb_color white;
    white.r = white.g = white.b = white.a = 255;
    uint16_t pixel16 = 0;
    BlendPixel16(&pixel16, Color(255, 255, 255, 255));
    EXPECT_EQ(pixel16, PackPixel16(white));
    uint16_t pixel15 = 0x8000;
    BlendPixel15(&pixel15, Color(255, 255, 255, 255));
    EXPECT_EQ(pixel15, 0x7FFF);

    // Red 248 and blue 248 over black at half weight: T[128][248] = 124, cut to 120 (15 << 3).
    pixel16 = 0;
    BlendPixel16(&pixel16, Color(248, 0, 248, 128));
    EXPECT_EQ(pixel16, (15 << 11) | 15);
    pixel15 = 0;
    BlendPixel15(&pixel15, Color(0, 248, 0, 128));
    EXPECT_EQ(pixel15, 15 << 5);

    // Blending with weight 0 keeps the stored channels; the 15-bit result drops bit 15.
    pixel16 = 0xA5A5;
    BlendPixel16(&pixel16, Color(1, 2, 3, 0));
    EXPECT_EQ(pixel16, 0xA5A5);
    pixel15 = 0xA5A5;
    BlendPixel15(&pixel15, Color(1, 2, 3, 0));
    EXPECT_EQ(pixel15, 0x25A5);
}

TEST_F(PixelBlend, BlendPixel8GoesThroughTheDefaultPaletteAndBack)
{
    // Index 0 is black; full red over it is the palette's red entry 42.
    uint8_t pixel = 0;
    BlendPixel8(&pixel, Color(255, 0, 0, 255));
    EXPECT_EQ(pixel, 42);
    // White (63) with black at half weight: (127, 127, 127) lands in grey 16's neighbourhood.
    pixel = 63;
    BlendPixel8(&pixel, Color(0, 0, 0, 128));
    EXPECT_EQ(pixel, DefaultPaletteIndex(UnpackColor(Color(127, 127, 127, 255))));
    // Weight 0 keeps the colour, though not necessarily the index: 255 is another white.
    pixel = 255;
    BlendPixel8(&pixel, Color(10, 10, 10, 0));
    EXPECT_EQ(pixel, 63);
}

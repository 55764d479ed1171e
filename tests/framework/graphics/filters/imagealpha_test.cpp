// Tests for moving alpha between images: copying it, taking it from red and multiplying it by
// 8-bit masks.
#include "framework/graphics/filters/imagealpha.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagetestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::TestImage;

class ImageAlpha : public test::ImageTest {};

} // namespace

TEST_F(ImageAlpha, CopyImageAlphaCopiesOverTheCommonSizeOnly)
{
    TestImage source(3, 2);
    source.Fill(Bgra(1, 1, 1, 77));
    TestImage dest(2, 3);
    dest.Fill(Bgra(5, 6, 7, 200));
    CopyImageAlpha(source.Buffer(), dest.Buffer());
    EXPECT_EQ(dest.Get(1, 1), Bgra(5, 6, 7, 77));
    EXPECT_EQ(dest.Get(1, 2), Bgra(5, 6, 7, 200));
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageAlpha, MultiplyImageAlphaByMaskScalesAlphaUnderThePlacedMask)
{
    TestImage mask(2, 2, 8);
    mask.SetValue(0, 0, 255), mask.SetValue(1, 0, 128), mask.SetValue(0, 1, 0), mask.SetValue(1, 1, 77);
    TestImage dest(3, 3);
    dest.Fill(Bgra(5, 6, 7, 200));
    MultiplyImageAlphaByMask(mask.Buffer(), dest.Buffer(), 1, 1);
    EXPECT_EQ(dest.Get(0, 0).a, 200);
    EXPECT_EQ(dest.Get(1, 1), Bgra(5, 6, 7, 200));
    EXPECT_EQ(dest.Get(2, 1).a, Mul(128, 200));
    EXPECT_EQ(dest.Get(1, 2).a, 0);
    EXPECT_EQ(dest.Get(2, 2).a, Mul(77, 200));
}

TEST_F(ImageAlpha, MultiplyImageAlphaByMaskNeedsAByteMaskOverA32BitImage)
{
    TestImage wideMask(1, 1);
    TestImage dest(1, 1);
    dest.Fill(Bgra(0, 0, 0, 200));
    MultiplyImageAlphaByMask(wideMask.Buffer(), dest.Buffer(), 0, 0);
    EXPECT_EQ(dest.Get(0, 0).a, 200);

    TestImage mask(1, 1, 8);
    TestImage narrow(1, 1, 16);
    narrow.SetValue(0, 0, 0xFFFF);
    MultiplyImageAlphaByMask(mask.Buffer(), narrow.Buffer(), 0, 0);
    EXPECT_EQ(narrow.Value(0, 0), 0xFFFFu);
}

TEST_F(ImageAlpha, TileAlphaMaskRepeatsTheMaskFromTheOffsetMovedBack)
{
    TestImage mask(2, 1, 8);
    mask.SetValue(0, 0, 0);
    mask.SetValue(1, 0, 255);
    TestImage dest(5, 3);
    dest.Fill(Bgra(0, 0, 0, 255));
    // x 3 starts at -1: mask column 1 on even columns.
    TileAlphaMask(mask.Buffer(), dest.Buffer(), 3, 7);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(dest.Get(x, y).a, x % 2 == 0 ? 255 : 0) << x << ", " << y;
    }
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageAlpha, RampImageAlphaSetsEachAlphaFromTheSourcesThroughTheTableOverTheCommonSize)
{
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i < 100 ? 0 : 255;
    const AlphaRamp ramp = { table, 100, 255.0f };
    TestImage source(3, 2, 32, true);
    source.Fill(Bgra(1, 2, 3, 99));
    source.Set(1, 0, Bgra(1, 2, 3, 100));
    TestImage dest(2, 3);
    dest.Fill(Bgra(5, 6, 7, 40));
    RampImageAlpha(source.Buffer(), dest.Buffer(), ramp);
    EXPECT_EQ(dest.Get(0, 0), Bgra(5, 6, 7, 0));
    EXPECT_EQ(dest.Get(1, 0), Bgra(5, 6, 7, 255));
    EXPECT_EQ(dest.Get(1, 1), Bgra(5, 6, 7, 0));
    EXPECT_EQ(dest.Get(1, 2), Bgra(5, 6, 7, 40)) << "below the source's rows";
    EXPECT_TRUE(dest.GuardsIntact());

    TestImage narrow(2, 2, 8);
    RampImageAlpha(narrow.Buffer(), dest.Buffer(), ramp);
    EXPECT_EQ(dest.Get(1, 0), Bgra(5, 6, 7, 255)) << "an 8-bit source is refused";
}

TEST_F(ImageAlpha, CoverageFromRedGivesEveryPixelOfTheWindowItsRedAsAlphaAndTheColourAndLeavesTheRestAlone)
{
    // Odd widths, so that runs of four pixels and the pixels after them are both met, in a
    // window whose rows lie apart by more than its width.
    for (int32_t width : {1, 4, 7, 13}) {
        TestImage image(width + 3, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width + 3; ++x)
                image.Set(x, y, Bgra(x * 7, y * 30, (x * 19 + y * 41) % 256, 99));
        QV_PixelBuffer window;
        ASSERT_EQ(0, PixelBufferRect(1, 1, width, 2, false, image.Buffer(), window));
        CoverageFromRed(window, rgb_color{10, 20, 30, 77});
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < width + 3; ++x) {
                const int red = (x * 19 + y * 41) % 256;
                const bool inside = y >= 1 && x >= 1 && x <= width;
                EXPECT_EQ(image.Get(x, y), inside ? Bgra(30, 20, 10, red) : Bgra(x * 7, y * 30, red, 99))
                    << "width " << width << " at " << x << ", " << y;
            }
        }
    }
}

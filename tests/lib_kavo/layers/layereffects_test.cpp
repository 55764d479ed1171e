// The image steps of layer effects on small images: how far each reaches, what it paints, and
// how a shadow goes behind a layer.
#include "lib_kavo/layers/layereffects.h"

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Runs the outline, shadow, shading and silhouette steps on a 120 x 120 image holding one opaque
// red square, then checks single pixels and the rectangle that the step hands back. The fixture
// repaints both buffers before each test and keeps the square's bounds in fRect, with both corners
// inclusive. The last two tests build shadow images of their own and place them behind existing
// pixels at a given offset.
const rgb_color kClear = {0, 0, 0, 0};

class LayerEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shadow test reads AlphaMulTable and AlphaDivideTable for its expected values, so
        // they must be filled first.
        BuildAlphaTables();
        ASSERT_EQ(0, fImage.Allocate(120, 120, 32));
        ASSERT_EQ(0, fScratch.Allocate(120, 120, 32));
        fBuffer = BufferOf(fImage);
        fScratchBuffer = BufferOf(fScratch);
        FillImage(fBuffer, kClear);
        // The scratch starts with 9 in each channel instead of clear, so a step that counted on an
        // empty scratch would leave stray colour.
        FillImage(fScratchBuffer, rgb_color{9, 9, 9, 9});
        // A red square over 55..64.
        FillImageRect(fBuffer, rgb_color{255, 0, 0, 255}, 55, 55, 64, 64);
        fRect = QV_Rect(55, 55, 64, 64);
    }
    rgb_color At(int32_t x, int32_t y) const
    {
        const uint8_t* pixel = fBuffer.PixelAt(x, y);
        // Pixels lie in memory as blue, green, red, alpha, hence the swapped indices.
        return rgb_color{pixel[2], pixel[1], pixel[0], pixel[3]};
    }

    QV_BaseImage fImage;
    QV_BaseImage fScratch;
    QV_PixelBuffer fBuffer;
    QV_PixelBuffer fScratchBuffer;
    QV_Rect fRect;
};

TEST_F(LayerEffects, AnOutlineIsAtMostThirtyPixelsWideButTheRectangleGrowsByTheWholeWidth)
{
    // The rectangle grows by 50 + 1: 55 - 51 = 4 and 64 + 51 = 115. The paint stops after 30
    // pixels, at 64 + 30 = 94 and 55 - 30 = 25.
    ApplyOutline(fBuffer, fScratchBuffer, fRect, 50.0f, rgb_color{0, 0, 255, 255});
    EXPECT_EQ(QV_Rect(4, 4, 115, 115), fRect);
    EXPECT_EQ(255, At(94, 60).a);
    EXPECT_EQ(255, At(94, 60).b);
    EXPECT_EQ(0, At(95, 60).a);
    EXPECT_EQ(255, At(25, 25).a) << "the dilation is square";
    EXPECT_EQ(0, At(24, 60).a);
    EXPECT_EQ(255, At(60, 60).r) << "the layer lies over its outline";
}

TEST_F(LayerEffects, AThinOutlineGrowsNothingAndAddsNoWidth)
{
    // A width of 0.4 rounds to 0, and then even the extra pixel of growth is left out.
    ApplyOutline(fBuffer, fScratchBuffer, fRect, 0.4f, rgb_color{0, 0, 255, 255});
    EXPECT_EQ(QV_Rect(55, 55, 64, 64), fRect);
    EXPECT_EQ(0, At(65, 60).a);
    EXPECT_EQ(255, At(64, 60).r);
}

TEST_F(LayerEffects, ShadowAndShadingGrowTheRectangleByOffsetSpreadAndBlur)
{
    LayerShade shade;
    shade.dx = -4;
    shade.dy = 2;
    shade.spread = 1.6f;
    shade.blur = 2.2f;
    shade.color = rgb_color{0, 0, 0, 255};
    QV_Rect shadowRect = fRect;
    ApplyShadow(fBuffer, fScratchBuffer, shadowRect, shade);
    // round(4 + 1.6 + 2.2) + 1 = 9
    EXPECT_EQ(QV_Rect(46, 46, 73, 73), shadowRect);

    QV_Rect shadingRect = fRect;
    // The spread counts by its size. With its sign kept the reach would be round(4 - 1.6 + 2.2) +
    // 1 = 6 instead of 9.
    shade.spread = -1.6f;
    ApplyShading(fBuffer, fScratchBuffer, shadingRect, shade);
    EXPECT_EQ(QV_Rect(46, 46, 73, 73), shadingRect) << "a negative contraction reaches as far";
}

TEST_F(LayerEffects, TheRectangleIsCutToTheImage)
{
    QV_Rect rect(2, 3, 117, 118);
    // 2 - 10 and 3 - 10 are cut to 0, 127 and 128 to 119, the last pixel.
    GrowEffectRect(rect, 10, fBuffer);
    EXPECT_EQ(QV_Rect(0, 0, 119, 119), rect);
}

TEST_F(LayerEffects, ASilhouetteTakesTheColourAtItsFinalAlpha)
{
    QV_PixelBuffer window;
    // The window shares the image's pixels, so At sees the paint at whole-image coordinates.
    ASSERT_EQ(0, PixelBufferRect(55, 55, 64, 64, false, fBuffer, window));
    PaintSilhouette(window, rgb_color{200, 100, 50, 128});
    // 255 * 128 / 255 = 128, and the colour premultiplied by 128.
    EXPECT_EQ(128, At(60, 60).a);
    EXPECT_EQ(100, At(60, 60).r);
    EXPECT_EQ(50, At(60, 60).g);
    EXPECT_EQ(25, At(60, 60).b);
}

TEST_F(LayerEffects, AShadowGoesBehindByTheAlphaTables)
{
    QV_BaseImage shadowImage, layerImage;
    ASSERT_EQ(0, shadowImage.Allocate(4, 1, 32));
    ASSERT_EQ(0, layerImage.Allocate(4, 1, 32));
    const QV_PixelBuffer shadow = BufferOf(shadowImage), layer = BufferOf(layerImage);
    // Shadow pixels are already premultiplied: blue 200 at alpha 200 arrives unchanged under a
    // clear layer pixel.
    FillImage(shadow, rgb_color{0, 0, 200, 200});
    FillImageRect(shadow, kClear, 3, 0, 3, 0);
    // Clear, solid, half covered, and clear over no shadow.
    FillImageRect(layer, kClear, 0, 0, 0, 0);
    FillImageRect(layer, rgb_color{10, 20, 30, 255}, 1, 0, 1, 0);
    FillImageRect(layer, rgb_color{60, 60, 60, 128}, 2, 0, 2, 0);
    FillImageRect(layer, rgb_color{7, 7, 7, 0}, 3, 0, 3, 0);
    PlaceShadowBehind(shadow, layer, 0, 0);

    auto at = [&](int32_t x) {
        const uint8_t* p = layer.PixelAt(x, 0);
        return rgb_color{p[2], p[1], p[0], p[3]};
    };
    EXPECT_EQ(200, at(0).b);
    EXPECT_EQ(200, at(0).a);
    EXPECT_EQ(30, at(1).b);
    EXPECT_EQ(255, at(1).a);
    // The half covered pixel goes through both tables, whose rounding may shift 60, so the
    // expected value is looked up too. The shadow adds its share of 255 - 128 = 127.
    const uint8_t kept = AlphaDivideTable[128][AlphaMulTable[128][60]];
    EXPECT_EQ(kept, at(2).r);
    EXPECT_EQ(kept + AlphaMulTable[127][200], at(2).b);
    EXPECT_EQ(128 + AlphaMulTable[127][200], at(2).a);
    EXPECT_EQ(7, at(3).r) << "no shadow there, nothing changes";
    EXPECT_EQ(0, at(3).a);
}

TEST_F(LayerEffects, AShadowPlacedPartlyOutsideIsCut)
{
    QV_BaseImage shadowImage;
    ASSERT_EQ(0, shadowImage.Allocate(20, 20, 32));
    FillImage(BufferOf(shadowImage), rgb_color{0, 0, 0, 255});
    // The shadow would cover x 110..129 and y -10..9; only 110..119 by 0..9 lies on the image.
    PlaceShadowBehind(BufferOf(shadowImage), fBuffer, 110, -10);
    EXPECT_EQ(255, At(119, 9).a);
    EXPECT_EQ(0, At(109, 9).a);
    EXPECT_EQ(0, At(119, 10).a);
}

} // namespace

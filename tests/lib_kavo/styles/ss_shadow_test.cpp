// The drop shadow and the soft edge: queries and rendering on small 32-bit targets.
#include "lib_kavo/styles/ss_shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/ss_soft.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

// Style lengths are fractions of the frame height, so n / kFrame stands for n pixels at scale 1.
// The shadow's default offset, 0.0082304524, comes to 4 pixels this way and its default blur to 1.
constexpr float kFrame = 486.0f;
constexpr uint32_t kGrey = 0xFF808080u;

// A target of the given size holding an opaque grey square over pixels 10 to 25, drawn through
// an XGraphics for a document whose frame is 486 pixels high. Scratch starts as junk so a test
// sees any pixel the effect reads without writing first.
class EffectRenderTest : public ::testing::Test {
protected:
    void SetUp() override { Make(48, 48); }

    // Tests call this again between cases, because Render draws into the target and an earlier
    // shadow would otherwise still be there to be measured. Each call must end by binding the new
    // target, since replacing the old image frees the buffer that graphics was given before.
    void Make(int32_t width, int32_t height)
    {
        BuildAlphaTables();
        // The document takes the target's width but keeps its height of 486, so a length in pixels
        // does not change with the size of the target.
        document.SetShape(width, static_cast<int32_t>(kFrame));
        target = std::make_unique<FilledImage>(width, height, 32);
        // The junk reads back as 0x09090909, which later tests compare against to see that scratch
        // pixels were not written.
        scratch = std::make_unique<FilledImage>(width, height, 32, test::ColorOf(9, 9, 9, 9));
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        for (int32_t y = 10; y <= 25; ++y) {
            for (int32_t x = 10; x <= 25; ++x)
                target->SetRaw(x, y, kGrey);
        }
    }

    // Goes straight to the effect with an empty bounding box. The layer is null unless a test
    // needs values from a certain frame.
    void Render(K_ShapeStyle& effect, QV_Rect rect, float scale = 1.0f, KavoLayer* layer = nullptr)
    {
        effect.Render(&graphics, &target->buffer, rect, QV_BoundingBox(), &scratch->buffer, &document, layer, scale,
                      nullptr, true);
    }
    void Render(K_ShapeStyle& effect) { Render(effect, Whole()); }

    // Rect edges are inclusive, hence the - 1: a 48-pixel target gives 0 to 47.
    QV_Rect Whole() const { return QV_Rect(0, 0, target->buffer.width - 1, target->buffer.height - 1); }
    int Alpha(int32_t x, int32_t y) const { return static_cast<int>(target->Raw(x, y) >> 24); }

    // The smallest rectangle holding every pixel with any coverage.
    QV_Rect Covered() const
    {
        // The box starts inside out, so the first covered pixel sets all four sides. A target
        // without coverage returns it unchanged, with right and bottom at -1.
        QV_Rect box(1 << 20, 1 << 20, -1, -1);
        for (int32_t y = 0; y < target->buffer.height; ++y) {
            for (int32_t x = 0; x < target->buffer.width; ++x) {
                if (Alpha(x, y) == 0)
                    continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }

    // Compares raw pixels, alpha included, so a shadow blended over the opaque square shows up
    // even if it changes one channel by one step.
    bool SquareUnchanged() const
    {
        for (int32_t y = 10; y <= 25; ++y) {
            for (int32_t x = 10; x <= 25; ++x) {
                if (target->Raw(x, y) != kGrey)
                    return false;
            }
        }
        return true;
    }

    KavoDoc document;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    XGraphics graphics;
};

} // namespace

TEST(SS_ShadowTest, ChannelsAndExtent)
{
    SS_Shadow shadow;
    // This is three quarters of pi, or 135 degrees: light from the upper left.
    EXPECT_FLOAT_EQ(shadow.fLightAngle.GetValue(0), 2.3561945f);
    EXPECT_FLOAT_EQ(shadow.fOffset.GetValue(0), 0.0082304524f);
    EXPECT_FLOAT_EQ(shadow.fBlur.GetValue(0), 0.0020576131f);
    ASSERT_EQ(shadow.CountChannels(), 4);
    EXPECT_EQ(shadow.Channel(0), &shadow.fLightAngle);
    EXPECT_EQ(shadow.Channel(1), &shadow.fOffset);
    EXPECT_EQ(shadow.Channel(2), &shadow.fBlur);
    EXPECT_EQ(shadow.Channel(3), &shadow.fShadowColor);
    EXPECT_EQ(shadow.Channel(4), nullptr);
    EXPECT_EQ(shadow.Channel(-1), nullptr);
    EXPECT_FLOAT_EQ(shadow.Extent(), 0.0082304524f + 0.0020576131f);

    // The extent follows the current frame.
    shadow.fOffset.SetValue(10, 0.5f);
    shadow.fBlur.SetValue(10, 0.25f);
    // Each channel has a current frame of its own, so both must be moved before Extent gives 0.5 +
    // 0.25.
    shadow.fOffset.SetCurFrame(10);
    shadow.fBlur.SetCurFrame(10);
    EXPECT_FLOAT_EQ(shadow.Extent(), 0.75f);
    EXPECT_FALSE(shadow.IsPositionDependent());
    EXPECT_FALSE(shadow.HasEditorPreview());

    K_Style style;
    style.SetShadow(0.5f, 0.125f, 0.25f, rgb_color{1, 2, 3, 4});
    ASSERT_NE(style.fFillEffect1, nullptr);
    ASSERT_EQ(style.fFillEffect1->StyleType(), SS_TYPE_SHADOW);
    // 0.375 is 0.125 + 0.25, so the second and third arguments arrive as offset and blur, while
    // the first, the angle, adds nothing to the extent.
    EXPECT_FLOAT_EQ(style.fFillEffect1->Extent(), 0.375f);
}

TEST(SS_SoftTest, ChannelsAndExtent)
{
    SS_Soft soft;
    EXPECT_FLOAT_EQ(soft.fBlurRadius.GetValue(0), 0.016666668f);
    EXPECT_EQ(soft.CountChannels(), 1);
    // Unlike the shadow, which answers null outside 0 to 3, the soft edge returns its single
    // channel for indices past the end and below zero as well.
    for (int32_t index : {0, 1, 3, -2})
        EXPECT_EQ(soft.Channel(index), &soft.fBlurRadius) << index;
    EXPECT_FLOAT_EQ(soft.Extent(), 0.016666668f);
    EXPECT_FLOAT_EQ(SS_Soft(0.3f).Extent(), 0.3f);
}

TEST_F(EffectRenderTest, TheDefaultShadowFallsFourPixelsToTheLowerRightBlurredAndBlackAt96)
{
    SS_Shadow shadow;
    // 4 pixels at 135 degrees are 2.83 along each axis, rounded to 3, which puts the copy of the
    // square at 13 to 28.
    Render(shadow);
    EXPECT_TRUE(SquareUnchanged());
    // The copy lies over 13..28; two passes of a 3-pixel box reach two pixels in from its edges.
    EXPECT_EQ(target->Raw(26, 26), 0x60000000u);
    // Column 26 is the last one at full strength: with a reach of two pixels it takes in 24 to 28,
    // all inside the copy. Row 15 is the first such row, taking in 13 to 17. The alpha of 0x60 is
    // the 96 of the default colour.
    EXPECT_EQ(target->Raw(26, 15), 0x60000000u);
    const int edge = Alpha(28, 20);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 96);
    EXPECT_EQ(target->Raw(28, 20) & 0xFFFFFFu, 0u) << "black";
    // Nothing reaches beyond the blur, nor towards the light.
    EXPECT_EQ(Alpha(31, 20), 0);
    EXPECT_EQ(Alpha(8, 8), 0);
    EXPECT_EQ(Alpha(9, 20), 0);
}

// The shift is -cos(angle) times the length in x and +sin(angle) times the length in y, each
// rounded. Y grows downwards, so light at a quarter turn, from above, moves the shadow down.
TEST_F(EffectRenderTest, TheShadowMovesAwayFromTheLightByTheRoundedOffsetUpTo256Pixels)
{
    constexpr float kPi = 3.1415927f;
    struct Case {
        float angle;
        float offsetPixels;
        float scale;
        int32_t dx, dy;
    };
    const Case cases[] = {
        {2.3561945f, 4.0f, 1.0f, 3, 3},    // the default: lower right
        {0.0f, 4.0f, 1.0f, -4, 0},         // light from the right
        {kPi / 2.0f, 5.0f, 1.0f, 0, 5},    // light above: the shadow falls down
        {kPi, 2.0f, 3.0f, 6, 0},           // scale multiplies the offset
        {kPi, 150.0f, 2.0f, 256, 0},       // 300 pixels are clamped to 256
        {kPi, -8.0f, 1.0f, 0, 0},          // a negative offset does not move it
    };
    for (const Case& c : cases) {
        // The width of 300 leaves room for the largest shift: the square's right edge at 25 plus
        // 256 is 281.
        Make(300, 48);
        // No blur and an opaque colour make the coverage end exactly at the edge of the copy, so
        // the box can be compared without tolerance.
        SS_Shadow shadow(c.angle, c.offsetPixels / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
        Render(shadow, Whole(), c.scale);
        const QV_Rect box = Covered();
        // The box holds the square and its copy together, so a side moves only when the copy
        // sticks out there. A shift of -4 gives left 6 and leaves right at 25.
        EXPECT_EQ(box.left, 10 + std::min(c.dx, 0)) << c.angle << " " << c.offsetPixels;
        EXPECT_EQ(box.right, 25 + std::max(c.dx, 0)) << c.angle << " " << c.offsetPixels;
        EXPECT_EQ(box.top, 10 + std::min(c.dy, 0)) << c.angle << " " << c.offsetPixels;
        EXPECT_EQ(box.bottom, 25 + std::max(c.dy, 0)) << c.angle << " " << c.offsetPixels;
        EXPECT_TRUE(SquareUnchanged()) << c.angle << " " << c.offsetPixels;
    }
}

TEST_F(EffectRenderTest, BlurZeroIsHardEdgedAndAnOpaqueColourKeepsFullCoverage)
{
    SS_Shadow shadow(2.3561945f, 4.0f / kFrame, 0.0f, rgb_color{200, 100, 50, 96});
    Render(shadow);
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            // The copy again lies at 13 to 28, three pixels from the square on both axes. Where
            // the two overlap the opaque square wins, so inSquare is tested first.
            const bool inShadow = x >= 13 && x <= 28 && y >= 13 && y <= 28;
            const bool inSquare = x >= 10 && x <= 25 && y >= 10 && y <= 25;
            if (inSquare) {
                EXPECT_EQ(target->Raw(x, y), kGrey) << x << "," << y;
            } else {
                // 0x60C86432 is alpha 96 over 200, 100, 50. The colour is stored at full value and
                // not multiplied by its alpha.
                EXPECT_EQ(target->Raw(x, y), inShadow ? 0x60C86432u : 0u) << x << "," << y;
            }
        }
    }

    Make(48, 48);
    SS_Shadow opaque(2.3561945f, 4.0f / kFrame, 0.0f, rgb_color{200, 100, 50, 255});
    Render(opaque);
    EXPECT_EQ(target->Raw(27, 27), 0xFFC86432u);
    // This is the upper right corner of the copy, and column 29 is the first beyond it. Without
    // blur there is no step in between.
    EXPECT_EQ(target->Raw(28, 13), 0xFFC86432u);
    EXPECT_EQ(target->Raw(29, 27), 0u);
}

TEST_F(EffectRenderTest, TheShadowShowsOnlyThroughTheShapesTransparency)
{
    // A half-covered pixel of the shape lets the shadow through; opaque ones stay as they were.
    target->SetRaw(24, 24, 0x80404040u);
    SS_Shadow shadow(2.3561945f, 4.0f / kFrame, 2.0f / kFrame, rgb_color{255, 0, 0, 255});
    // Pixel 24, 24 lies well within the copy at 13 to 28, so there is shadow behind it. Since the
    // blur makes the exact mix awkward to state, the checks ask only that alpha and red rise above
    // the shape's own 0x80 and 0x40.
    Render(shadow);
    for (int32_t y = 10; y <= 25; ++y) {
        for (int32_t x = 10; x <= 25; ++x) {
            if (x != 24 || y != 24) {
                EXPECT_EQ(target->Raw(x, y), kGrey) << x << "," << y;
            }
        }
    }
    EXPECT_GT(Alpha(24, 24), 0x80);
    EXPECT_GT((target->Raw(24, 24) >> 16) & 0xFF, 0x40u) << "the red shadow shows through";
}

TEST_F(EffectRenderTest, TheShadowStaysInsideTheRectAndARectOffTheTargetDrawsNothing)
{
    SS_Shadow shadow(2.3561945f, 4.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    Render(shadow, QV_Rect(0, 0, 23, 47));
    // Column 23 is the last one inside the rect, and row 27 lies below the square, so this pixel
    // can only come from the shadow.
    EXPECT_EQ(target->Raw(23, 27), 0xFF000000u);
    EXPECT_EQ(target->Raw(24, 27), 0u) << "outside the rect";
    // The 25 is the square's own edge. An uncut shadow would have reached 28.
    EXPECT_EQ(Covered().right, 25);

    Make(48, 48);
    // The rects lie to the right of, above and to the left of, and below the target, where row 48
    // is the first row past the end. Nothing may be drawn, so one target serves all three.
    for (const QV_Rect& rect : {QV_Rect(60, 0, 80, 40), QV_Rect(-30, -30, -1, -1), QV_Rect(0, 48, 47, 60)}) {
        Render(shadow, rect);
        EXPECT_EQ(Covered().right, 25) << rect.left << "," << rect.top;
        EXPECT_EQ(Covered().bottom, 25) << rect.left << "," << rect.top;
        EXPECT_EQ(scratch->Raw(5, 5), 0x09090909u) << "scratch untouched";
    }
}

TEST_F(EffectRenderTest, TheShadowTakesItsValuesAtTheLayersFrame)
{
    MeshLayer layer;
    SS_Shadow shadow(0.0f, 4.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    shadow.fLightAngle.SetValue(20, 3.1415927f);
    shadow.fOffset.SetValue(20, 6.0f / kFrame);
    layer.SetCurFrame(20);
    // The shadow's own channels are never moved to a frame here; the frame comes from the layer
    // argument. Frame 20 gives 6 pixels to the right, 25 + 6 = 31, whereas the values at frame 0
    // would have moved the left edge to 6.
    Render(shadow, Whole(), 1.0f, &layer);
    EXPECT_EQ(Covered().right, 31);
    EXPECT_EQ(Covered().left, 10);
}

TEST_F(EffectRenderTest, ABadTargetOrScratchOrMissingDocumentChangesNothing)
{
    SS_Shadow shadow(2.3561945f, 4.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    // The scratch is smaller than the 48-pixel rect. These calls bypass the fixture's Render
    // because that always passes its own scratch and document.
    FilledImage small(20, 20, 32);
    shadow.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), &small.buffer, &document, nullptr, 1.0f,
                  nullptr, true);
    shadow.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), nullptr, &document, nullptr, 1.0f, nullptr,
                  true);
    shadow.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), &scratch->buffer, nullptr, nullptr, 1.0f,
                  nullptr, true);
    // A shadow drawn by one of the three calls would have moved this edge to 28.
    EXPECT_EQ(Covered().right, 25);
    // Huge or undefined lengths are pinned rather than cast out of range.
    SS_Shadow wild(1.0f, 1e30f, 1e30f, rgb_color{0, 0, 0, 255});
    // 1e30 times 486 is far outside int32_t, and converting such a float, or a NaN, to an integer
    // is undefined in C++. The limits must therefore apply before the cast. Where the shadow lands
    // is left open; only the square is checked.
    Render(wild);
    SS_Shadow undefined(1.0f, std::nanf(""), std::nanf(""), rgb_color{0, 0, 0, 255});
    Render(undefined);
    EXPECT_TRUE(SquareUnchanged());
}

TEST_F(EffectRenderTest, TheSoftEdgeBlursOnlyAlphaAndNothingBelowHalfAPixel)
{
    struct Case {
        float radiusPixels;
        float scale;
        bool blurs;
    };
    // The limit applies to the scaled radius: 0.25 at scale 2 is half a pixel and blurs, while
    // 0.49 at scale 1 does not. Zero and negative radii leave the shape as it was.
    const Case cases[] = {
        {0.49f, 1.0f, false}, {0.0f, 1.0f, false}, {-3.0f, 1.0f, false}, {0.25f, 2.0f, true}, {4.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        Make(48, 48);
        SS_Soft soft(c.radiusPixels / kFrame);
        Render(soft, QV_Rect(5, 5, 30, 30), c.scale);
        if (!c.blurs) {
            EXPECT_TRUE(SquareUnchanged()) << c.radiusPixels;
            EXPECT_EQ(Covered().left, 10) << c.radiusPixels;
            continue;
        }
        // The corner gives up alpha, the pixel just left of the square gains some, and the middle
        // is far enough from the edges to stay opaque.
        EXPECT_LT(Alpha(10, 10), 255) << c.radiusPixels;
        EXPECT_GT(Alpha(9, 17), 0) << c.radiusPixels;
        EXPECT_EQ(Alpha(17, 17), 255) << c.radiusPixels;
        // The rect starts at 5, so the scratch's corner pixel lies outside it and must keep its
        // junk.
        EXPECT_EQ(scratch->Raw(0, 0), 0x09090909u);
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 48; ++x) {
                // Pixels outside the square may gain alpha, but their colour stays 0, and those
                // inside stay grey. Blurring all four channels would fail on both sides of the
                // edge.
                EXPECT_EQ(target->Raw(x, y) & 0xFFFFFFu, (x >= 10 && x <= 25 && y >= 10 && y <= 25) ? 0x808080u : 0u)
                    << "colour at " << x << "," << y;
            }
        }
    }
}

TEST_F(EffectRenderTest, TheSoftEdgeKeepsToTheRectAndTheLayersFrame)
{
    MeshLayer layer;
    SS_Soft soft(0.0f);
    // The radius is 0 at frame 0 and 4 pixels at frame 8, so whether the edge blurs shows which
    // frame was used.
    soft.fBlurRadius.SetValue(8, 4.0f / kFrame);
    Render(soft, QV_Rect(0, 0, 47, 47), 1.0f, &layer);
    EXPECT_TRUE(SquareUnchanged()) << "radius 0 at frame 0";

    layer.SetCurFrame(8);
    Render(soft, QV_Rect(0, 0, 17, 47), 1.0f, &layer);
    EXPECT_LT(Alpha(10, 17), 255);
    // The square's upper right corner would lose alpha to a blur that ran past column 17.
    EXPECT_EQ(Alpha(25, 10), 255) << "outside the rect";
    EXPECT_EQ(Alpha(26, 17), 0) << "outside the rect";

    // Both rects miss the target entirely, so the corner from the check above must still be
    // opaque.
    Render(soft, QV_Rect(50, 50, 60, 60), 1.0f, &layer);
    Render(soft, QV_Rect(-9, -9, -2, -2), 1.0f, &layer);
    EXPECT_EQ(Alpha(25, 10), 255);
}

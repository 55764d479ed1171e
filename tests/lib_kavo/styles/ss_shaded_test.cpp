// The shaded effect: its queries, records and rendering on small 32-bit targets.
#include "lib_kavo/styles/ss_shaded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

// Checks the shaded effect through its defaults and queries, its saved records and the pixels it
// draws. The rendering fixture fills a rectangle, lets the effect draw into that target through a
// graphics object, and compares each pixel with a simple model: the silhouette is moved towards
// the light, and whatever part of the shape it no longer covers is shadow. Make ties the target,
// scratch, graphics object and shape together and must run again before a case that needs a clean
// target. Offsets and blurs are fractions of the frame height, so the tests divide pixels by this
// constant.
constexpr float kFrame = 486.0f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kBlack = 0xFF000000u;

// A target holding an opaque grey rectangle, drawn through an XGraphics for a document whose
// frame is 486 pixels high. Scratch starts as junk so a test sees any pixel read unwritten.
class ShadedRenderTest : public ::testing::Test {
protected:
    void SetUp() override { Make(48, 48, QV_Rect(10, 10, 25, 25)); }

    // The shape includes its right and bottom edges, so 10 to 25 is 16 pixels. A failed assertion
    // in here ends only this helper, not the test that called it.
    void Make(int32_t width, int32_t height, QV_Rect shape)
    {
        BuildAlphaTables();
        document.SetShape(width, static_cast<int32_t>(kFrame));
        target = std::make_unique<FilledImage>(width, height, 32);
        scratch = std::make_unique<FilledImage>(width, height, 32, test::ColorOf(9, 9, 9, 9));
        // The graphics object has to be pointed at the new buffer each time, because the line
        // above has just replaced the image it was drawing to.
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        fShape = shape;
        for (int32_t y = shape.top; y <= shape.bottom; ++y) {
            for (int32_t x = shape.left; x <= shape.right; ++x)
                target->SetRaw(x, y, kGrey);
        }
    }

    // The rect limits where shading is drawn, and finalRender decides whether the shadow-only flag
    // takes effect. The target is not reset here, so repeated calls build on each other.
    void Render(SS_Shaded& effect, QV_Rect rect, float scale = 1.0f, KavoLayer* layer = nullptr,
                bool finalRender = true)
    {
        effect.Render(&graphics, &target->buffer, rect, QV_BoundingBox(), &scratch->buffer, &document, layer, scale,
                      nullptr, finalRender);
    }
    void Render(SS_Shaded& effect) { Render(effect, Whole()); }

    // The last column and row belong to the rect, hence the subtraction of 1.
    QV_Rect Whole() const { return QV_Rect(0, 0, target->buffer.width - 1, target->buffer.height - 1); }
    bool InShape(int32_t x, int32_t y) const
    {
        return x >= fShape.left && x <= fShape.right && y >= fShape.top && y <= fShape.bottom;
    }
    int Alpha(int32_t x, int32_t y) const { return static_cast<int>(target->Raw(x, y) >> 24); }

    // Every shape pixel that the copy moved by (dx, dy) leaves uncovered is shadow, the rest
    // unchanged; nothing outside the shape gains coverage.
    void ExpectHardShade(int32_t dx, int32_t dy, uint32_t shade, const std::string& label) const
    {
        for (int32_t y = 0; y < target->buffer.height; ++y) {
            for (int32_t x = 0; x < target->buffer.width; ++x) {
                // Outside the shape only the alpha is compared, so a colour left under zero alpha
                // does not count as a difference. Tests that need those pixels wholly unchanged
                // count zero pixels themselves.
                if (!InShape(x, y)) {
                    ASSERT_EQ(Alpha(x, y), 0) << label << " at " << x << "," << y;
                    continue;
                }
                // The moved copy covers a pixel if the pixel it came from is in the shape. With dx
                // = 4 and a left edge at 10, x = 13 looks back to 9 and is shadow, while x = 14
                // looks back to 10 and stays grey.
                const uint32_t expected = InShape(x - dx, y - dy) ? kGrey : shade;
                ASSERT_EQ(target->Raw(x, y), expected) << label << " at " << x << "," << y;
            }
        }
    }

    KavoDoc document;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    XGraphics graphics;
    // InShape reads this, so it must describe the rectangle last drawn into the target; Make sets
    // both.
    QV_Rect fShape;
};

} // namespace

TEST(SS_ShadedTest, DefaultsConstructorChannelsAndQueries)
{
    SS_Shaded shaded;
    EXPECT_EQ(shaded.StyleType(), SS_TYPE_SHADED);
    // The default light comes from three quarters of pi, up and to the left, and the offset and
    // blur are each a thirtieth of the frame height, 16.2 pixels here.
    EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(0), 2.3561945f);
    EXPECT_FLOAT_EQ(shaded.fOffset.GetValue(0), 0.033333335f);
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), 0.033333335f);
    const rgb_color color = shaded.fShadowColor.GetValue(0).AsColorStruct();
    EXPECT_EQ(color.r, 0);
    EXPECT_EQ(color.a, 128);
    EXPECT_FALSE(shaded.fShadowOnly);
    for (int32_t index = 0; index < 4; ++index) {
        AnimChannel* channel = shaded.Channel(index);
        ASSERT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 0) << "defaults are keys at frame 0";
    }

    ASSERT_EQ(shaded.CountChannels(), 4);
    EXPECT_EQ(shaded.Channel(0), &shaded.fLightAngle);
    EXPECT_EQ(shaded.Channel(1), &shaded.fOffset);
    EXPECT_EQ(shaded.Channel(2), &shaded.fBlur);
    EXPECT_EQ(shaded.Channel(3), &shaded.fShadowColor);
    EXPECT_EQ(shaded.Channel(4), nullptr);
    EXPECT_EQ(shaded.Channel(-1), nullptr);
    EXPECT_TRUE(shaded.HasEditorPreview());
    EXPECT_FALSE(shaded.IsPositionDependent());
    EXPECT_EQ(shaded.Duration(), 0);

    // The extent is the offset alone, at its current frame.
    EXPECT_FLOAT_EQ(shaded.Extent(), 0.033333335f);
    shaded.fOffset.SetValue(10, 0.5f);
    shaded.fBlur.SetValue(10, 0.25f);
    // The extent follows each channel's own current frame, so the channels are moved by hand here,
    // with no layer involved. The blur also gets a new value, so that adding it to the extent
    // would give 0.75 instead of 0.5.
    shaded.fOffset.SetCurFrame(10);
    shaded.fBlur.SetCurFrame(10);
    EXPECT_FLOAT_EQ(shaded.Extent(), 0.5f);

    K_Style style;
    // The arguments are angle, offset, blur and colour. There is none for shadow only, which stays
    // false.
    style.SetShading(0.5f, 0.125f, 0.25f, rgb_color{1, 2, 3, 4});
    ASSERT_NE(style.fFillEffect1, nullptr);
    ASSERT_EQ(style.fFillEffect1->StyleType(), SS_TYPE_SHADED);
    auto* made = static_cast<SS_Shaded*>(style.fFillEffect1);
    EXPECT_FLOAT_EQ(made->fLightAngle.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(made->fBlur.GetValue(0), 0.25f);
    EXPECT_EQ(made->fShadowColor.GetValue(0).AsColorStruct().g, 2);
    EXPECT_FALSE(made->fShadowOnly);
    EXPECT_FLOAT_EQ(made->Extent(), 0.125f);
}

TEST(SS_ShadedTest, RecordsRoundTripAtVersion32AndTheOldPlainFormReadsAsFrameZeroKeys)
{
    SS_Shaded shaded(1.0f, 0.0625f, 0.125f, rgb_color{10, 20, 30, 40});
    // The extra key and the flag differ from what the constructor sets, so the comparison below
    // would notice if either were dropped on the way.
    shaded.fOffset.SetValue(12, 0.25f);
    shaded.fShadowOnly = true;
    const std::string written = test::WrittenText([&](QV_IoStream& stream) { shaded.Save(stream); });
    EXPECT_EQ(written.substr(written.size() - 7), "\t\ttrue ")
        << "two tabs after the last block, one blank after the flag";
    QV_MemStream stream;
    test::FillStream(stream, written, 32);
    SS_Shaded read;
    ASSERT_TRUE(read.Load(stream));
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& out) { read.Save(out); }), written);
    EXPECT_FLOAT_EQ(read.fOffset.GetValue(12), 0.25f);
    EXPECT_TRUE(read.fShadowOnly);

    // The plain form lists angle, offset, blur, four colour components and the flag. Loading turns
    // each value into a key at frame 0, and saving then uses the newer block form.
    test::FillStream(stream, "0.5 0.02 0.04 255 0 0 255 true", 15);
    SS_Shaded old;
    ASSERT_TRUE(old.Load(stream));
    EXPECT_FLOAT_EQ(old.fLightAngle.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(old.fOffset.GetValue(0), 0.02f);
    EXPECT_FLOAT_EQ(old.fBlur.GetValue(0), 0.04f);
    const rgb_color red = old.fShadowColor.GetValue(0).AsColorStruct();
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.a, 255);
    EXPECT_TRUE(old.fShadowOnly);
    EXPECT_NE(test::WrittenText([&](QV_IoStream& out) { old.Save(out); }).find("keys 1"), std::string::npos)
        << "saving writes channel blocks";
}

TEST_F(ShadedRenderTest, TheSilhouetteMovesTowardsTheLightByOneTo256PixelsAndShadesTheOtherSide)
{
    struct Case {
        const char* label;
        float angle;
        float offsetPixels;
        float scale;
        int32_t dx, dy;
    };
    // Angles run anticlockwise while y grows downwards, so the move is offset * cos across and
    // minus offset * sin down. For the default angle 4 * 0.707 is 2.83, which rounds to 3 on both
    // axes. The length is scaled first, then held between 1 and 256 pixels.
    const Case cases[] = {
        {"angle 0 moves right, shades the left edge", 0.0f, 4.0f, 1.0f, 4, 0},
        {"angle pi/2 moves up, shades the bottom edge", kPi / 2.0f, 3.0f, 1.0f, 0, -3},
        {"the default angle moves up-left", 2.3561945f, 4.0f, 1.0f, -3, -3},
        {"pi moves left", kPi, 5.0f, 1.0f, -5, 0},
        {"scale multiplies the offset", 0.0f, 2.0f, 2.0f, 4, 0},
        {"an offset of 0 still moves by 1", 0.0f, 0.0f, 1.0f, 1, 0},
        {"a negative offset moves by 1", 0.0f, -8.0f, 1.0f, 1, 0},
        {"300 pixels move by 256", kPi, 300.0f, 1.0f, -256, 0},
    };
    for (const Case& c : cases) {
        // A long bar, so a move of 256 pixels and one of 255 look different.
        Make(300, 24, QV_Rect(10, 6, 289, 17));
        SS_Shaded shaded(c.angle, c.offsetPixels / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
        Render(shaded, Whole(), c.scale);
        ExpectHardShade(c.dx, c.dy, kBlack, c.label);
        // This corner lies outside both the shape and its moved copy, where the shade in scratch
        // is solid even though none of it reaches the target.
        EXPECT_EQ(scratch->Raw(0, 0) >> 24, 255u) << c.label << ": scratch holds the shade";
    }
}

TEST_F(ShadedRenderTest, TheShadowColourAndItsAlphaScaleTheShade)
{
    struct Case {
        rgb_color color;
        uint32_t shade;
    };
    const Case cases[] = {
        {rgb_color{200, 100, 50, 255}, 0xFFC86432u},
        // Half-transparent black over grey: T[128][0] + T[127][128] = 63 per channel.
        {rgb_color{0, 0, 0, 128}, 0xFF3F3F3Fu},
        // Alpha 0 leaves the shape exactly as it was.
        {rgb_color{255, 0, 0, 0}, kGrey},
    };
    for (const Case& c : cases) {
        Make(48, 48, QV_Rect(10, 10, 25, 25));
        SS_Shaded shaded(0.0f, 3.0f / kFrame, 0.0f, c.color);
        Render(shaded);
        ExpectHardShade(3, 0, c.shade, std::to_string(c.color.a));
    }
    Make(48, 48, QV_Rect(10, 10, 25, 25));
    // Repeats the invisible colour with a soft edge and a slanted light, so that blurred values
    // are also shown to leave the target's raw pixels as they were.
    SS_Shaded invisible(2.3561945f, 0.033333335f, 0.033333335f, rgb_color{0, 0, 0, 0});
    Render(invisible);
    EXPECT_EQ(target->CountPixels(kGrey), 16 * 16);
    EXPECT_EQ(target->CountPixels(0u), 48 * 48 - 16 * 16) << "outside the shape too";
}

TEST_F(ShadedRenderTest, ShadowOnlyKeepsJustTheShadeInTheFinalRenderButTheEditorShowsTheWholeShape)
{
    SS_Shaded shaded(0.0f, 3.0f / kFrame, 0.0f, rgb_color{0, 0, 255, 255});
    shaded.fShadowOnly = true;
    Render(shaded, Whole(), 1.0f, nullptr, true);
    for (int32_t y = 10; y <= 25; ++y) {
        for (int32_t x = 10; x <= 25; ++x) {
            // The silhouette moves right by 3, so columns 10 to 12 hold the shade. The rest of the
            // shape takes the shadow's colour too but ends with alpha 0, which hides it.
            EXPECT_EQ(target->Raw(x, y), x <= 12 ? 0xFF0000FFu : 0x000000FFu) << x << "," << y;
        }
    }
    EXPECT_EQ(Alpha(5, 5), 0);

    // In the editor the whole shape stays, with its shading; nothing outside it changes at all.
    for (bool shadowOnly : {true, false}) {
        Make(48, 48, QV_Rect(10, 10, 25, 25));
        shaded.fShadowOnly = shadowOnly;
        // With finalRender false the flag makes no difference: both passes of this loop expect the
        // same picture.
        Render(shaded, Whole(), 1.0f, nullptr, false);
        ExpectHardShade(3, 0, 0xFF0000FFu, shadowOnly ? "editor, shadow only" : "editor");
        EXPECT_EQ(target->CountPixels(0u), 48 * 48 - 16 * 16);
    }

    // A soft edge in the editor: half-covered shape pixels keep their alpha.
    Make(48, 48, QV_Rect(10, 10, 25, 25));
    // The light at pi moves the silhouette left by 2, so this right-edge pixel lies in the shade.
    // It must darken without gaining alpha beyond its own 0x40.
    target->SetRaw(25, 17, 0x40808080u);
    SS_Shaded soft(kPi, 2.0f / kFrame, 2.0f / kFrame, rgb_color{0, 0, 0, 255});
    Render(soft, Whole(), 1.0f, nullptr, false);
    EXPECT_EQ(Alpha(25, 17), 0x40);
    EXPECT_EQ(Alpha(17, 17), 255);
}

TEST_F(ShadedRenderTest, TheDefaultShadingIsSoftAndDarkestAwayFromTheLight)
{
    // The shape spans 20 to 75. The default offset of 16.2 pixels moves the silhouette about 11 up
    // and left, so its far edges come to lie near 64, between the samples at 60 and 74, and the
    // blur spreads the change around them.
    Make(96, 96, QV_Rect(20, 20, 75, 75));
    SS_Shaded shaded;
    Render(shaded);
    // The lowest byte is enough as a measure of brightness, because black over grey leaves the
    // three colour channels equal.
    const auto level = [this](int32_t x, int32_t y) { return static_cast<int>(target->Raw(x, y) & 0xFF); };
    EXPECT_EQ(target->Raw(22, 22), kGrey) << "the lit corner stays";
    EXPECT_LT(level(74, 74), level(60, 60));
    EXPECT_LT(level(60, 60), 0x80);
    EXPECT_EQ(level(74, 74), 0x3F) << "half-transparent black: T[128][0] + T[127][128]";
    EXPECT_LT(level(74, 48), 0x80) << "the right edge";
    EXPECT_LT(level(48, 74), 0x80) << "the bottom edge";
    EXPECT_EQ(Alpha(80, 80), 0);
    EXPECT_EQ(Alpha(50, 50), 255);
}

TEST_F(ShadedRenderTest, OnlyTheRectIsShadedAndARectOffTheTargetDrawsNothing)
{
    SS_Shaded shaded(0.0f, 3.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    // Row 11 is the rect's last row and is still shaded, so the limit is inclusive here as well.
    // The shape goes on below it, which makes the cut visible at row 12.
    Render(shaded, QV_Rect(0, 0, 47, 11));
    EXPECT_EQ(target->Raw(10, 11), kBlack);
    EXPECT_EQ(target->Raw(10, 12), kGrey) << "below the rect";

    // One rect lies to the right, one above and to the left, and one starts at row 48, just past
    // the last row. Untouched scratch shows that the effect stops before preparing any shade.
    for (const QV_Rect& rect : {QV_Rect(60, 0, 80, 40), QV_Rect(-30, -30, -1, -1), QV_Rect(0, 48, 47, 60)}) {
        Make(48, 48, QV_Rect(10, 10, 25, 25));
        Render(shaded, rect);
        EXPECT_EQ(target->CountPixels(kGrey), 16 * 16) << rect.left << "," << rect.top;
        EXPECT_EQ(scratch->CountPixels(0x09090909u), 48 * 48) << "scratch untouched";
    }
}

TEST_F(ShadedRenderTest, ChannelsFollowTheLayersFrame)
{
    MeshLayer layer;
    SS_Shaded shaded(0.0f, 3.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    // Angle, offset and colour all change at frame 20, so a channel left at frame 0 would give a
    // wrong side, width or colour.
    shaded.fLightAngle.SetValue(20, kPi);
    shaded.fOffset.SetValue(20, 5.0f / kFrame);
    shaded.fShadowColor.SetValue(20, rgb_color{255, 0, 0, 255});
    layer.SetCurFrame(20);
    Render(shaded, Whole(), 1.0f, &layer);
    ExpectHardShade(-5, 0, 0xFFFF0000u, "frame 20");

    // Without a layer the channels stay where they are.
    Make(48, 48, QV_Rect(10, 10, 25, 25));
    // The channels still stand at frame 20 from the render above, so the same red shade is
    // expected. Only the later render with the layer at frame 0 brings them back.
    Render(shaded, Whole(), 1.0f, nullptr);
    ExpectHardShade(-5, 0, 0xFFFF0000u, "no layer");
    layer.SetCurFrame(0);
    Make(48, 48, QV_Rect(10, 10, 25, 25));
    Render(shaded, Whole(), 1.0f, &layer);
    ExpectHardShade(3, 0, kBlack, "frame 0");
}

TEST_F(ShadedRenderTest, MissingOrMismatchedBuffersAndWildValuesChangeNothingUnsafe)
{
    SS_Shaded shaded(0.0f, 3.0f / kFrame, 0.0f, rgb_color{0, 0, 0, 255});
    FilledImage small(20, 20, 32);
    shaded.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), &small.buffer, &document, nullptr, 1.0f,
                  nullptr, true);
    shaded.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), nullptr, &document, nullptr, 1.0f, nullptr,
                  true);
    shaded.Render(&graphics, &target->buffer, Whole(), QV_BoundingBox(), &scratch->buffer, nullptr, nullptr, 1.0f,
                  nullptr, true);
    shaded.Render(nullptr, &target->buffer, Whole(), QV_BoundingBox(), &scratch->buffer, &document, nullptr, 1.0f,
                  nullptr, true);
    // A single count covers the four calls: a small scratch buffer, no scratch, no document and no
    // graphics object. Any drawing would have blackened the 3 left columns of the shape.
    EXPECT_EQ(target->CountPixels(kGrey), 16 * 16);
    // Each value is used for angle, offset and blur at once. The shading inside the shape is left
    // open; only the 2048 pixels around it must keep their raw value of 0.
    for (float wild : {1e30f, -1e30f, std::nanf(""), INFINITY}) {
        Make(48, 48, QV_Rect(10, 10, 25, 25));
        SS_Shaded odd(wild, wild, wild, rgb_color{0, 0, 0, 255});
        Render(odd);
        EXPECT_EQ(target->CountPixels(0u), 48 * 48 - 16 * 16) << wild;
    }
}

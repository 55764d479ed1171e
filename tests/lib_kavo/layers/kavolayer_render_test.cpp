// The base layer's BeginRender and EndRender: when a layer takes an image of its own, its
// layer effects, global layer styles, HSV picture, perspective shadow and motion blur.
#include "lib_kavo/layers/kavolayer.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_psdwriter.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/support/test_files.h"

namespace {

using test::SameColor;
using test::SquareLayer;

constexpr float kPi = 3.14159265358979f;
const rgb_color kClear = {0, 0, 0, 0};
const rgb_color kBlue = {0, 0, 255, 255};
// This is SquareLayer's default colour, so the two have to be changed together.
const rgb_color kSquare = {200, 40, 10, 255};

class LayerRender : public test::LayerRenderTest {
protected:
    // Lengths in pixels of the 30-pixel-high frame as fractions of the frame height.
    static float Px(float pixels) { return pixels / 30.0f; }

    // Switches the shadow on and keys its settings at frame 0, with lengths in pixels turned into
    // fractions by Px. A second call on the same layer replaces those keys but leaves the noise
    // settings as they are. The pixel counts hold for a frame 30 pixels high.
    void Shadow(SquareLayer* layer, float angle, float offset, float expansion, float blur,
                const rgb_color& color = kBlue)
    {
        layer->fLayerShadow.SetValue(0, true);
        layer->fShadowAngle.SetValue(0, angle);
        layer->fShadowOffset.SetValue(0, Px(offset));
        layer->fShadowExpansion.SetValue(0, Px(expansion));
        layer->fShadowBlur.SetValue(0, Px(blur));
        layer->fShadowColor.SetValue(0, color);
    }
};

// The square covers pixels 17..23 x 12..18 of the 40 x 30 frame.

TEST_F(LayerRender, APlainLayerDrawsStraightIntoTheFrame)
{
    SquareLayer* layer = AddLayer();
    EXPECT_FALSE(Begin(layer));
    EXPECT_LE(fLayerImage.Width(), 0) << "no image is made for it";
}

TEST_F(LayerRender, EachReasonForAnImageOfItsOwnTakesOne)
{
    // The writer is needed just as a non-null pointer in the settings; nothing is written with it
    // here.
    QV_PsdWriter writer;
    struct Case {
        const char* name;
        int32_t type;
        std::function<void(SquareLayer*)> setUp;
    };
    const Case cases[] = {
        {"opacity 0.999", LT_UNKNOWN, [](SquareLayer* l) { l->fAlpha.SetValue(0, 0.999f); }},
        {"blur", LT_UNKNOWN, [](SquareLayer* l) { l->fBlur.SetValue(0, 0.01f); }},
        {"ambient occlusion", LT_UNKNOWN, [](SquareLayer* l) { l->ambientOcclusion.SetValue(0, 0.01f); }},
        {"shadow", LT_UNKNOWN, [](SquareLayer* l) { l->fLayerShadow.SetValue(0, true); }},
        {"shading", LT_UNKNOWN, [](SquareLayer* l) { l->fLayerShading.SetValue(0, true); }},
        {"outline", LT_UNKNOWN, [](SquareLayer* l) { l->fLayerOutline.SetValue(0, true); }},
        {"perspective shadow", LT_UNKNOWN, [](SquareLayer* l) { l->fPerspectiveShadow.SetValue(0, true); }},
        {"blend mode", LT_UNKNOWN, [](SquareLayer* l) { l->blendMode = BM_MULTIPLY; }},
        {"3D layer", LT_3D, [](SquareLayer*) {}},
        {"layered file", LT_UNKNOWN, [&](SquareLayer*) { fSettings.fPsdWriter = &writer; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquareLayer* layer = AddLayer(c.type);
        c.setUp(layer);
        // The image is freed before each case, so its size afterwards proves that this case
        // allocated it.
        fLayerImage.Free();
        EXPECT_TRUE(Begin(layer));
        ASSERT_EQ(40, fLayerImage.Width()) << "sized to the context's target";
        EXPECT_EQ(30, fLayerImage.Height());
        // BeginRender hands over a cleared image; the square itself is drawn later by RenderItem.
        EXPECT_TRUE(SameColor(kClear, LayerPixel(20, 15)));
        // The settings are shared by the cases, so the writer is taken out again lest it give a
        // further case its image.
        fSettings.fPsdWriter = nullptr;
    }
}

TEST_F(LayerRender, AGroupTakesAnImageOnlyWithAGroupMask)
{
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    EXPECT_FALSE(Begin(group));
    // A group without a mask takes no image, while its children are free to take their own.
    group->fGroupMask = GROUP_MASK_SHOW_ALL;
    EXPECT_TRUE(Begin(group));
}

TEST_F(LayerRender, WithLayerEffectsOffNothingTakesAnImage)
{
    // The layer kind, the shadow and the opacity would each be reason enough for an image; the
    // switch in the settings overrules them together.
    SquareLayer* layer = AddLayer(LT_3D);
    Shadow(layer, 0.0f, 3.0f, 0.0f, 0.0f);
    layer->fAlpha.SetValue(0, 0.5f);
    fSettings.fLayerEffects = false;
    EXPECT_FALSE(Begin(layer));
    EXPECT_LE(fLayerImage.Width(), 0);
}

TEST_F(LayerRender, AnOpacityJustBelowOneTakesAnImageButKeepsFullAlpha)
{
    SquareLayer* layer = AddLayer();
    layer->fAlpha.SetValue(0, 0.999f);
    ASSERT_TRUE(Render(layer));
    // 0.999 of 255 is 254.7, which is nearest to 255, so the pixel stays opaque.
    EXPECT_TRUE(SameColor(kSquare, LayerPixel(20, 15)));

    layer->fAlpha.SetValue(0, 0.5f);
    // The image still holds the first drawing and is cleared before the layer is drawn into it
    // again.
    FillImage(Buffer(fLayerImage), kClear);
    ASSERT_TRUE(Render(layer));
    // Half of 255 is 127.5, which is rounded up to 128. The colour is not premultiplied, so it
    // stays as it was.
    EXPECT_TRUE(SameColor(rgb_color{200, 40, 10, 128}, LayerPixel(20, 15))) << LayerPixel(20, 15);
}

TEST_F(LayerRender, DepthOfFieldBlursByDistanceFromTheCamera)
{
    fDoc.fDofEnabled = true;
    fDoc.fDofDistance = 2.0f;
    fDoc.fDofRange = 1.0f;
    fDoc.fDofBlur = 0.05f;
    // With the camera at the world origin, a layer's x translation is its distance.
    fDoc.fCameraTrack.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.0f));
    fDoc.SetCurFrame(0);
    SquareLayer* layer = AddLayer(LT_VECTOR);
    // A range of 1 around the distance 2 keeps 1.5 to 2.5 sharp, both ends included. At 1.2 the
    // layer is 0.3 in front of the near edge, a fifth of the 1.5 up to the camera, so the blur is
    // 0.2 * 0.05 = 0.01. At 10 it has reached three quarters of the full blur, and at 20 it is
    // held at 0.05.
    const struct {
        float distance;
        float blur;
    } cases[] = {{1.2f, 0.01f}, {2.0f, 0.0f}, {1.5f, 0.0f}, {2.5f, 0.0f}, {10.0f, 0.0375f}, {20.0f, 0.05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        layer->fTranslation.SetValue(0, QV_Vector3(c.distance, 0.0f, 0.0f));
        EXPECT_NEAR(c.blur, layer->DepthOfFieldBlur(&fDoc), 1e-5f);
    }
    EXPECT_TRUE(Begin(layer)) << "the blur needs an image";

    // Each reason for no blur is set alone and undone again, so that each zero has a single cause.
    // The layer still stands at distance 20, where the blur would be 0.05.
    layer->SetImmuneToCamera(true);
    EXPECT_EQ(0.0f, layer->DepthOfFieldBlur(&fDoc));
    layer->SetImmuneToCamera(false);
    layer->SetImmuneToDof(true);
    EXPECT_EQ(0.0f, layer->DepthOfFieldBlur(&fDoc));
    layer->SetImmuneToDof(false);
    fDoc.fDofEnabled = false;
    EXPECT_EQ(0.0f, layer->DepthOfFieldBlur(&fDoc));

    fDoc.fDofEnabled = true;
    SquareLayer* note = AddLayer(LT_NOTE);
    // At this distance a vector layer would get 0.0375.
    note->fTranslation.SetValue(0, QV_Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, note->DepthOfFieldBlur(&fDoc)) << "only vector, image and 3D layers";
}

TEST_F(LayerRender, EffectLengthsFollowTheLayersScaleOnlyWithScaleCompensation)
{
    // A margin of 5 makes the canvas 40 rows high and the view zoom 30 / 40 = 0.75. An effect
    // scale measured through the context has to take that out again to arrive at 1 for a frame of
    // 30 rows.
    SetUpFrame(40, 30, 5);
    SquareLayer* layer = AddLayer();
    layer->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 2.0f));
    layer->SetScaleCompensation(false);
    EXPECT_NEAR(1.0f, layer->EffectScale(&fDoc, &fGraphics), 1e-4f) << "the canvas margin cancels out";
    layer->SetScaleCompensation(true);
    EXPECT_NEAR(2.0f, layer->EffectScale(&fDoc, &fGraphics), 1e-3f);
    EXPECT_EQ(0, fGraphics.fMatrixLevel) << "the measuring leaves the context as it was";
}

TEST_F(LayerRender, AShadowMovesTheSilhouetteByItsAngle)
{
    // The silhouette of 17..23 x 12..18 moves by 10 pixels: at angle 0 to the right, to columns
    // 27..33, and at a quarter turn upwards, to rows 2..8, because rows count down the image.
    const struct {
        float angle;
        int32_t x, y;      // a pixel the moved silhouette covers outside the square
        int32_t freeX, freeY;  // one on the opposite side, which stays clear
    } cases[] = {{0.0f, 33, 15, 14, 15}, {kPi / 2.0f, 20, 2, 20, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Each round adds a new layer but renders that one alone; freeing the image keeps the
        // previous shadow out of it.
        fLayerImage.Free();
        SquareLayer* layer = AddLayer();
        Shadow(layer, c.angle, 10.0f, 0.0f, 0.0f);
        ASSERT_TRUE(Render(layer));
        EXPECT_TRUE(SameColor(kBlue, LayerPixel(c.x, c.y))) << LayerPixel(c.x, c.y);
        EXPECT_TRUE(SameColor(kClear, LayerPixel(c.freeX, c.freeY))) << LayerPixel(c.freeX, c.freeY);
        EXPECT_TRUE(SameColor(kSquare, LayerPixel(20, 15))) << "the layer lies over its shadow";
    }
}

TEST_F(LayerRender, ShadowExpansionGrowsOrShrinksTheSilhouette)
{
    SquareLayer* layer = AddLayer();
    Shadow(layer, 0.0f, 3.0f, 2.0f, 0.0f);
    ASSERT_TRUE(Render(layer));
    // Moved to 20..26 and grown by 2: up to column 28.
    EXPECT_TRUE(SameColor(kBlue, LayerPixel(28, 15)));
    EXPECT_EQ(0, LayerPixel(29, 15).a);
    // Row 10 is two above the square's top row 12, so the shape grows in height as well as in
    // width.
    EXPECT_TRUE(SameColor(kBlue, LayerPixel(24, 10)));

    FillImage(Buffer(fLayerImage), kClear);
    // The call replaces the earlier keys, so only the sign of the expansion differs from the first
    // drawing.
    Shadow(layer, 0.0f, 3.0f, -2.0f, 0.0f);
    ASSERT_TRUE(Render(layer));
    // Shrunk by 2: columns 22..24.
    EXPECT_TRUE(SameColor(kBlue, LayerPixel(24, 15)));
    EXPECT_EQ(0, LayerPixel(25, 15).a);
    EXPECT_EQ(0, LayerPixel(24, 11).a);
}

TEST_F(LayerRender, AShadowsColourAlphaBlurAndNoiseShapeIt)
{
    SquareLayer* layer = AddLayer();
    // Moved by 6, the shadow covers columns 23..29, and column 28 lies clear of the square itself,
    // so its pixel shows the shadow's colour and alpha alone.
    Shadow(layer, 0.0f, 6.0f, 0.0f, 0.0f, rgb_color{0, 0, 255, 128});
    ASSERT_TRUE(Render(layer));
    EXPECT_TRUE(SameColor(rgb_color{0, 0, 255, 128}, LayerPixel(28, 15), 1)) << LayerPixel(28, 15);

    FillImage(Buffer(fLayerImage), kClear);
    Shadow(layer, 0.0f, 6.0f, 0.0f, 6.0f);
    ASSERT_TRUE(Render(layer));
    const uint8_t edge = LayerPixel(29, 15).a;
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255) << "a blurred edge is soft";
    EXPECT_GT(LayerPixel(31, 15).a, 0) << "and reaches beyond the silhouette";

    // Renders the layer afresh with a hard, unblurred shadow and returns the alpha of each pixel,
    // row by row. The noise settings are not touched here, so the second call picks up the noise
    // keyed in between.
    auto plain = [&]() {
        FillImage(Buffer(fLayerImage), kClear);
        Shadow(layer, 0.0f, 6.0f, 0.0f, 0.0f);
        Render(layer);
        std::vector<uint8_t> alphas;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                alphas.push_back(LayerPixel(x, y).a);
        return alphas;
    };
    const std::vector<uint8_t> without = plain();
    layer->fShadowNoiseAmp.SetValue(0, 4.0f);
    layer->fShadowNoiseScale.SetValue(0, 0.1f);
    EXPECT_NE(without, plain()) << "noise distorts the shadow's edge";
}

TEST_F(LayerRender, ShadingFallsInsideTheLayerAwayFromItsLight)
{
    SquareLayer* layer = AddLayer();
    layer->fLayerShading.SetValue(0, true);
    EXPECT_NEAR(7.0f * kPi / 4.0f, layer->fShadingAngle.Value(), 1e-4f) << "the default angle";
    // An offset of 3 at this diagonal angle is 3 * 0.707 = 2.12 pixels along each axis, which
    // comes out as the 2 pixels used below.
    layer->fShadingOffset.SetValue(0, Px(3.0f));
    layer->fShadingBlur.SetValue(0, 0.0f);
    layer->fShadingContraction.SetValue(0, 0.0f);
    layer->fShadingColor.SetValue(0, rgb_color{0, 255, 0, 255});
    ASSERT_TRUE(Render(layer));
    // The copy moves left and up by 2, so the right and bottom two rows are shaded.
    const rgb_color green = {0, 255, 0, 255};
    EXPECT_TRUE(SameColor(green, LayerPixel(23, 15))) << LayerPixel(23, 15);
    EXPECT_TRUE(SameColor(green, LayerPixel(20, 18))) << LayerPixel(20, 18);
    EXPECT_TRUE(SameColor(kSquare, LayerPixel(17, 12)));
    // The moved copy covers 15..21 x 10..16, so this is the last unshaded pixel on the diagonal.
    EXPECT_TRUE(SameColor(kSquare, LayerPixel(21, 16)));
    for (int32_t x : {14, 16, 24, 26})
        EXPECT_EQ(0, LayerPixel(x, 15).a) << "nothing outside the layer at " << x;
}

TEST_F(LayerRender, AnEmptyLayerGetsNoEffects)
{
    SquareLayer* layer = AddLayer();
    // The centre is at (20, 15), so the square would start at column 120 and nothing is drawn.
    layer->fRect = QV_Rect(100, 100, 101, 101);  // off the image
    Shadow(layer, 0.0f, 3.0f, 2.0f, 1.0f);
    layer->fLayerShading.SetValue(0, true);
    layer->fLayerOutline.SetValue(0, true);
    layer->fOutlineWidth.SetValue(0, Px(3.0f));
    layer->ambientOcclusion.SetValue(0, 0.1f);
    layer->fBlur.SetValue(0, 0.1f);
    layer->fAlpha.SetValue(0, 0.5f);
    ASSERT_TRUE(Render(layer));
    const QV_PixelBuffer image = Buffer(fLayerImage);
    // Whole 32-bit pixels are compared, so a colour left behind under zero alpha would fail as
    // well.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            ASSERT_EQ(0u, *reinterpret_cast<const uint32_t*>(image.PixelAt(x, y))) << x << ", " << y;
}

TEST_F(LayerRender, AmbientOcclusionDarkensTheLayerNearItsCreases)
{
    SquareLayer* layer = AddLayer();
    layer->ambientOcclusion.SetValue(0, Px(6.0f));
    // Begin and EndRender are called separately here, because the shape between them is painted by
    // hand instead of by the layer's RenderItem.
    ASSERT_TRUE(Begin(layer));
    // A solid block 5..34 x 5..24 with a clear notch 18..21 x 5..14 cut into its top.
    const QV_PixelBuffer image = Buffer(fLayerImage);
    FillImageRect(image, kSquare, 5, 5, 34, 24);
    FillImageRect(image, kClear, 18, 5, 21, 14);
    layer->EndRender(&fDoc, &fGraphics, Buffer(fTarget), &fLayerImage, Buffer(fScratch), &fSettings);
    // The first pixel touches the notch's left wall, the second lies far from the notch in the
    // solid part. Both were painted in the same colour, so a difference in red is the occlusion's
    // work.
    const rgb_color crease = LayerPixel(17, 10), open = LayerPixel(30, 22);
    EXPECT_EQ(255, crease.a);
    EXPECT_LT(crease.r, open.r) << crease << " " << open;
    EXPECT_EQ(0, LayerPixel(19, 8).a) << "the notch stays clear";
}

TEST_F(LayerRender, TheOutlineComesBeforeTheShadowAndOpacityComesLast)
{
    SquareLayer* layer = AddLayer();
    layer->fLayerOutline.SetValue(0, true);
    layer->fOutlineWidth.SetValue(0, Px(2.0f));
    layer->fOutlineColor.SetValue(0, rgb_color{0, 255, 0, 255});
    Shadow(layer, 0.0f, 5.0f, 0.0f, 0.0f);
    layer->fAlpha.SetValue(0, 0.5f);
    ASSERT_TRUE(Render(layer));
    // Square to 23, outline to 25, the outlined silhouette moved by 5 to 30.
    EXPECT_TRUE(SameColor(rgb_color{0, 255, 0, 128}, LayerPixel(25, 15), 1)) << LayerPixel(25, 15);
    // The shadow of the bare square would end at column 28. Reaching 30 shows that the outline was
    // already part of the silhouette.
    EXPECT_TRUE(SameColor(rgb_color{0, 0, 255, 128}, LayerPixel(30, 15), 1)) << LayerPixel(30, 15);
    EXPECT_EQ(0, LayerPixel(31, 15).a);
    // This pixel also lies over the shadow, which covers columns 20..30. With the opacity applied
    // before the shadow, blue would show through; the pure square colour at half alpha proves that
    // the finished picture was faded as a whole.
    EXPECT_TRUE(SameColor(rgb_color{200, 40, 10, 128}, LayerPixel(20, 15), 1)) << LayerPixel(20, 15);
}

TEST_F(LayerRender, TheBlurComesAfterTheShadow)
{
    SquareLayer* layer = AddLayer();
    Shadow(layer, 0.0f, 5.0f, 0.0f, 0.0f);
    // The radius is larger than the shadow's offset, so the blur reaches well past the shadow's
    // edge.
    layer->fBlur.SetValue(0, Px(8.0f));
    ASSERT_TRUE(Render(layer));
    // The shadow's far edge at column 28 is softened, and the blur spreads beyond it.
    EXPECT_LT(LayerPixel(28, 15).a, 255);
    EXPECT_GT(LayerPixel(30, 15).a, 0);
    EXPECT_GT(LayerPixel(30, 15).b, LayerPixel(30, 15).r) << "what spreads there is the shadow's colour";
}

TEST_F(LayerRender, LengthsFarOutOfRangeFromADocumentStillRender)
{
    // Neither a NaN nor 1e30 has an int32_t value, and converting one is undefined in C++, so
    // lengths must be bounded before they are turned into pixel counts.
    const float nan = std::nanf("");
    const struct {
        float offset, expansion, blur, outline, shading;
    } cases[] = {{1e30f, -1e30f, 1e30f, 1e9f, nan}, {-1e30f, 1e30f, nan, nan, 1e30f}, {nan, nan, -1e30f, -1e9f, -1e30f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        fLayerImage.Free();
        SquareLayer* layer = AddLayer();
        Shadow(layer, 1.0f, 0.0f, 0.0f, 0.0f);
        // These values go into the channels as they are, not through Px, and replace the zeros
        // that Shadow has just keyed.
        layer->fShadowOffset.SetValue(0, c.offset);
        layer->fShadowExpansion.SetValue(0, c.expansion);
        layer->fShadowBlur.SetValue(0, c.blur);
        layer->fLayerOutline.SetValue(0, true);
        layer->fOutlineWidth.SetValue(0, c.outline);
        layer->fLayerShading.SetValue(0, true);
        layer->fShadingOffset.SetValue(0, c.shading);
        layer->fShadingContraction.SetValue(0, c.shading);
        layer->fShadingBlur.SetValue(0, c.shading);
        layer->fBlur.SetValue(0, c.blur);
        // No pixel is checked: what counts is that each drawing comes to an end and reports an
        // image.
        ASSERT_TRUE(Render(layer));
    }
}

TEST_F(LayerRender, AGhostBlurFarOutOfRangeStillRenders)
{
    SquareLayer* layer = AddLayer();
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 2.0f);
    layer->fMotionBlurSkip.SetValue(0, 1.0f);
    layer->fMotionBlurRadius.SetValue(0, 1e30f);
    fDoc.SetCurFrame(5);
    Begin(layer);
    // Two ghosts one frame apart are drawn, for frames 3 and 4. The result of Begin is ignored,
    // since ghosts alone give the layer no image.
    EXPECT_EQ(2u, layer->fCalls.size());
    EXPECT_EQ(5, fDoc.fCurFrame);
}

// Renders with a global layer style in the settings. It derives from the plain render fixture
// because LayerRender's Px holds for a frame of 30 rows, not for this height.
class GlobalLayerStyle : public test::LayerRenderTest {
protected:
    // 243 pixels high: the styles' outline is 2 pixels wide, the cut-out shadow 1 pixel away.
    void SetUp() override
    {
        BuildAlphaTables();
        SetUpFrame(40, 243, 0);
        // SetUpFrame resets the settings and clears the style, so the style has to be set after
        // it.
        fSettings.fRenderStyle = &fStyle;
    }
    KavoRenderStyle fStyle;
};

// The square covers 17..23 x 119..125 (the centre row rounds down the image).
TEST_F(GlobalLayerStyle, HeavyOutlineDrawsABlackOutline)
{
    fStyle.fLayerStyle = RS_LAYER_HEAVY_OUTLINE;
    SquareLayer* layer = AddLayer();
    ASSERT_TRUE(Render(layer)) << "the style needs an image";
    // With a width of 2 the outline fills columns 24 and 25 beside the square's last column, 23,
    // and column 26 is clear.
    EXPECT_TRUE(SameColor(rgb_color{0, 0, 0, 255}, LayerPixel(25, 121))) << LayerPixel(25, 121);
    EXPECT_EQ(0, LayerPixel(26, 121).a);
    EXPECT_EQ(0, LayerPixel(28, 121).a) << "and no shadow";
    EXPECT_TRUE(SameColor(kSquare, LayerPixel(20, 121)));
}

TEST_F(GlobalLayerStyle, CutoutOutlinesInTheBackgroundOrPaperAndCastsAShadow)
{
    fStyle.fLayerStyle = RS_LAYER_CUTOUT;
    const rgb_color paper = {237, 237, 225, 255};
    // Gives the paper colour with its lightness moved by the given amount. The HSL values travel
    // in an rgb_color, with the lightness in its b field, and the sum is held within 0..255 before
    // it goes back into a byte.
    auto paperMoved = [&](int32_t by) {
        rgb_color hsl = RgbColorToHsl(paper);
        hsl.b = static_cast<uint8_t>(std::clamp(hsl.b + by, 0, 255));
        return HslColorToRgb(hsl);
    };
    // The background fills outline in the document's back colour, with alpha 220 when it shows
    // through. The other fills use paper whose lightness shift is randomNum - 24: 30 gives +6, 47
    // gives +23 and 0 gives -24.
    const struct {
        int32_t fillStyle;
        int32_t randomNum;
        rgb_color outline;
    } cases[] = {
        {RS_FILL_BACKGROUND, 0, rgb_color{30, 60, 90, 255}},
        {RS_FILL_BACKGROUND_SHOWTHROUGH, 0, rgb_color{30, 60, 90, 220}},
        {RS_FILL_NORMAL, 30, paperMoved(6)},
        {RS_FILL_CRAYON, 47, paperMoved(23)},
        {RS_FILL_NORMAL, 0, paperMoved(-24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fillStyle * 100 + c.randomNum);
        fLayerImage.Free();
        fStyle.fFillStyle = c.fillStyle;
        SquareLayer* layer = AddLayer();
        // The number is set by hand because the paper's lightness depends on it.
        layer->randomNum = c.randomNum;
        ASSERT_TRUE(Render(layer));
        // The square covers 17..23 x 119..125, the outline 15..25 x 117..127; the shadow,
        // moved right and down by 1, grown by 1 and blurred, lies under the whole outline.
        const rgb_color outline = LayerPixel(15, 117);
        if (c.outline.a == 255) {
            EXPECT_TRUE(SameColor(c.outline, outline, 1)) << outline;
        } else {
            // Showing the black shadow through: darker by the share the shadow added.
            EXPECT_GE(outline.a, 220);
            // A colour of alpha 220 over black keeps the share 220 / a of its value, where a is
            // the alpha of both together. For a = 240, a green of 60 would come out as 55.
            EXPECT_NEAR(c.outline.g * 220 / outline.a, outline.g, 2) << outline;
            EXPECT_NEAR(c.outline.b * 220 / outline.a, outline.b, 2) << outline;
        }
        EXPECT_EQ(0, LayerPixel(12, 114).a);
        // The outline ends at column 25. Its silhouette, moved by 1 and grown by 1, reaches column
        // 27, so the shadow is seen there alone: black and at most half opaque.
        const rgb_color shadow = LayerPixel(27, 122);
        EXPECT_GT(shadow.a, 0);
        EXPECT_LE(shadow.a, 128);
        EXPECT_EQ(0, shadow.r);
        EXPECT_EQ(0, LayerPixel(31, 122).a);
    }
}

TEST_F(GlobalLayerStyle, AppliesToBoneLayersAndToLayersOutsideBoneLayersButNotToGroups)
{
    fStyle.fLayerStyle = RS_LAYER_HEAVY_OUTLINE;
    auto* bone = new BoneLayer;
    fDoc.AddLayer(bone);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* boneChild = new SquareLayer;
    bone->AddLayer(boneChild);
    auto* groupChild = new SquareLayer;
    group->AddLayer(groupChild);
    // A bone layer takes the style as one piece and its children do not, so the two do not both
    // outline the same drawing. A group is passed over and its children take the style one by one.
    EXPECT_TRUE(bone->TakesGlobalLayerStyle(&fSettings));
    EXPECT_FALSE(group->TakesGlobalLayerStyle(&fSettings));
    EXPECT_FALSE(boneChild->TakesGlobalLayerStyle(&fSettings));
    EXPECT_TRUE(groupChild->TakesGlobalLayerStyle(&fSettings));
    EXPECT_FALSE(Begin(group));
    EXPECT_TRUE(Begin(groupChild));
    fStyle.fLayerStyle = RS_LAYER_NORMAL;
    EXPECT_FALSE(Begin(groupChild)) << "the normal style adds nothing";
    fSettings.fRenderStyle = nullptr;
    EXPECT_FALSE(groupChild->TakesGlobalLayerStyle(&fSettings));
}

// Adds what a layer with an HSV picture needs: registered image codecs, without which the picture
// could not be saved or loaded, and a temporary folder to keep it in.
class HsvImage : public LayerRender {
protected:
    void SetUp() override
    {
        LayerRender::SetUp();
        RegisterImageCodecs();
    }
    // A picture two pixels wide: the first shifts hue by +20 and lightness by -200, the second
    // saturation by -30.
    std::string WritePicture()
    {
        QV_BaseImage picture;
        EXPECT_EQ(0, picture.Allocate(2, 1, 32));
        const QV_PixelBuffer pixels = Buffer(picture);
        // The picture holds hue, saturation and lightness shifts in red, green and blue, with 128
        // as no shift: 148 raises the hue by 20. The rectangle's right and bottom edges are
        // included, so 0, 0, 0, 0 is one pixel.
        FillImageRect(pixels, rgb_color{148, 128, 0, 255}, 0, 0, 0, 0);
        FillImageRect(pixels, rgb_color{128, 98, 128, 255}, 1, 0, 1, 0);
        const std::string path = fFolder.Join("shift.png");
        EXPECT_EQ(0, SaveImageFile(picture, path.c_str(), PngFormatIndex, 0));
        return path;
    }
    test::TempFolder fFolder;
};

TEST_F(HsvImage, ShiftsHueSaturationAndLightnessByTheTiledPicture)
{
    SquareLayer* layer = AddLayer();
    layer->SetHsvImage(WritePicture().c_str());
    ASSERT_TRUE(Render(layer)) << "a loaded picture needs an image";
    uint8_t h, s, l;
    RgbToHsl(kSquare.r, kSquare.g, kSquare.b, h, s, l);
    rgb_color even, odd;
    // The square's lightness is (200 + 10) / 2 = 105, less than the amount taken off, so the
    // expected lightness is 0: the result is held at the bottom of the range instead of wrapping
    // round to a bright value.
    HslToRgb(static_cast<uint8_t>(h + 20), s, 0, even.r, even.g, even.b);
    HslToRgb(h, static_cast<uint8_t>(s - 30), l, odd.r, odd.g, odd.b);
    even.a = odd.a = 255;
    // The picture repeats from the image's left edge: even columns take its first pixel and odd
    // ones its second.
    EXPECT_TRUE(SameColor(even, LayerPixel(18, 15))) << LayerPixel(18, 15);
    EXPECT_TRUE(SameColor(odd, LayerPixel(19, 15))) << LayerPixel(19, 15);
    EXPECT_TRUE(SameColor(even, LayerPixel(20, 13))) << "tiled down the rows too";
}

TEST_F(HsvImage, OnlyARegularFileIsLoaded)
{
    const std::string pipe = fFolder.Join("pipe.png");
    // Opening a pipe that has no writer blocks, so this test would hang if the path were opened
    // before its kind is checked.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    for (const std::string& path : {pipe, fFolder.Path(), fFolder.Join("missing.png")}) {
        SCOPED_TRACE(path);
        SquareLayer* layer = AddLayer();
        layer->SetHsvImage(path.c_str());
        EXPECT_FALSE(Begin(layer)) << "no picture, so nothing needs an image";
        EXPECT_LE(layer->hsvImageCache.Width(), 0);
    }
}

TEST_F(LayerRender, APerspectiveShadowGoesBehindTheLayerInsideItsImage)
{
    SetUpFrame(40, 30, 5);
    SquareLayer* layer = AddLayer();
    layer->fPerspectiveShadow.SetValue(0, true);
    layer->fPerspectiveColor.SetValue(0, kBlue);
    layer->fPerspectiveBlur.SetValue(0, 0.0f);
    layer->fAlpha.SetValue(0, 0.5f);
    // A second context is supplied to show that the flattened pass runs without it and that it is
    // put back afterwards.
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    ASSERT_TRUE(Render(layer));

    // The layer draws itself first, and EndRender then calls RenderItem once more for the
    // flattened shape.
    ASSERT_EQ(2u, layer->fCalls.size());
    EXPECT_FALSE(layer->fCalls[0].perspectivePass);
    // This refers into the list of calls, which the second Render further down extends and may
    // move, so it must not be read after that.
    const test::SquareCall& flat = layer->fCalls[1];
    EXPECT_TRUE(flat.perspectivePass);
    EXPECT_TRUE(flat.skipPatches);
    EXPECT_FALSE(flat.auxContext);
    EXPECT_FALSE(layer->inPerspectiveShadowPass);
    EXPECT_FALSE(fSettings.fSkipPatches) << "restored";
    EXPECT_NE(nullptr, fSettings.fAuxGraphics);

    // In the 50 x 40 canvas the origin is at (25, 20): the square covers 22..28 x 17..23 and
    // the flattened one 17..33 x 22..25, behind it, both at the layer's opacity.
    EXPECT_TRUE(SameColor(rgb_color{200, 40, 10, 128}, LayerPixel(25, 22), 1)) << LayerPixel(25, 22);
    EXPECT_TRUE(SameColor(rgb_color{0, 0, 255, 128}, LayerPixel(25, 24), 1)) << LayerPixel(25, 24);
    EXPECT_TRUE(SameColor(rgb_color{0, 0, 255, 128}, LayerPixel(17, 22), 1)) << LayerPixel(17, 22);
    // The three checks lie one pixel outside the flattened rectangle, to its left, right and
    // bottom.
    EXPECT_EQ(0, LayerPixel(16, 22).a);
    EXPECT_EQ(0, LayerPixel(34, 22).a);
    EXPECT_EQ(0, LayerPixel(25, 26).a);

    // The shadow's image waits, emptied, for the next one of its size.
    QV_BaseImage spare;
    ASSERT_TRUE(fGraphics.fDrawing.TakeSpareImage(spare, 50, 40));
    const QV_PixelBuffer pixels = Buffer(spare);
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            ASSERT_EQ(0, pixels.PixelAt(x, y)[3]) << x << ", " << y;
    }
    // The image is given back so that the shadow drawn next can use it again.
    fGraphics.fDrawing.KeepSpareImage(spare);

    // Its blur is a fraction of the frame height, whatever the layer's scale.
    layer->fPerspectiveBlur.SetValue(0, Px(4.0f));
    FillImage(Buffer(fLayerImage), kClear);
    ASSERT_TRUE(Render(layer));
    EXPECT_GT(LayerPixel(16, 22).a, 0);
    // The edge pixel had alpha 128 without blur; now part of it has spread outwards, to column 16
    // among others.
    EXPECT_LT(LayerPixel(17, 22).a, 128);
}

TEST_F(LayerRender, ATopLevelLayerOfALayeredFileKeepsItsOpacityForTheFile)
{
    QV_PsdWriter writer;
    fSettings.fPsdWriter = &writer;
    SquareLayer* layer = AddLayer();
    layer->fAlpha.SetValue(0, 0.5f);
    ASSERT_TRUE(Render(layer));
    // The layer lies directly in the document, so its pixels stay opaque and are not faded by the
    // 0.5.
    EXPECT_EQ(255, LayerPixel(20, 15).a);

    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    auto* child = new SquareLayer;
    group->AddLayer(child);
    child->fAlpha.SetValue(0, 0.5f);
    FillImage(Buffer(fLayerImage), kClear);
    ASSERT_TRUE(Render(child));
    EXPECT_EQ(128, LayerPixel(20, 15).a) << "inside a group the pixels carry it";
}

// Draws ghosts of a moving dot. The frame is 60 pixels wide because at frame 10 the dot is 20
// columns right of the centre: in the usual 40 columns it would be at column 40, just outside,
// while here it is at 50.
class MotionBlur : public LayerRender {
protected:
    void SetUp() override
    {
        LayerRender::SetUp();
        SetUpFrame(60, 30, 0);
    }
    // A one-pixel dot that moves 2 pixels right per frame from column 30 (frame 0).
    SquareLayer* BlurredDot()
    {
        SquareLayer* layer = AddLayer();
        layer->fRect = QV_Rect(0, 0, 0, 0);
        layer->fStep = 2;
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, 3.0f);
        layer->fMotionBlurSkip.SetValue(0, 2.0f);
        layer->fMotionBlurAlphaStart.SetValue(0, 1.0f);
        layer->fMotionBlurAlphaEnd.SetValue(0, 0.25f);
        layer->fMotionBlurRadius.SetValue(0, 0.0f);
        layer->SetCurFrame(fDoc.fCurFrame);
        return layer;
    }
    // The document frames in the order in which the layer was drawn, which for ghosts is the order
    // in which they are laid over each other.
    std::vector<int32_t> DrawnFrames(const SquareLayer* layer) const
    {
        std::vector<int32_t> frames;
        for (const test::SquareCall& call : layer->fCalls)
            frames.push_back(call.docFrame);
        return frames;
    }
    // Ghosts go straight into the frame, so this reads the target rather than the layer's image,
    // in row 15, where the dot runs.
    uint8_t TargetAlpha(int32_t x) const { return PixelOf(fTarget, x, 15).a; }
};

TEST_F(MotionBlur, GhostsOfEarlierFramesFadeFromTheEndAlphaToTheStartAlpha)
{
    SquareLayer* layer = BlurredDot();
    fDoc.SetCurFrame(10);
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    EXPECT_FALSE(Begin(layer)) << "the ghosts need no image for the layer itself";
    // Three ghosts two frames apart before frame 10: 10 - 6, 10 - 4 and 10 - 2. The farthest comes
    // first, so nearer ghosts lie over it.
    EXPECT_EQ((std::vector<int32_t>{4, 6, 8}), DrawnFrames(layer));
    for (const test::SquareCall& call : layer->fCalls)
        EXPECT_FALSE(call.auxContext);
    // The dot is at column 30 + 2 * 4 = 38, and 0.25 * 255 = 63.75 is rounded to 64. The next
    // ghost, at column 42, gets 0.625 * 255 = 159.4, so 159.
    EXPECT_EQ(64, TargetAlpha(38)) << "frame 4, the farthest: the end alpha 0.25";
    EXPECT_EQ(159, TargetAlpha(42)) << "frame 6: halfway, 0.625";
    EXPECT_EQ(255, TargetAlpha(46)) << "frame 8, the nearest: the start alpha";
    EXPECT_EQ(0, TargetAlpha(50)) << "the layer's own frame is not a ghost";
    EXPECT_EQ(10, fDoc.fCurFrame);
    EXPECT_EQ(10, layer->CurFrame());
    EXPECT_FALSE(layer->inMotionBlurPass);
    EXPECT_LE(fLayerImage.Width(), 0) << "the ghosts' image is freed";
}

TEST_F(MotionBlur, FramesBeforeTheFirstAreSkippedButCount)
{
    SquareLayer* layer = BlurredDot();
    // The ghosts would be at frames -3, -1 and 1. The first two are left out but keep their places
    // in the fade, so frame 1 still gets the full start alpha.
    fDoc.SetCurFrame(3);
    Begin(layer);
    EXPECT_EQ((std::vector<int32_t>{1}), DrawnFrames(layer));
    EXPECT_EQ(255, TargetAlpha(32)) << "frame 1 is index 2, the nearest";
}

TEST_F(MotionBlur, AGhostWithEffectsIsFinishedWithThemAndBlurred)
{
    SquareLayer* layer = BlurredDot();
    layer->fAlpha.SetValue(0, 0.5f);
    layer->fMotionBlurRadius.SetValue(0, Px(4.0f));
    fDoc.SetCurFrame(10);
    EXPECT_TRUE(Begin(layer));
    EXPECT_EQ(3u, layer->fCalls.size()) << "three ghosts; the frame's own drawing comes later";
    const uint8_t centre = TargetAlpha(46);
    EXPECT_GT(centre, 0);
    // Without the blur the nearest ghost would have 1.0 * 0.5, that is 128.
    EXPECT_LT(centre, 128) << "half opacity, then spread by the blur";
    // The dot moves two columns per frame from column 30 and so falls on even columns; alpha in
    // column 47 can come from the blur alone.
    EXPECT_GT(TargetAlpha(47), 0);
}

TEST_F(MotionBlur, ARasterMadeDuringThePassIsDroppedAndTheJobsOwnPutBack)
{
    SquareLayer* layer = BlurredDot();
    // With this set, each RenderItem call replaces the raster in the settings, so the three ghosts
    // would destroy the job's own unless it is set aside first.
    layer->fMakesRaster = true;
    auto own = std::make_unique<QV_Raster3D>();
    // The bare pointer is kept for the comparison, since ownership moves into the settings on the
    // next line.
    QV_Raster3D* jobs = own.get();
    fSettings.fRaster3D = std::move(own);
    fDoc.SetCurFrame(10);
    Begin(layer);
    EXPECT_EQ(jobs, fSettings.fRaster3D.get());
}

TEST_F(MotionBlur, NoForwardStepMeansNoGhosts)
{
    // A skip of 0 would put each ghost on the layer's own frame. In the second case both values
    // are negative and their product is a plausible 6 frames, yet it must give no ghosts either.
    const struct {
        float frames, skip;
    } cases[] = {{3.0f, 0.0f}, {-3.0f, -2.0f}, {0.0f, 2.0f}};
    for (const auto& c : cases) {
        SquareLayer* layer = BlurredDot();
        layer->fMotionBlurFrames.SetValue(0, c.frames);
        layer->fMotionBlurSkip.SetValue(0, c.skip);
        fDoc.SetCurFrame(10);
        Begin(layer);
        EXPECT_TRUE(layer->fCalls.empty()) << c.frames << " " << c.skip;
    }
}

// Through the render manager: a plain layer draws into the frame itself, a shadowed one into
// the canvas-sized work image, which comes back into the frame with its shadow.
TEST(LayerRenderJob, APlainLayerDrawsStraightAndAShadowedOneThroughItsImage)
{
    // This test has no fixture, so it builds the alpha tables itself before anything is blended.
    BuildAlphaTables();
    KavoDoc doc;
    doc.SetShape(20, 10);
    doc.fBackColor = rgb_color{255, 255, 255, 255};
    QV_BaseImage target;
    ASSERT_EQ(0, target.Allocate(20, 10, 32));
    RenderSettings settings;
    settings.fDocument = &doc;
    settings.fTarget = &target;
    settings.fLayerEffects = true;
    settings.fFormat = -1;

    auto* plain = new SquareLayer;
    // The origin is at (10, 5) in the 20 x 10 frame, so this square covers 2..3 x 4..5. The
    // shadowed one covers 10..11 x 4..5, and its shadow, moved by 3, columns 13..14.
    plain->fRect = QV_Rect(-8, -1, -7, 0);
    doc.AddLayer(plain);
    auto* shadowed = new SquareLayer;
    shadowed->fRect = QV_Rect(0, -1, 1, 0);
    shadowed->fLayerShadow.SetValue(0, true);
    shadowed->fShadowAngle.SetValue(0, 0.0f);
    shadowed->fShadowOffset.SetValue(0, 0.3f);  // 3 pixels
    shadowed->fShadowBlur.SetValue(0, 0.0f);
    shadowed->fShadowExpansion.SetValue(0, 0.0f);
    shadowed->fShadowColor.SetValue(0, kBlue);
    doc.AddLayer(shadowed);

    KavoRenderMgr manager;
    manager.SetSettings(&settings);
    // RenderFrame works in steps and returns false when the frame is done; the limit ends the test
    // if it never does.
    for (int32_t steps = 0; manager.RenderFrame(); ++steps)
        ASSERT_LT(steps, 1000);
    ASSERT_EQ(1u, plain->fCalls.size());
    ASSERT_EQ(1u, shadowed->fCalls.size());
    EXPECT_EQ(20, plain->fCalls[0].pixelsWidth) << "the frame itself";
    // The margin is read back from the settings after the run rather than assumed.
    EXPECT_EQ(20 + 2 * settings.fMargin, shadowed->fCalls[0].pixelsWidth);

    QV_PixelBuffer frame;
    target.GetPixelBuffer(frame);
    // Pixels are stored as blue, green, red, alpha, so red and blue are swapped for the
    // comparison.
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* pixel = frame.PixelAt(x, y);
        return rgb_color{pixel[2], pixel[1], pixel[0], pixel[3]};
    };
    EXPECT_TRUE(SameColor(kSquare, at(2, 5))) << at(2, 5);
    EXPECT_TRUE(SameColor(kSquare, at(10, 5))) << at(10, 5);
    EXPECT_TRUE(SameColor(kSquare, at(11, 4)));
    EXPECT_TRUE(SameColor(kBlue, at(14, 5))) << at(14, 5);
    EXPECT_TRUE(SameColor(rgb_color{255, 255, 255, 255}, at(15, 5))) << at(15, 5);
}

} // namespace

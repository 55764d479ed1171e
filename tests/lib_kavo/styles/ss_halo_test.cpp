// The halo effect: its queries, records and rendering on small 32-bit images.
#include "lib_kavo/styles/ss_halo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

// Checks the halo effect by what a new object reports, by its text record after saving and
// loading, and by the pixels it writes. The rendering tests share a fixture that draws a small
// shape, runs the effect with a scratch buffer and reads the same image back, because the effect
// draws in place. Make therefore has to run again before a case that needs an untouched shape. One
// test compares the effect with a slow reference that spells out its steps. Lengths are fractions
// of the frame height, so the tests divide pixels by this constant.
constexpr float kFrame = 486.0f;
constexpr uint32_t kGrey = 0xFF808080u;
// Pixels are packed as alpha, red, green, blue from the high byte down, so this is the opaque halo
// colour {255, 255, 0, 255} as it lands in the image.
constexpr uint32_t kYellow = 0xFFFFFF00u;

// An image holding an opaque grey square over pixels 10 to 25 (or wholly opaque), with a
// scratch buffer of junk and a document whose frame is 486 pixels high.
class HaloRenderTest : public ::testing::Test {
protected:
    void SetUp() override { Make(48, 48, false); }

    // Replaces both images, so a test can start each case from a fresh shape. Image and scratch
    // get the same size; a scratch buffer smaller than the image makes the effect draw nothing.
    void Make(int32_t width, int32_t height, bool opaque)
    {
        BuildAlphaTables();
        // The document height stays 486 whatever the image height is. A length of 3 / 486 is
        // therefore 3 pixels at scale 1, even on a 20-pixel image.
        document.SetShape(width, static_cast<int32_t>(kFrame));
        image = std::make_unique<FilledImage>(width, height, 32);
        // The junk gives every scratch pixel a nonzero alpha of 9, so a band pixel that is read
        // without being written first can show up in the result.
        scratch = std::make_unique<FilledImage>(width, height, 32, test::ColorOf(9, 9, 9, 9));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (opaque || InSquare(x, y))
                    image->SetRaw(x, y, kGrey);
            }
        }
    }
    // Both ends are included, so the square is 16 by 16 pixels and an untouched one counts 256
    // grey pixels.
    static bool InSquare(int32_t x, int32_t y) { return x >= 10 && x <= 25 && y >= 10 && y <= 25; }

    // Draws into the image in place with an empty rect, an empty bounding box and no graphics
    // object; the expected pixels depend on none of them. A second call without Make works on the
    // result of the first.
    void Render(SS_Halo& halo, float scale = 1.0f, KavoLayer* layer = nullptr)
    {
        halo.Render(nullptr, &image->buffer, QV_Rect(), QV_BoundingBox(), &scratch->buffer, &document, layer, scale,
                    nullptr, true);
    }
    int Alpha(int32_t x, int32_t y) const { return static_cast<int>(image->Raw(x, y) >> 24); }
    // Counts the pixels beyond the square that have any alpha at all. It is only meaningful after
    // Make with opaque set to false, since a wholly opaque image has coverage everywhere.
    int OutsideCovered() const
    {
        int count = 0;
        for (int32_t y = 0; y < image->buffer.height; ++y) {
            for (int32_t x = 0; x < image->buffer.width; ++x)
                count += !InSquare(x, y) && Alpha(x, y) != 0;
        }
        return count;
    }

    KavoDoc document;
    std::unique_ptr<FilledImage> image;
    std::unique_ptr<FilledImage> scratch;
};

// The smallest length that comes to at least the pixels at this scale in a 486-pixel frame, so
// a threshold such as half a pixel is met exactly despite the division.
float LengthReaching(float pixels, float scale)
{
    float length = pixels / kFrame;
    // The division may round down, leaving the product just under the threshold. Each pass moves
    // to the next larger float until it is reached. For 0 the condition is false at once and 0 is
    // returned.
    while (length * kFrame * scale < pixels * scale)
        length = std::nextafter(length, 1e30f);
    return length;
}

// The effect as written out step by step over the whole scratch buffer: the square window's
// minimum by brute force, solid where the window does not fit, then remap, blur and draw.
void ReferenceHalo(const QV_PixelBuffer& image, const FilledImage& shape, int32_t scratchWidth, int32_t scratchHeight,
                   int32_t inset, int32_t blur, rgb_color color, bool haloOnly)
{
    // The band has the size of the scratch buffer, not of the image, because the blur also draws
    // on the solid band beyond the image's edges.
    FilledImage band(scratchWidth, scratchHeight, 32);
    for (int32_t y = 0; y < scratchHeight; ++y) {
        for (int32_t x = 0; x < scratchWidth; ++x) {
            int alpha = 255;
            // The window is 2 * inset + 1 pixels wide and must lie wholly inside the image. With
            // inset 2 and width 24 it fits for x from 2 to 21; elsewhere the alpha stays 255.
            if (x - inset >= 0 && x + inset < image.width && y - inset >= 0 && y + inset < image.height) {
                int lowest = 255;
                for (int32_t wy = y - inset; wy <= y + inset; ++wy) {
                    for (int32_t wx = x - inset; wx <= x + inset; ++wx)
                        lowest = std::min(lowest, static_cast<int>(shape.Raw(wx, wy) >> 24));
                }
                // Inverting the minimum makes the band strong near an edge: one transparent pixel
                // in the window gives 255, a window of opaque pixels gives 0, and a lowest alpha
                // of 128 gives 127.
                alpha = 255 - lowest;
            }
            band.SetRaw(x, y, (uint32_t(alpha) << 24) | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b);
        }
    }
    // Scales the band's alpha from 0..255 to 0..color.a, so with a colour alpha of 100 a solid
    // pixel becomes 100. At 255 the range would not change, so the step is skipped. It comes
    // before the blur, which then averages the scaled values.
    if (color.a < 255)
        RemapImageAlpha(band.buffer, 0, 255, color.a);
    if (blur > 0)
        BoxBlurImageAlpha(band.buffer, blur);
    // Halo only gives the image the band's colour and the lower of the two alphas, so parts
    // without band turn transparent. Otherwise the band is drawn over the image and the shape
    // stays visible beneath it.
    if (haloOnly)
        CopyImageMinAlpha(band.buffer, image, 0, 0);
    else
        CompositeImage(band.buffer, image, 0, 0, false);
}

} // namespace

TEST(SS_HaloTest, DefaultsConstructorChannelsAndQueries)
{
    SS_Halo halo;
    EXPECT_EQ(halo.StyleType(), SS_TYPE_HALO);
    // The defaults are a sixtieth and a thirtieth of the frame height: 8.1 and 16.2 pixels in a
    // 486-pixel frame.
    EXPECT_FLOAT_EQ(halo.fInsetRadius.GetValue(0), 0.016666668f);
    EXPECT_FLOAT_EQ(halo.fBlurRadius.GetValue(0), 0.033333335f);
    const rgb_color color = halo.fHaloColor.GetValue(0).AsColorStruct();
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 255);
    EXPECT_EQ(color.b, 0);
    EXPECT_EQ(color.a, 255);
    EXPECT_FALSE(halo.fHaloOnly);
    // The count is asserted before the loop below, which dereferences channels 0 to 2. Indexes on
    // either side of that range give null.
    ASSERT_EQ(halo.CountChannels(), 3);
    EXPECT_EQ(halo.Channel(0), &halo.fInsetRadius);
    EXPECT_EQ(halo.Channel(1), &halo.fBlurRadius);
    EXPECT_EQ(halo.Channel(2), &halo.fHaloColor);
    EXPECT_EQ(halo.Channel(3), nullptr);
    EXPECT_EQ(halo.Channel(-1), nullptr);
    for (int32_t index = 0; index < 3; ++index) {
        ASSERT_EQ(halo.Channel(index)->CountKeys(), 1);
        EXPECT_EQ(halo.Channel(index)->GetKeyWhen(0), 0) << "defaults are keys at frame 0";
    }
    EXPECT_FLOAT_EQ(halo.Extent(), 0.0f) << "the band lies inside the shape";
    EXPECT_FALSE(halo.HasEditorPreview());
    EXPECT_FALSE(halo.IsPositionDependent());

    K_Style style;
    // The two setters fill different slots, the fill's effect and the line's. Each gets its own
    // values, so a mix-up between the slots or between the arguments shows below.
    style.SetHalo(0.125f, 0.25f, rgb_color{1, 2, 3, 4}, true);
    style.SetStrokeHalo(0.5f, 0.75f, rgb_color{5, 6, 7, 8}, false);
    ASSERT_NE(style.fFillEffect1, nullptr);
    ASSERT_NE(style.fLineEffect, nullptr);
    ASSERT_EQ(style.fFillEffect1->StyleType(), SS_TYPE_HALO);
    ASSERT_EQ(style.fLineEffect->StyleType(), SS_TYPE_HALO);
    auto* fill = static_cast<SS_Halo*>(style.fFillEffect1);
    auto* line = static_cast<SS_Halo*>(style.fLineEffect);
    EXPECT_FLOAT_EQ(fill->fInsetRadius.GetValue(0), 0.125f);
    EXPECT_EQ(fill->fHaloColor.GetValue(0).AsColorStruct().a, 4);
    EXPECT_TRUE(fill->fHaloOnly);
    EXPECT_FLOAT_EQ(line->fBlurRadius.GetValue(0), 0.75f);
    EXPECT_FALSE(line->fHaloOnly);
}

TEST(SS_HaloTest, RecordsRoundTripAtVersion32AndTheOldPlainFormReadsAsFrameZeroKeys)
{
    SS_Halo halo(0.0625f, 0.125f, rgb_color{10, 20, 30, 40}, true);
    // A second key at frame 7 makes the record carry more than the single frame-0 key the
    // constructor sets, so the round trip also covers keyed values.
    halo.fBlurRadius.SetValue(7, 0.5f);
    const std::string written = test::WrittenText([&](QV_IoStream& stream) { halo.Save(stream); });
    // The last 7 characters are two tabs, the four letters of the flag and one blank.
    EXPECT_EQ(written.substr(written.size() - 7), "\t\ttrue ");
    QV_MemStream stream;
    test::FillStream(stream, written, 32);
    SS_Halo read;
    ASSERT_TRUE(read.Load(stream));
    // Saving the loaded object must give the same text again, which compares every written value
    // at once without listing them.
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& out) { read.Save(out); }), written);
    EXPECT_FLOAT_EQ(read.fBlurRadius.GetValue(7), 0.5f);

    // With 15 in place of 32 the record is a plain list: inset, blur, the four colour components
    // and the halo-only flag, with no key blocks.
    test::FillStream(stream, "0.02 0.04 255 0 0 255 true", 15);
    SS_Halo old;
    ASSERT_TRUE(old.Load(stream));
    EXPECT_FLOAT_EQ(old.fInsetRadius.GetValue(0), 0.02f);
    EXPECT_FLOAT_EQ(old.fBlurRadius.GetValue(0), 0.04f);
    const rgb_color red = old.fHaloColor.GetValue(0).AsColorStruct();
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    EXPECT_EQ(red.a, 255);
    EXPECT_TRUE(old.fHaloOnly);
    EXPECT_NE(test::WrittenText([&](QV_IoStream& out) { old.Save(out); }).find("keys 1"), std::string::npos)
        << "saving writes channel blocks";
}

TEST_F(HaloRenderTest, TheBandCoversTheShapeWithinTheInsetOfItsEdgeAndNothingOutside)
{
    SS_Halo halo(3.0f / kFrame, 0.0f, rgb_color{255, 255, 0, 255}, false);
    Render(halo);
    for (int32_t y = 10; y <= 25; ++y) {
        for (int32_t x = 10; x <= 25; ++x) {
            // An inset of 3 gives a 7-pixel window. At x = 13 it spans 10 to 16, all opaque, so
            // there is no band; at x = 12 it reaches the transparent column 9 and the band is
            // solid.
            const bool deep = x >= 13 && x <= 22 && y >= 13 && y <= 22;
            EXPECT_EQ(image->Raw(x, y), deep ? kGrey : kYellow) << x << "," << y;
        }
    }
    EXPECT_EQ(OutsideCovered(), 0);
}

TEST_F(HaloRenderTest, AnInsetRoundingToZeroTakesEachPixelsOwnAlpha)
{
    // With a one-pixel window, an alpha of 0x80 (128) gives a band of 255 - 128 = 127. The lower
    // of 128 and 127 is 0x7F, the alpha expected below.
    image->SetRaw(17, 17, 0x80808080u);
    SS_Halo halo(0.4f / kFrame, 0.0f, rgb_color{255, 255, 0, 255}, true);
    Render(halo);
    // Halo only: the image keeps the lower of its alpha and the band's 255 - own alpha.
    EXPECT_EQ(image->Raw(17, 17), 0x7FFFFF00u);
    EXPECT_EQ(image->Raw(12, 12), 0x00FFFF00u) << "the band is empty inside an opaque shape";
    EXPECT_EQ(OutsideCovered(), 0);
}

TEST_F(HaloRenderTest, NearTheImageBorderTheBandIsSolidBeforeTheRemap)
{
    struct Case {
        uint8_t colorAlpha;
        uint32_t border;
    };
    // The solid border goes through the remap like the rest of the band: 255 stays 255 for the
    // first colour and becomes 100, or 0x64, for the second. A border set after the remap would
    // stay at 255.
    for (const Case& c : {Case{255, 0xFF00FF00u}, Case{100, 0x6400FF00u}}) {
        Make(24, 20, true);
        SS_Halo halo(2.0f / kFrame, 0.0f, rgb_color{0, 255, 0, c.colorAlpha}, true);
        Render(halo);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 24; ++x) {
                const bool border = x < 2 || x > 21 || y < 2 || y > 17;
                EXPECT_EQ(image->Raw(x, y), border ? c.border : 0x0000FF00u) << x << "," << y;
            }
        }
    }
}

TEST_F(HaloRenderTest, BlurStartsAtHalfAPixel)
{
    struct Case {
        float blurPixels;
        float scale;
        bool blurs;
    };
    // The threshold applies to the scaled length: 0.25 pixels at scale 2 is 0.5 and blurs, while
    // 0.4 at scale 1 does not. Both 0.5 and 1.4 come out as radius 1.
    const Case cases[] = {{0.4f, 1.0f, false}, {0.0f, 1.0f, false}, {-5.0f, 1.0f, false},
                          {0.5f, 1.0f, true},  {0.25f, 2.0f, true}, {1.4f, 1.0f, true}};
    std::unique_ptr<FilledImage> radiusOne;
    for (const Case& c : cases) {
        Make(48, 48, false);
        // With inset 0 the opaque square has no band of its own, so any change inside it must come
        // from the blur carrying in the solid band around it.
        SS_Halo halo(0.0f, LengthReaching(c.blurPixels, c.scale), rgb_color{255, 255, 0, 255}, false);
        Render(halo, c.scale);
        if (!c.blurs) {
            EXPECT_EQ(image->CountPixels(kGrey), 16 * 16) << c.blurPixels;
            continue;
        }
        // The band outside the shape bleeds one box radius into its edge.
        EXPECT_NE(image->Raw(10, 17), kGrey) << c.blurPixels;
        EXPECT_EQ(image->Raw(17, 17), kGrey) << c.blurPixels;
        // The first blurred case becomes the model for the later ones. It is copied because Make
        // replaces the image in the next pass.
        if (!radiusOne) {
            radiusOne = std::make_unique<FilledImage>(48, 48, 32);
            for (int32_t y = 0; y < 48; ++y) {
                for (int32_t x = 0; x < 48; ++x)
                    radiusOne->SetRaw(x, y, image->Raw(x, y));
            }
        }
        EXPECT_TRUE(image->SamePixels(*radiusOne)) << c.blurPixels << " blurs with radius 1";
        EXPECT_EQ(OutsideCovered(), 0) << c.blurPixels;
    }
}

TEST_F(HaloRenderTest, AnInvisibleColourLeavesTheShapeOrWithHaloOnlyHidesIt)
{
    SS_Halo halo(3.0f / kFrame, 4.0f / kFrame, rgb_color{255, 0, 0, 0}, false);
    Render(halo);
    EXPECT_EQ(image->CountPixels(kGrey), 16 * 16);
    EXPECT_EQ(OutsideCovered(), 0);

    // The second render starts from the grey square that the first one left unchanged. The band's
    // alpha is 0 everywhere after the remap, so the lower alpha is 0 for each pixel while the
    // colour becomes red.
    halo.fHaloOnly = true;
    Render(halo);
    EXPECT_EQ(image->CountPixels(0x00FF0000u), 48 * 48) << "every pixel transparent";
    EXPECT_EQ(Alpha(17, 17), 0);
}

TEST_F(HaloRenderTest, TheDefaultHaloAddsNothingOutsideTheShapeInEitherMode)
{
    for (bool haloOnly : {false, true}) {
        Make(48, 48, false);
        // The default inset gives a 17-pixel window, wider than the 16-pixel square, so each
        // window inside the shape touches a transparent pixel and the band is solid across it
        // before the blur.
        SS_Halo halo;
        halo.fHaloOnly = haloOnly;
        Render(halo);
        EXPECT_EQ(OutsideCovered(), 0) << haloOnly;
        // Eight pixels of inset and a 16-pixel blur reach the middle of a 16-pixel square.
        EXPECT_NE(image->Raw(17, 17) & 0xFFFFFFu, 0x808080u) << haloOnly;
    }
}

TEST_F(HaloRenderTest, ChannelsFollowTheLayersFrame)
{
    MeshLayer layer;
    SS_Halo halo(0.0f, 0.0f, rgb_color{255, 255, 0, 255}, false);
    // The constructor's values are the keys at frame 0. At frame 10 the band is 3 pixels wide and
    // blue, covering columns 10 to 12 and leaving column 13 grey.
    halo.fInsetRadius.SetValue(10, 3.0f / kFrame);
    halo.fHaloColor.SetValue(10, rgb_color{0, 0, 255, 255});
    layer.SetCurFrame(10);
    Render(halo, 1.0f, &layer);
    EXPECT_EQ(image->Raw(10, 10), 0xFF0000FFu);
    EXPECT_EQ(image->Raw(12, 17), 0xFF0000FFu);
    EXPECT_EQ(image->Raw(13, 17), kGrey);

    Make(48, 48, false);
    layer.SetCurFrame(0);
    Render(halo, 1.0f, &layer);
    EXPECT_EQ(image->CountPixels(kGrey), 16 * 16) << "inset 0 at frame 0";
}

// The band is worked out only as far beyond the image as the blur reaches, and through the
// square filter rather than window by window: the result must equal the step-by-step effect
// over the whole scratch buffer, for an image inside a larger target as in the final render.
TEST_F(HaloRenderTest, TheResultMatchesTheStepByStepEffectOverTheWholeScratch)
{
    struct Case {
        int32_t inset;
        int32_t blur;
        uint8_t colorAlpha;
        bool haloOnly;
    };
    // The cases include the extremes: inset 20 needs a 41-pixel window, which fits nowhere in the
    // image, and a blur of 200 reaches past the whole 64 by 48 scratch buffer.
    const Case cases[] = {
        {0, 0, 255, false}, {0, 4, 255, false}, {2, 0, 255, true},  {3, 5, 255, false},  {1, 1, 200, true},
        {2, 3, 100, false}, {5, 16, 255, true}, {8, 40, 255, false}, {20, 2, 255, false}, {4, 200, 60, true},
    };
    constexpr int32_t kTargetWidth = 64, kTargetHeight = 48;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.inset) + "/" + std::to_string(c.blur) + "/"
            + std::to_string(c.colorAlpha) + (c.haloOnly ? " halo only" : "");
        FilledImage target(kTargetWidth, kTargetHeight, 32);
        FilledImage expected(kTargetWidth, kTargetHeight, 32);
        FilledImage work(kTargetWidth, kTargetHeight, 32, test::ColorOf(9, 9, 9, 9));
        // A disc that runs off the image's right edge, with soft pixels along its rim.
        for (int32_t y = 0; y < kTargetHeight; ++y) {
            for (int32_t x = 0; x < kTargetWidth; ++x) {
                const float distance = std::hypot(static_cast<float>(x - 36), static_cast<float>(y - 20));
                // Alpha falls by 96 per pixel towards the rim: 192 at distance 12, 96 at 13 and 0
                // from 14 on. Further in, the clamp holds it at 255.
                const int alpha = std::clamp(static_cast<int>((14.0f - distance) * 96.0f), 0, 255);
                const uint32_t pixel = alpha ? (uint32_t(alpha) << 24) | 0x206080u : 0u;
                target.SetRaw(x, y, pixel);
                expected.SetRaw(x, y, pixel);
            }
        }
        QV_PixelBuffer image, expectedImage;
        ASSERT_EQ(PixelBufferRect(8, 6, 41, 33, false, target.buffer, image), 0);
        ASSERT_EQ(PixelBufferRect(8, 6, 41, 33, false, expected.buffer, expectedImage), 0);
        // A separate copy of the image's part of the target, shifted by the same 8 and 6, gives
        // the reference the untouched alpha while it draws into the expected target.
        FilledImage shape(image.width, image.height, 32);
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x)
                shape.SetRaw(x, y, expected.Raw(x + 8, y + 6));
        }
        const rgb_color color{250, 40, 10, c.colorAlpha};
        ReferenceHalo(expectedImage, shape, kTargetWidth, kTargetHeight, c.inset, c.blur, color, c.haloOnly);

        SS_Halo halo(static_cast<float>(c.inset) / kFrame, static_cast<float>(c.blur) / kFrame, color, c.haloOnly);
        halo.Render(nullptr, &image, QV_Rect(), QV_BoundingBox(), &work.buffer, &document, nullptr, 1.0f, nullptr,
                    true);
        // Comparing the whole targets rather than the image area also catches a write that strays
        // beyond the image.
        ASSERT_TRUE(target.SamePixels(expected)) << label;
    }
}

TEST_F(HaloRenderTest, MissingOrSmallBuffersAndWildValuesAreSafe)
{
    SS_Halo halo(3.0f / kFrame, 2.0f / kFrame, rgb_color{255, 255, 0, 255}, false);
    FilledImage small(20, 20, 32);
    halo.Render(nullptr, &image->buffer, QV_Rect(), QV_BoundingBox(), &small.buffer, &document, nullptr, 1.0f, nullptr,
                true);
    halo.Render(nullptr, &image->buffer, QV_Rect(), QV_BoundingBox(), nullptr, &document, nullptr, 1.0f, nullptr, true);
    halo.Render(nullptr, nullptr, QV_Rect(), QV_BoundingBox(), &scratch->buffer, &document, nullptr, 1.0f, nullptr,
                true);
    halo.Render(nullptr, &image->buffer, QV_Rect(), QV_BoundingBox(), &scratch->buffer, nullptr, nullptr, 1.0f,
                nullptr, true);
    // One check serves the four calls above: had any of them drawn, the 3-pixel inset would have
    // coloured the square's edge, and no later call would turn it grey again.
    EXPECT_EQ(image->CountPixels(kGrey), 16 * 16);

    struct Case {
        float inset;
        bool allBand;
    };
    // An inset wider than the image leaves no window inside it: the whole shape is band.
    // Negative and undefined insets count as the one-pixel window.
    for (const Case& c : {Case{1e30f, true}, Case{100.0f / kFrame, true}, Case{-1e30f, false},
                          Case{std::nanf(""), false}, Case{-3.0f / kFrame, false}}) {
        Make(48, 48, false);
        SS_Halo wild(c.inset, 0.0f, rgb_color{255, 255, 0, 255}, false);
        Render(wild);
        EXPECT_EQ(image->CountPixels(c.allBand ? kYellow : kGrey), 16 * 16) << c.inset;
        EXPECT_EQ(OutsideCovered(), 0) << c.inset;
    }
    // Only the outside is checked here: whatever blur these values lead to, the halo must not add
    // coverage beyond the shape.
    for (float blur : {1e30f, std::nanf(""), -1e30f}) {
        Make(48, 48, false);
        SS_Halo wild(3.0f / kFrame, blur, rgb_color{255, 255, 0, 255}, false);
        Render(wild);
        EXPECT_EQ(OutsideCovered(), 0) << blur;
    }
}

// Tests for the nine layer blend modes.
#include "framework/graphics/filters/imageblendmodes.h"

#include <gtest/gtest.h>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::Pixel;
using test::TestImage;

using BlendOperation = void (*)(const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t, int32_t, bool);

struct NamedMode {
    const char* name;
    int number;
    BlendOperation operation;
};

// The order matters: the numbering test expects each entry's number to be its index plus one. Most
// tests below loop over this table, so a mode added here is covered by them too.
const NamedMode kModes[] = {
    { "multiply", BM_MULTIPLY, BlendImageMultiply },       { "screen", BM_SCREEN, BlendImageScreen },
    { "overlay", BM_OVERLAY, BlendImageOverlay },          { "add", BM_ADD, BlendImageAdd },
    { "difference", BM_DIFFERENCE, BlendImageDifference }, { "hue", BM_HUE, BlendImageHue },
    { "saturation", BM_SATURATION, BlendImageSaturation }, { "color", BM_COLOR, BlendImageColor },
    { "luminosity", BM_LUMINOSITY, BlendImageLuminosity },
};

class ImageBlendModes : public test::ImageTest {};

// Blends one pixel over another at offset 0, 0 and returns the destination afterwards. Both images
// are new on each call, so no result carries over from one case to the next.
Pixel BlendOne(BlendOperation operation, const Pixel& source, const Pixel& dest, bool keepCoverage = false)
{
    TestImage sourceImage(1, 1);
    sourceImage.Set(0, 0, source);
    TestImage destImage(1, 1);
    destImage.Set(0, 0, dest);
    operation(sourceImage.Buffer(), destImage.Buffer(), 0, 0, keepCoverage);
    return destImage.Get(0, 0);
}

// Equal channels have no saturation, which lets the same pixel serve the channel modes and the HSL
// modes. Alpha is opaque unless given.
Pixel Grey(int value, int alpha = 255)
{
    return Bgra(value, value, value, alpha);
}

} // namespace

TEST_F(ImageBlendModes, AreNumberedOneToNineAfterNormal)
{
    EXPECT_EQ(BM_NORMAL, 0);
    for (size_t i = 0; i < sizeof(kModes) / sizeof(kModes[0]); ++i)
        EXPECT_EQ(kModes[i].number, static_cast<int>(i) + 1) << kModes[i].name;
}

TEST_F(ImageBlendModes, PerChannelModesCombineSolidPixels)
{
    struct ModeCase {
        const char* name;
        BlendOperation operation;
        int source, dest, expected;
    };
    // Overlay changes its formula between destination 127 and 128, and the two cases sit on either
    // side. Their results fit a division by 256: 2 * 255 * 127 / 256 = 253, and on the other side
    // 255 - 253 = 2. Exact arithmetic over 255 would give 254 and 1. Add stops at 255 instead of
    // wrapping 300 round to 44, and difference gives 70 whichever pixel is the larger.
    const ModeCase cases[] = {
        { "multiply by white keeps the destination", BlendImageMultiply, 255, 93, 93 },
        { "multiply by black gives black", BlendImageMultiply, 0, 93, 0 },
        { "multiply", BlendImageMultiply, 128, 200, Mul(128, 200) },
        { "screen with black keeps the destination", BlendImageScreen, 0, 93, 93 },
        { "screen with white gives white", BlendImageScreen, 255, 93, 255 },
        { "overlay of white on 127", BlendImageOverlay, 255, 127, 253 },
        { "overlay of black on 128", BlendImageOverlay, 0, 128, 2 },
        { "add caps at white", BlendImageAdd, 200, 100, 255 },
        { "add", BlendImageAdd, 20, 100, 120 },
        { "difference", BlendImageDifference, 30, 100, 70 },
        { "difference the other way", BlendImageDifference, 100, 30, 70 },
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(BlendOne(c.operation, Grey(c.source), Grey(c.dest, 255)), Grey(c.expected)) << c.name;
}

TEST_F(ImageBlendModes, PerChannelModesTreatEachChannelOnItsOwn)
{
    // Both pixels are opaque, so the result is the plain distance in each channel: 30 - 10 = 20,
    // 200 - 50 = 150 and 255 - 0 = 255.
    EXPECT_EQ(BlendOne(BlendImageDifference, Bgra(10, 200, 0, 255), Bgra(30, 50, 255, 255)), Bgra(20, 150, 255, 255));
}

TEST_F(ImageBlendModes, HueOfRedOverGreyStaysGrey)
{
    // The hue comes from the red source but the saturation from the grey destination. That
    // saturation is 0, so the hue has no effect and the lightness 120 comes back unchanged.
    const Pixel result = BlendOne(BlendImageHue, Bgra(0, 0, 255, 255), Grey(120));
    EXPECT_EQ(result, Grey(120));
}

TEST_F(ImageBlendModes, LuminosityKeepsTheDestinationsHueAndSaturation)
{
    const Pixel blue = Bgra(230, 40, 20, 255);
    const Pixel result = BlendOne(BlendImageLuminosity, Grey(128), blue);
    uint8_t blueHue, blueSaturation, blueLightness, hue, saturation, lightness;
    RgbToHsl(blue.r, blue.g, blue.b, blueHue, blueSaturation, blueLightness);
    uint8_t red, green, blueChannel;
    // The source is grey 128, so its lightness is 128, and the destination gives the other two
    // components. Building the expected colour with the same conversion makes the rounding match
    // exactly.
    HslToRgb(blueHue, blueSaturation, 128, red, green, blueChannel);
    EXPECT_EQ(result, Bgra(blueChannel, green, red, 255));
    RgbToHsl(result.r, result.g, result.b, hue, saturation, lightness);
    // Going to RGB bytes and back to HSL rounds twice, so hue and lightness may each be off by
    // one.
    EXPECT_NEAR(hue, blueHue, 1);
    EXPECT_NEAR(lightness, 128, 1);
}

TEST_F(ImageBlendModes, HslModesTakeTheirComponentsFromTheRightPixel)
{
    // The two colours differ in all three components. Their lightness, for example, is (200 + 40)
    // / 2 = 120 against (180 + 20) / 2 = 100, so a component taken from the wrong pixel changes
    // the result.
    const Pixel source = Bgra(40, 200, 90, 255);
    const Pixel dest = Bgra(180, 60, 20, 255);
    uint8_t sh, ss, sl, dh, ds, dl;
    RgbToHsl(source.r, source.g, source.b, sh, ss, sl);
    RgbToHsl(dest.r, dest.g, dest.b, dh, ds, dl);
    struct HslCase {
        BlendOperation operation;
        uint8_t hue, saturation, lightness;
    };
    // Hue, saturation and luminosity each take their one named component from the source and the
    // other two from the destination. Color takes both hue and saturation from the source.
    const HslCase cases[] = {
        { BlendImageHue, sh, ds, dl },
        { BlendImageSaturation, dh, ss, dl },
        { BlendImageColor, sh, ss, dl },
        { BlendImageLuminosity, dh, ds, sl },
    };
    for (const HslCase& c : cases) {
        uint8_t r, g, b;
        HslToRgb(c.hue, c.saturation, c.lightness, r, g, b);
        EXPECT_EQ(BlendOne(c.operation, source, dest), Bgra(b, g, r, 255));
    }
}

TEST_F(ImageBlendModes, APartlyCoveringSourceMixesTheModeColourInByItsAlpha)
{
    // Multiplying by white gives the source colour itself, so the expected value shows the mixing
    // alone: 128 parts of the source and 127 parts of the white below. Red is 0 in the source,
    // which leaves just Mul(127, 255).
    const Pixel result = BlendOne(BlendImageMultiply, Bgra(100, 50, 0, 128), Grey(255));
    EXPECT_EQ(result, Bgra(Mul(128, 100) + Mul(127, 255), Mul(128, 50) + Mul(127, 255), Mul(127, 255), 255));
}

TEST_F(ImageBlendModes, ATransparentSourcePixelChangesNothing)
{
    // Coverage is kept here, so the destination's alpha 4 is checked as well as its colour.
    for (const NamedMode& mode : kModes)
        EXPECT_EQ(BlendOne(mode.operation, Bgra(9, 9, 9, 0), Bgra(1, 2, 3, 4), true), Bgra(1, 2, 3, 4)) << mode.name;
}

TEST_F(ImageBlendModes, KeepCoverageGivesTheOverAlpha)
{
    for (const NamedMode& mode : kModes) {
        // The kept alpha is the destination's plus the source's share of what is still uncovered.
        // For destination 90 that is 90 + Mul(128, 165), as 255 - 90 = 165, and an opaque source
        // fills it up to 90 + 165 = 255. Without keepCoverage the destination's alpha stays as it
        // was.
        EXPECT_EQ(BlendOne(mode.operation, Grey(100, 128), Grey(0, 0), true).a, Mul(128, 255)) << mode.name;
        EXPECT_EQ(BlendOne(mode.operation, Grey(100, 128), Grey(0, 0), false).a, 0) << mode.name;
        EXPECT_EQ(BlendOne(mode.operation, Grey(100, 128), Grey(0, 90), true).a, 90 + Mul(128, 165)) << mode.name;
        EXPECT_EQ(BlendOne(mode.operation, Grey(100, 255), Grey(0, 90), true).a, 255) << mode.name;
    }
}

// The stored colour of a transparent pixel is no colour at all: a multiply layer over an empty
// part of the frame shows the layer as it is, not the layer times leftover black.
TEST_F(ImageBlendModes, OverATransparentDestinationTheSourceIsPlacedNormally)
{
    // The sources run from opaque through half covering to alpha 1, where rounding matters most.
    const Pixel sources[] = { Bgra(200, 100, 50, 255), Bgra(30, 180, 240, 128), Bgra(10, 20, 30, 1) };
    for (const NamedMode& mode : kModes) {
        for (const Pixel& source : sources) {
            for (bool keepCoverage : { false, true }) {
                TestImage sourceImage(1, 1);
                sourceImage.Set(0, 0, source);
                TestImage normal(1, 1);
                normal.Set(0, 0, Bgra(0, 0, 0, 0));
                // The normal composite of the same source serves as the reference, so this test
                // holds each mode to CompositeImage and not to fixed numbers.
                CompositeImage(sourceImage.Buffer(), normal.Buffer(), 0, 0, keepCoverage);
                EXPECT_EQ(BlendOne(mode.operation, source, Bgra(0, 0, 0, 0), keepCoverage), normal.Get(0, 0))
                    << mode.name;
            }
        }
    }
}

TEST_F(ImageBlendModes, APartlyCoveredDestinationGetsTheModeInProportionToItsAlpha)
{
    // Multiply white by 100 where the destination is half covered: half the mode's 100 and half
    // the plain source.
    const Pixel result = BlendOne(BlendImageMultiply, Grey(255), Grey(100, 128));
    // The two parts are 50 and 127, so the grey is 177. The source is opaque and coverage is not
    // kept, so the alpha stays 128.
    EXPECT_EQ(result, Grey(Mul(128, 100) + Mul(127, 255), 128));
    // Over an opaque destination the mode applies in full: 50 + 100 = 150.
    EXPECT_EQ(BlendOne(BlendImageAdd, Grey(50), Grey(100, 255)), Grey(150));
}

TEST_F(ImageBlendModes, PlacementClipsAndSameSmallerDepthsAreCopied)
{
    TestImage source(3, 3);
    source.Fill(Grey(0));
    TestImage dest(2, 2);
    dest.Fill(Grey(200));
    // At offset -2, 1 the source's columns 0 and 1 fall off the left edge and its rows 1 and 2
    // below the bottom. Just source pixel (2, 0) lands, on destination (0, 1), and black turns it
    // to 0.
    BlendImageMultiply(source.Buffer(), dest.Buffer(), -2, 1, false);
    EXPECT_EQ(dest.Get(0, 1), Grey(0));
    EXPECT_EQ(dest.Get(1, 1), Grey(200));
    EXPECT_EQ(dest.Get(0, 0), Grey(200));
    EXPECT_TRUE(dest.GuardsIntact());

    TestImage narrowSource(1, 1, 16);
    narrowSource.SetValue(0, 0, 0x1234);
    TestImage narrowDest(1, 1, 16);
    for (const NamedMode& mode : kModes) {
        // The pixel is cleared before each mode, or the copy left by the previous one would let a
        // mode that does nothing pass.
        narrowDest.SetValue(0, 0, 0);
        mode.operation(narrowSource.Buffer(), narrowDest.Buffer(), 0, 0, false);
        EXPECT_EQ(narrowDest.Value(0, 0), 0x1234u) << mode.name;
    }
}

TEST_F(ImageBlendModes, EveryModeGivesTheScalarBytesAtEveryKernelLevel)
{
    uint32_t seed = 0;
    for (const NamedMode& mode : kModes) {
        for (int32_t width : { 1, 5, 8, 19, 70 }) {
            for (bool keepCoverage : { false, true }) {
                // The seed goes up before each call, so each combination of mode, width and
                // coverage gets a seed of its own.
                test::ExpectSameBytesAtEveryLevel(width, 6, 40, 9, width % 2 == 1, ++seed,
                                                  [&](const QV_PixelBuffer& s, const QV_PixelBuffer& d) {
                                                      // The offset -1 cuts off the source's first column,
                                                      // so clipping is part of what the levels must agree
                                                      // on.
                                                      mode.operation(s, d, -1, 2, keepCoverage);
                                                  });
            }
        }
    }
}

// Tests for moving alpha between images: copying it, taking it from red and multiplying it by
// 8-bit masks; trading it with the colour bytes, whitening clear pixels and opaque RGBA copies,
// whose vector rows must give the scalar rows' bytes.
#include "framework/graphics/filters/imagealpha.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Mul;
using test::TestImage;

class ImageAlpha : public test::ImageTest {};

} // namespace

TEST_F(ImageAlpha, CopyImageAlphaCopiesOverTheCommonSizeOnly)
{
    // The source is wider and the destination taller, so the common part is 2 by 2. Row 2 of the
    // destination has no source row and must keep its alpha 200.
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
    // The mask's top left corner lands on destination pixel (1, 1), so mask (1, 0) with 128 meets
    // destination (2, 1). Mask value 255 leaves alpha 200 as it was, 0 clears it, and pixels
    // outside the mask, such as (0, 0), are not scaled.
    MultiplyImageAlphaByMask(mask.Buffer(), dest.Buffer(), 1, 1);
    EXPECT_EQ(dest.Get(0, 0).a, 200);
    EXPECT_EQ(dest.Get(1, 1), Bgra(5, 6, 7, 200));
    EXPECT_EQ(dest.Get(2, 1).a, Mul(128, 200));
    EXPECT_EQ(dest.Get(1, 2).a, 0);
    EXPECT_EQ(dest.Get(2, 2).a, Mul(77, 200));
}

TEST_F(ImageAlpha, MultiplyImageAlphaByMaskNeedsAByteMaskOverA32BitImage)
{
    // Both masks here are left at zero, so a call that went ahead would clear the alpha or change
    // the 16-bit value. Unchanged pixels therefore show that the call did nothing.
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
    // The table is a hard step between 99 and 100. The two source alphas sit on either side of it,
    // so reading a neighbouring entry would turn 0 into 255 or the reverse.
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i < 100 ? 0 : 255;
    const AlphaRamp ramp = { table, 100, 255.0f };
    // The source is stored bottom-up and the destination is not, so rows must be matched by
    // position in the picture and not by order in memory.
    TestImage source(3, 2, 32, true);
    source.Fill(Bgra(1, 2, 3, 99));
    source.Set(1, 0, Bgra(1, 2, 3, 100));
    TestImage dest(2, 3);
    dest.Fill(Bgra(5, 6, 7, 40));
    // The looked-up value replaces the destination's alpha 40 and is not multiplied with it:
    // source alpha 100 gives 255.
    RampImageAlpha(source.Buffer(), dest.Buffer(), ramp);
    EXPECT_EQ(dest.Get(0, 0), Bgra(5, 6, 7, 0));
    EXPECT_EQ(dest.Get(1, 0), Bgra(5, 6, 7, 255));
    EXPECT_EQ(dest.Get(1, 1), Bgra(5, 6, 7, 0));
    EXPECT_EQ(dest.Get(1, 2), Bgra(5, 6, 7, 40)) << "below the source's rows";
    EXPECT_TRUE(dest.GuardsIntact());

    // The zero bytes of this source would look up as 0, so the 255 left from the first call shows
    // that nothing was written.
    TestImage narrow(2, 2, 8);
    RampImageAlpha(narrow.Buffer(), dest.Buffer(), ramp);
    EXPECT_EQ(dest.Get(1, 0), Bgra(5, 6, 7, 255)) << "an 8-bit source is refused";
}

TEST_F(ImageAlpha, CoverageFromRedGivesEveryPixelOfTheWindowItsRedAsAlphaAndTheColourAndLeavesTheRestAlone)
{
    // Odd widths, so that runs of four pixels and the pixels after them are both met, in a
    // window whose rows lie apart by more than its width.
    for (int32_t width : {1, 4, 7, 13}) {
        // The image is three columns wider and one row taller than the window. That leaves a
        // border on the left, on the right and above in which stray writes show up.
        TestImage image(width + 3, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width + 3; ++x)
                image.Set(x, y, Bgra(x * 7, y * 30, (x * 19 + y * 41) % 256, 99));
        QV_PixelBuffer window;
        // The window covers columns 1 to width and rows 1 to 2, both ends included. It shares the
        // image's pixels, so the results are read back through the image itself.
        ASSERT_EQ(0, PixelBufferRect(1, 1, width, 2, false, image.Buffer(), window));
        // The old red must be read before it is overwritten, since the pixel ends with red 10 and
        // its former red as alpha. The colour's own alpha 77 is not used.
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

namespace {

// The alphas where "below 12" turns, the ends, and anything now and then.
uint8_t EdgeAlpha(std::mt19937& random)
{
    static const uint8_t kEdges[] = { 0, 11, 12, 13, 255, 1, 254 };
    // Seven of the eight picks choose an edge value. The eighth draws once more for an arbitrary
    // byte.
    const uint32_t pick = random() % 8;
    return pick < 7 ? kEdges[pick] : static_cast<uint8_t>(random());
}

// The generator is passed by reference and moves on, so two images filled one after the other get
// different pixels.
void FillEdgeAlphas(TestImage& image, std::mt19937& random)
{
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            image.Set(x, y, Bgra(random() & 0xFF, random() & 0xFF, random() & 0xFF, EdgeAlpha(random)));
    }
}

// One step over a source and a destination image; convert steps write rgba as well.
struct AlphaStep {
    const char* name;
    // Each step uses just the arguments it needs. The in-place steps pass the destination as both
    // images and ignore the source, and the convert steps leave the destination alone.
    std::function<void(const QV_PixelBuffer& source, const QV_PixelBuffer& dest, uint8_t* rgba)> run;
};

// The limits 0 and 256 are the two ends for byte alphas: no alpha is below 0 and each one is below
// 256. Limits 1 and 255 catch a compare that is off by one or treats bytes as signed. A row added
// here is run at each level, width and layout by the test below.
const AlphaStep kSteps[] = {
    { "whiten below 12", [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { WhitenClearPixels(d, 12); } },
    { "whiten below 0", [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { WhitenClearPixels(d, 0); } },
    { "whiten below 1", [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { WhitenClearPixels(d, 1); } },
    { "whiten below 255", [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { WhitenClearPixels(d, 255); } },
    { "whiten below 256", [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { WhitenClearPixels(d, 256); } },
    { "blue to alpha", [](const QV_PixelBuffer& s, const QV_PixelBuffer& d, uint8_t*) { CopyImageBlueToAlpha(s, d); } },
    { "blue to alpha in place",
      [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { CopyImageBlueToAlpha(d, d); } },
    { "alpha to grey", [](const QV_PixelBuffer& s, const QV_PixelBuffer& d, uint8_t*) { CopyImageAlphaToGrey(s, d); } },
    { "alpha to grey in place",
      [](const QV_PixelBuffer&, const QV_PixelBuffer& d, uint8_t*) { CopyImageAlphaToGrey(d, d); } },
    { "rgba below 12",
      [](const QV_PixelBuffer& s, const QV_PixelBuffer&, uint8_t* rgba) { ConvertImageToOpaqueRgba(s, rgba, 12); } },
    { "rgba below 0",
      [](const QV_PixelBuffer& s, const QV_PixelBuffer&, uint8_t* rgba) { ConvertImageToOpaqueRgba(s, rgba, 0); } },
    { "rgba below 256",
      [](const QV_PixelBuffer& s, const QV_PixelBuffer&, uint8_t* rgba) { ConvertImageToOpaqueRgba(s, rgba, 256); } },
};

constexpr uint8_t kRgbaGuard = 0x3C;
// These bytes follow the last RGBA pixel, so a vector store that runs past the end of the output
// changes them.
constexpr size_t kRgbaGuardBytes = 16;

} // namespace

TEST_F(ImageAlpha, TheVectorAlphaRowsGiveTheScalarBytesAtEveryWidthOverPaddedRowsEitherWayUp)
{
    // Widths below, at and past one and two registers of four and eight pixels; TestImage rows
    // run 8 guard bytes past their pixels, and the window rows further still.
    for (const AlphaStep& step : kSteps) {
        for (KernelLevel level : test::VectorLevels()) {
            for (int32_t width : { 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 33 }) {
                for (bool bottomUp : { false, true }) {
                    for (bool window : { false, true }) {
                        // The seed depends on width and layout but not on step or level, so a
                        // failure can be repeated with the same pixels. The two flags add at most
                        // 3 to a multiple of 4, which gives each combination its own seed: width
                        // 5, bottom-up and windowed is 20 + 2 + 1 = 23.
                        std::mt19937 random(static_cast<uint32_t>(width * 4 + bottomUp * 2 + window));
                        const int32_t height = 3;
                        const int32_t across = window ? width + 5 : width;
                        TestImage source(across, height, 32, bottomUp);
                        FillEdgeAlphas(source, random);
                        // The destinations are stored the other way up from the source, so a step
                        // has to follow each buffer's own row direction.
                        TestImage expected(across, height, 32, !bottomUp);
                        FillEdgeAlphas(expected, random);
                        // Both runs must start from the same destination, because steps such as
                        // blue to alpha keep some of its bytes. A fresh random fill would differ
                        // before any step had run.
                        TestImage actual(across, height, 32, !bottomUp);
                        for (int32_t y = 0; y < height; ++y) {
                            for (int32_t x = 0; x < across; ++x)
                                actual.Set(x, y, expected.Get(x, y));
                        }
                        QV_PixelBuffer in = source.Buffer(), out = expected.Buffer(), outActual = actual.Buffer();
                        if (window) {
                            // The corners are inclusive: columns 2 to width + 1 are exactly width
                            // columns, with two spare on the left and three on the right. All
                            // three windows must have the same shape for the results to be
                            // comparable.
                            ASSERT_EQ(0, PixelBufferRect(2, 0, width + 1, height - 1, false, source.Buffer(), in));
                            ASSERT_EQ(0, PixelBufferRect(2, 0, width + 1, height - 1, false, expected.Buffer(), out));
                            ASSERT_EQ(0,
                                      PixelBufferRect(2, 0, width + 1, height - 1, false, actual.Buffer(), outActual));
                        }
                        // The RGBA output is packed, four bytes a pixel with no padding between
                        // rows.
                        const size_t rgbaBytes = 4 * static_cast<size_t>(width) * height;
                        std::vector<uint8_t> expectedRgba(rgbaBytes + kRgbaGuardBytes, kRgbaGuard);
                        std::vector<uint8_t> actualRgba = expectedRgba;
                        {
                            // Each scope sets the kernel level until its block ends. The separate
                            // blocks make sure the scalar setting is gone before the vector run
                            // starts.
                            test::KernelLevelScope scalar(KERNEL_SCALAR);
                            step.run(in, out, expectedRgba.data());
                        }
                        {
                            test::KernelLevelScope vector(level);
                            step.run(in, outActual, actualRgba.data());
                        }
                        // The text is built in a lambda because the streamed part of a check is
                        // evaluated just when that check fails, which spares the string work in
                        // the many passing rounds.
                        const auto where = [&] {
                            return std::string(step.name) + " " + test::LevelName(level) + " width " +
                                   std::to_string(width) + (bottomUp ? " bottom-up" : "") + (window ? " window" : "");
                        };
                        EXPECT_TRUE(test::SameBytes(expected, actual)) << where();
                        EXPECT_EQ(expectedRgba, actualRgba) << where();
                        // The comparison above includes the guard bytes but would also pass if
                        // both runs had overrun them alike. This checks the first guard byte
                        // against its known value.
                        EXPECT_EQ(actualRgba[rgbaBytes], kRgbaGuard) << where();
                        EXPECT_TRUE(source.GuardsIntact()) << where();
                    }
                }
            }
        }
    }
}

TEST_F(ImageAlpha, WhitenClearPixelsWhitensOnlyAlphasBelowTheLimit)
{
    struct Case {
        int32_t below;
        int alpha;
        bool white;
    };
    // The compare is strict: with limit 12, alpha 11 turns white and 12 does not. The limits -5
    // and 300 lie outside a byte and must not be cut down to one: 300 would become 44 and spare
    // alpha 255, and -5 would become 251 and whiten alpha 0.
    const Case cases[] = {
        { 12, 0, true }, { 12, 11, true }, { 12, 12, false }, { 12, 255, false },
        { 0, 0, false }, { -5, 0, false }, { 256, 255, true }, { 300, 255, true },
    };
    for (const Case& c : cases) {
        for (KernelLevel level : { KERNEL_SCALAR, BestKernelLevel() }) {
            test::KernelLevelScope scope(level);
            // Nine pixels: one register's worth or two and the rest.
            TestImage image(9, 2);
            image.Fill(Bgra(10, 20, 30, c.alpha));
            WhitenClearPixels(image.Buffer(), c.below);
            const test::Pixel expected = c.white ? Bgra(255, 255, 255, 255) : Bgra(10, 20, 30, c.alpha);
            // Pixel (8, 1) is the ninth of its row and falls in the rest after a register of four
            // or eight, while (0, 0) falls in the first register.
            EXPECT_EQ(image.Get(8, 1), expected) << "below " << c.below << " alpha " << c.alpha;
            EXPECT_EQ(image.Get(0, 0), expected) << "below " << c.below << " alpha " << c.alpha;
            EXPECT_TRUE(image.GuardsIntact());
        }
    }
}

TEST_F(ImageAlpha, TheChannelMovesTradeBlueAndAlphaOverTheCommonSizeOnly)
{
    TestImage source(3, 2);
    source.Fill(Bgra(40, 50, 60, 70));
    // Blue is 0 and the other three bytes are 255, so taking alpha from a wrong channel would give
    // 255 where 0 is expected.
    source.Set(1, 0, Bgra(0, 255, 255, 255));
    TestImage dest(2, 3);
    dest.Fill(Bgra(5, 6, 7, 200));
    CopyImageBlueToAlpha(source.Buffer(), dest.Buffer());
    EXPECT_EQ(dest.Get(0, 0), Bgra(5, 6, 7, 40));
    EXPECT_EQ(dest.Get(1, 0), Bgra(5, 6, 7, 0));
    EXPECT_EQ(dest.Get(1, 2), Bgra(5, 6, 7, 200)) << "below the source's rows";

    // This runs on the destination the first move has changed. The source's alpha 70 goes to blue,
    // green and red, while the destination keeps the alpha 40 it has just received from blue.
    CopyImageAlphaToGrey(source.Buffer(), dest.Buffer());
    EXPECT_EQ(dest.Get(0, 0), Bgra(70, 70, 70, 40));
    EXPECT_EQ(dest.Get(1, 0), Bgra(255, 255, 255, 0));
    EXPECT_EQ(dest.Get(1, 2), Bgra(5, 6, 7, 200));
    EXPECT_TRUE(dest.GuardsIntact());

    TestImage narrow(2, 2, 8);
    CopyImageBlueToAlpha(narrow.Buffer(), dest.Buffer());
    CopyImageAlphaToGrey(narrow.Buffer(), dest.Buffer());
    EXPECT_EQ(dest.Get(0, 0), Bgra(70, 70, 70, 40)) << "an 8-bit source is refused";
}

TEST_F(ImageAlpha, ConvertImageToOpaqueRgbaPacksTheRowsTopDownWithClearPixelsWhite)
{
    TestImage image(2, 2, 32, true);
    image.Set(0, 0, Bgra(10, 20, 30, 11));
    image.Set(1, 0, Bgra(10, 20, 30, 12));
    image.Set(0, 1, Bgra(1, 2, 3, 0));
    image.Set(1, 1, Bgra(4, 5, 6, 255));
    // Four pixels need 16 bytes. The last four keep their 1s and show that nothing is written past
    // the end.
    std::vector<uint8_t> rgba(20, 1);
    ConvertImageToOpaqueRgba(image.Buffer(), rgba.data(), 12);
    // The bottom-up image comes out with its top row first. Alpha 11 is below 12 and gives opaque
    // white, while alpha 12 keeps its colour in red, green, blue order with alpha raised to 255.
    EXPECT_EQ(rgba, (std::vector<uint8_t> { 255, 255, 255, 255, 30, 20, 10, 255, 255, 255, 255, 255, 6, 5, 4, 255,
                                            1, 1, 1, 1 }));

    TestImage narrow(2, 2, 16);
    std::vector<uint8_t> untouched(16, 1);
    ConvertImageToOpaqueRgba(narrow.Buffer(), untouched.data(), 12);
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 1)) << "a 16-bit image is refused";
    // A null output must be accepted. There is nothing to compare, so returning without a crash is
    // the whole check.
    ConvertImageToOpaqueRgba(image.Buffer(), nullptr, 12);
}

// Tests for convolution with a kernel and for alpha erosion and dilation.
#include "framework/graphics/filters/imageconvolve.h"

#include <algorithm>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "framework/graphics/filters/qv_kernel.h"
#include "framework/graphics/images/pixelkernels.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Pixel;
using test::TestImage;

// Checks filters that build each pixel from its neighbours, inside the image and at its borders. A
// test paints a source, builds a kernel where one is needed, runs a filter into a destination or
// back into the source, and compares pixels with values worked out by hand or by a slow loop.
// Convolution rests on one rule: samples outside the image drop out of both the sum and the
// divisor. Erosion and dilation take the smallest or largest alpha of a square cut at the borders
// and keep the destination's colour.
class ImageConvolve : public test::ImageTest {};

// Returned by value, so a call can stand directly as an argument; the temporary lives until the
// filter it is passed to has returned. The expected values below show Disc(1) as 3 x 3 weights: 2
// at the centre, 1 at each neighbour, 10 in total.
QV_Kernel Disc(int32_t diameter)
{
    QV_Kernel kernel;
    BuildDiscKernel(diameter, kernel);
    return kernel;
}

// Dark, transparent image with one bright solid pixel.
TestImage Spot(int32_t width, int32_t height, int32_t x, int32_t y)
{
    TestImage image(width, height);
    image.Fill(Bgra(0, 0, 0, 0));
    image.Set(x, y, Bgra(255, 255, 255, 255));
    return image;
}

} // namespace

// An average of equal values must give that value back, which holds at the borders only if the
// divisor shrinks with the dropped samples. With Disc(1), a corner's weight of 5 divided by the
// full 10 would turn blue 10 into 5.
TEST_F(ImageConvolve, AnEvenImageStaysEvenUpToItsBorders)
{
    QV_Kernel pen;
    int32_t radius = 4;
    BuildAngledPenKernel(radius, pen, 30);
    for (const QV_Kernel& kernel : { Disc(1), Disc(9), pen }) {
        TestImage source(7, 5);
        source.Fill(Bgra(10, 120, 250, 77));
        TestImage dest(7, 5);
        ConvolveImage(source.Buffer(), dest.Buffer(), kernel, true, true);
        EXPECT_TRUE(dest.SamePixels(source));
        EXPECT_TRUE(dest.GuardsIntact());
    }
}

// Each value is the spot's weight seen from that pixel: 255 * 2 / 10 = 51 at the spot and 255 * 1
// / 10 = 25, truncated, beside it. The pixel at (0, 0) is two steps away, outside the window, and
// stays 0.
TEST_F(ImageConvolve, SpreadsOnePixelByTheKernelWeights)
{
    TestImage source = Spot(5, 5, 2, 2);
    TestImage dest(5, 5);
    ConvolveImage(source.Buffer(), dest.Buffer(), Disc(1), true, true);
    EXPECT_EQ(dest.Get(2, 2), Bgra(51, 51, 51, 51));
    EXPECT_EQ(dest.Get(1, 1), Bgra(25, 25, 25, 25));
    EXPECT_EQ(dest.Get(2, 3), Bgra(25, 25, 25, 25));
    EXPECT_EQ(dest.Get(0, 0), Bgra(0, 0, 0, 0));
}

// At a corner five of the nine samples lie outside; their weights leave the total, so the
// corner pixel's own weight 2 counts against the remaining 5.
TEST_F(ImageConvolve, DividesByTheRemainingWeightAtTheBorders)
{
    TestImage source = Spot(3, 3, 0, 0);
    TestImage dest(3, 3);
    ConvolveImage(source.Buffer(), dest.Buffer(), Disc(1), true, true);
    EXPECT_EQ(dest.Get(0, 0), Bgra(102, 102, 102, 102));
    // The centre sees the whole window: 255 * 1 / 10.
    EXPECT_EQ(dest.Get(1, 1), Bgra(25, 25, 25, 25));
    // An edge pixel keeps six samples of weight 7.
    EXPECT_EQ(dest.Get(1, 0), Bgra(255 / 7, 255 / 7, 255 / 7, 255 / 7));
}

// A channel group that is switched off is copied from the source while the other is convolved;
// with both off, the destination is not written.
TEST_F(ImageConvolve, ConvolvesOnlyTheChosenChannels)
{
    TestImage source = Spot(3, 3, 1, 1);
    // A second alpha away from the spot tells copied alpha from computed alpha: the colour pass
    // must carry the 99 through, and the alpha pass must count it at the centre with weight 1.
    source.Set(0, 0, Bgra(0, 0, 0, 99));
    TestImage colourOnly(3, 3), alphaOnly(3, 3), neither(3, 3);
    neither.Fill(Bgra(1, 2, 3, 4));
    ConvolveImage(source.Buffer(), colourOnly.Buffer(), Disc(1), true, false);
    ConvolveImage(source.Buffer(), alphaOnly.Buffer(), Disc(1), false, true);
    ConvolveImage(source.Buffer(), neither.Buffer(), Disc(1), false, false);
    // A corner sees the spot with weight 1 of the remaining 5.
    EXPECT_EQ(colourOnly.Get(0, 0), Bgra(51, 51, 51, 99));
    EXPECT_EQ(colourOnly.Get(1, 1), Bgra(51, 51, 51, 255));
    // The spot's 255 counts twice and the corner's 99 once, so alpha is 609 / 10 = 60, while the
    // colour is the source's own.
    EXPECT_EQ(alphaOnly.Get(1, 1), Bgra(255, 255, 255, (2 * 255 + 99) / 10));
    EXPECT_EQ(alphaOnly.Get(2, 2), Bgra(0, 0, 0, 51));
    EXPECT_EQ(neither.Get(1, 1), Bgra(1, 2, 3, 4));
}

// Each output pixel needs its neighbours' original values. If results written in place were read
// back as input, later pixels would average averages and the two images would differ.
TEST_F(ImageConvolve, ReadsTheSourceWholeWhenItIsAlsoTheDestination)
{
    TestImage separate = Spot(6, 4, 2, 1);
    TestImage inPlace = Spot(6, 4, 2, 1);
    TestImage dest(6, 4);
    ConvolveImage(separate.Buffer(), dest.Buffer(), Disc(5), true, true);
    ConvolveImage(inPlace.Buffer(), inPlace.Buffer(), Disc(5), true, true);
    EXPECT_TRUE(inPlace.SamePixels(dest));
}

// The convolved colour is added to the destination's and cut at 255, and the destination's alpha
// stays. The spot adds 51 at the centre, so 100 becomes 151, 240 + 51 = 291 becomes 255, and 0
// becomes 51.
TEST_F(ImageConvolve, ConvolveImageAddGlowsOntoTheDestinationColour)
{
    TestImage source = Spot(3, 3, 1, 1);
    TestImage dest(3, 3);
    dest.Fill(Bgra(100, 240, 0, 60));
    ConvolveImageAdd(source.Buffer(), dest.Buffer(), Disc(1));
    EXPECT_EQ(dest.Get(1, 1), Bgra(151, 255, 51, 60));
    EXPECT_EQ(dest.Get(0, 0), Bgra(151, 255, 51, 60));
    EXPECT_TRUE(dest.GuardsIntact());
}

// The source is larger than the 3 x 2 destination both ways. A loop over the source's size would
// write past the destination's pixels, which the guards show; pixel values are not compared here.
TEST_F(ImageConvolve, ProcessesOnlyTheSizeBothBuffersHave)
{
    TestImage source = Spot(6, 6, 3, 3);
    TestImage small(3, 2);
    ConvolveImage(source.Buffer(), small.Buffer(), Disc(3), true, true);
    ConvolveImageAdd(source.Buffer(), small.Buffer(), Disc(3));
    ErodeImageAlpha(source.Buffer(), small.Buffer(), 2);
    EXPECT_TRUE(small.GuardsIntact());
}

// Radius 1 means a 3 x 3 square. The 10 at (0, 0) reaches x and y up to 1, and the 250 at (3, 3)
// reaches 2 to 4, which is the image's last row and column.
TEST_F(ImageConvolve, ErodeAndDilateTakeTheExtremeAlphaOfTheSquare)
{
    TestImage source(5, 5);
    source.Fill(Bgra(9, 9, 9, 200));
    source.Set(0, 0, Bgra(9, 9, 9, 10));
    source.Set(3, 3, Bgra(9, 9, 9, 250));
    TestImage eroded(5, 5), dilated(5, 5);
    eroded.Fill(Bgra(1, 2, 3, 0));
    dilated.Fill(Bgra(1, 2, 3, 0));
    ErodeImageAlpha(source.Buffer(), eroded.Buffer(), 1);
    DilateImageAlpha(source.Buffer(), dilated.Buffer(), 1);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const bool nearDark = x <= 1 && y <= 1;
            const bool nearBright = x >= 2 && y >= 2;
            EXPECT_EQ(eroded.Get(x, y), Bgra(1, 2, 3, nearDark ? 10 : 200)) << x << ", " << y;
            EXPECT_EQ(dilated.Get(x, y), Bgra(1, 2, 3, nearBright ? 250 : 200)) << x << ", " << y;
        }
    }
}

// With radius 0 the square is the pixel itself, so row 1 gives 0, 60, 120 and 180. The destination
// starts at alpha 255, so the zeros in row 0 show that they were written.
TEST_F(ImageConvolve, ErodingByRadiusZeroCopiesTheAlpha)
{
    TestImage source(4, 3);
    for (int32_t x = 0; x < 4; ++x)
        source.Set(x, 1, Bgra(0, 0, 0, 60 * x));
    TestImage dest(4, 3);
    dest.Fill(Bgra(5, 5, 5, 255));
    ErodeImageAlpha(source.Buffer(), dest.Buffer(), 0);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(dest.Get(x, 1), Bgra(5, 5, 5, 60 * x));
        EXPECT_EQ(dest.Get(x, 0), Bgra(5, 5, 5, 0));
    }
}

TEST_F(ImageConvolve, DilatingWithAWideRadiusStopsAtTheImage)
{
    TestImage source = Spot(4, 4, 3, 0);
    DilateImageAlpha(source.Buffer(), source.Buffer(), 100);
    EXPECT_EQ(source.Get(0, 3).a, 255);
    EXPECT_EQ(source.Get(0, 3).b, 0);
    EXPECT_TRUE(source.GuardsIntact());
}

// A coordinate above 0 plus this radius does not fit in int32_t, so the window must be cut to the
// image without forming that sum in 32 bits. The square then covers the whole image, with 30 as
// its minimum and 220 as its maximum.
TEST_F(ImageConvolve, ErodeAndDilateTakeAnyRadiusUpToTheLargestInt)
{
    TestImage source(4, 3);
    source.Fill(Bgra(0, 0, 0, 120));
    source.Set(3, 2, Bgra(0, 0, 0, 30));
    source.Set(0, 0, Bgra(0, 0, 0, 220));
    TestImage eroded(4, 3), dilated(4, 3);
    ErodeImageAlpha(source.Buffer(), eroded.Buffer(), std::numeric_limits<int32_t>::max());
    DilateImageAlpha(source.Buffer(), dilated.Buffer(), std::numeric_limits<int32_t>::max());
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(eroded.Get(x, y).a, 30) << x << ", " << y;
            EXPECT_EQ(dilated.Get(x, y).a, 220) << x << ", " << y;
        }
    }
}

namespace {

// Each pixel's colour with, as alpha, the weighted average of the alphas over the whole square,
// the weights of samples outside the image left out of the total.
TestImage AlphaAverages(const TestImage& source, const QV_Kernel& kernel)
{
    const int32_t radius = kernel.fRadius;
    TestImage expected(source.Width(), source.Height());
    for (int32_t y = 0; y < source.Height(); ++y) {
        for (int32_t x = 0; x < source.Width(); ++x) {
            // Outside weights are gathered apart from the sum because the divisor starts from
            // fTotal, so fTotal must equal the sum of the kernel's weights.
            int32_t sum = 0, outside = 0;
            for (int32_t dy = -radius; dy <= radius; ++dy) {
                for (int32_t dx = -radius; dx <= radius; ++dx) {
                    const bool within =
                        x + dx >= 0 && y + dy >= 0 && x + dx < source.Width() && y + dy < source.Height();
                    if (within)
                        sum += kernel.Weight(dx, dy) * source.Get(x + dx, y + dy).a;
                    else
                        outside += kernel.Weight(dx, dy);
                }
            }
            const Pixel own = source.Get(x, y);
            // The divisor is kept at 1 or more, because a pixel near a corner may see only zero
            // weights inside the image; its sum is then 0 and so is the result.
            expected.Set(x, y, Bgra(own.b, own.g, own.r, std::min(255, sum / std::max(1, kernel.fTotal - outside))));
        }
    }
    return expected;
}

} // namespace

// The sums skip the zero weights around a pen nib and run through the row kernels; every
// pixel, the borders included, must still come out as the whole square's weighted average with
// the outside weights dropped, at every kernel level. A weight too heavy for the row kernels
// takes the plain window sums, with the same result.
TEST_F(ImageConvolve, AlphaAloneGivesTheWholeWindowsAverageEverywhere)
{
    std::vector<KernelLevel> levels = test::VectorLevels();
    levels.push_back(KERNEL_SCALAR);
    std::mt19937 random(23);
    TestImage source(41, 29);
    for (int32_t y = 0; y < source.Height(); ++y) {
        for (int32_t x = 0; x < source.Width(); ++x)
            source.Set(x, y, Bgra(random() & 0xFF, random() & 0xFF, random() & 0xFF, random() & 0xFF));
    }
    std::vector<QV_Kernel> kernels;
    for (int32_t angle : { 0, 30, 45, 90, 135, 170 }) {
        for (int32_t requested : { 1, 4, 12, 30 }) {
            kernels.emplace_back();
            int32_t radius = requested;
            BuildAngledPenKernel(radius, kernels.back(), angle);
        }
    }
    kernels.push_back(Disc(7));
    // An uneven kernel made by hand. Its total must be set to match: 200 + 3 + 3 = 206.
    QV_Kernel heavy;
    heavy.fRadius = 1;
    heavy.fWeights[1][1] = 200;
    heavy.fWeights[0][1] = heavy.fWeights[2][0] = 3;
    heavy.fTotal = 206;
    kernels.push_back(heavy);
    for (size_t index = 0; index < kernels.size(); ++index) {
        const TestImage expected = AlphaAverages(source, kernels[index]);
        for (KernelLevel level : levels) {
            // The level lasts as long as this object, so it needs a name: an unnamed temporary
            // would be gone before the filter runs.
            const test::KernelLevelScope scope(level);
            TestImage dest(41, 29);
            ConvolveImage(source.Buffer(), dest.Buffer(), kernels[index], false, true);
            EXPECT_TRUE(test::SameBytes(expected, dest)) << test::LevelName(level) << " kernel " << index;
        }
    }
}

// The square filters against the window taken pixel by pixel, on random images of odd sizes,
// a destination of another size, in place and at every kernel level.
TEST_F(ImageConvolve, ErodeAndDilateEqualTheCutSquareWindowAtEveryRadiusAndLevel)
{
    struct Case {
        int32_t sourceWidth, sourceHeight, destWidth, destHeight, radius;
    };
    // The radii on the 37 x 23 image run from the pixel alone to a square larger than the image.
    // The last two cases share only 25 x 30 pixels between source and destination.
    const Case cases[] = {
        { 1, 1, 1, 1, 3 },    { 37, 23, 37, 23, 0 }, { 37, 23, 37, 23, 1 }, { 37, 23, 37, 23, 2 },
        { 37, 23, 37, 23, 7 }, { 37, 23, 37, 23, 8 }, { 37, 23, 37, 23, 30 }, { 70, 9, 70, 9, 5 },
        { 40, 30, 25, 41, 3 }, { 25, 41, 40, 30, 4 },
    };
    for (const Case& c : cases) {
        for (bool erode : { true, false }) {
            std::mt19937 random(static_cast<uint32_t>(c.sourceWidth * 131 + c.radius));
            TestImage source(c.sourceWidth, c.sourceHeight);
            test::Randomise(source, random);
            const int32_t width = std::min(c.sourceWidth, c.destWidth);
            const int32_t height = std::min(c.sourceHeight, c.destHeight);
            for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, BestKernelLevel() }) {
                test::KernelLevelScope scope(level);
                TestImage dest(c.destWidth, c.destHeight);
                dest.Fill(Bgra(1, 2, 3, 4));
                if (erode)
                    ErodeImageAlpha(source.Buffer(), dest.Buffer(), c.radius);
                else
                    DilateImageAlpha(source.Buffer(), dest.Buffer(), c.radius);
                for (int32_t y = 0; y < c.destHeight; ++y) {
                    for (int32_t x = 0; x < c.destWidth; ++x) {
                        int expected = 4;
                        if (x < width && y < height) {
                            // The search starts at the value that any sample can replace or equal:
                            // 255 for a minimum, 0 for a maximum.
                            expected = erode ? 255 : 0;
                            // Rows stop at the shared height, but columns at the source's width.
                            // With a 25 x 41 source, a 40 x 30 destination and radius 4, row 29
                            // looks no further down than itself. With a 40 x 30 source, a 25 x 41
                            // destination and radius 3, column 24 still reads up to column 27.
                            const int32_t lastRow = std::min(height - 1, y + c.radius);
                            for (int32_t wy = std::max(0, y - c.radius); wy <= lastRow; ++wy) {
                                for (int32_t wx = std::max(0, x - c.radius);
                                     wx <= std::min(c.sourceWidth - 1, x + c.radius); ++wx) {
                                    const int alpha = source.Get(wx, wy).a;
                                    expected = erode ? std::min(expected, alpha) : std::max(expected, alpha);
                                }
                            }
                        }
                        ASSERT_EQ(dest.Get(x, y).a, expected)
                            << (erode ? "erode " : "dilate ") << c.sourceWidth << "x" << c.sourceHeight << " radius "
                            << c.radius << " level " << level << " at " << x << "," << y;
                        ASSERT_EQ(dest.Get(x, y).b, 1) << "colour stays";
                    }
                }
                EXPECT_TRUE(dest.GuardsIntact());
            }
            // In place gives the same as into another image.
            TestImage copy(c.sourceWidth, c.sourceHeight), other(c.sourceWidth, c.sourceHeight);
            for (int32_t y = 0; y < c.sourceHeight; ++y) {
                for (int32_t x = 0; x < c.sourceWidth; ++x)
                    copy.Set(x, y, source.Get(x, y));
            }
            if (erode) {
                ErodeImageAlpha(source.Buffer(), other.Buffer(), c.radius);
                ErodeImageAlpha(copy.Buffer(), copy.Buffer(), c.radius);
            } else {
                DilateImageAlpha(source.Buffer(), other.Buffer(), c.radius);
                DilateImageAlpha(copy.Buffer(), copy.Buffer(), c.radius);
            }
            for (int32_t y = 0; y < c.sourceHeight; ++y) {
                for (int32_t x = 0; x < c.sourceWidth; ++x)
                    ASSERT_EQ(copy.Get(x, y).a, other.Get(x, y).a) << x << "," << y;
            }
        }
    }
}

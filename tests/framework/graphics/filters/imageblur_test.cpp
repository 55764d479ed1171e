// Tests for the disc blur of alpha and the box blurs.
#include "framework/graphics/filters/imageblur.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/filters/qv_kernel.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::Bgra;
using test::Pixel;
using test::TestImage;

// Checks the in-place blurs by comparing them with plain reference filters that recompute a whole
// window for each output. The usual path is a seeded noisy image, its channels copied out as
// integer planes, the reference run on those planes, and then the blur run on the image's own
// buffer. Because the blur overwrites its input, the expected planes have to be taken first. Other
// tests use small hand-computed pictures, compare the two row orders, or compare the output bytes
// across kernel levels.
class ImageBlur : public test::ImageTest {};

// The generator is local and pixels are set by coordinate, so the same size and seed give the same
// picture whichever way the rows are stored. The bottom-up comparison relies on that.
TestImage Noisy(int32_t width, int32_t height, uint32_t seed, bool bottomUp = false)
{
    QV_CRandom random(seed);
    TestImage image(width, height, 32, bottomUp);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.Set(x, y, Bgra(random.Next() & 255, random.Next() & 255, random.Next() & 255, random.Next() & 255));
    }
    return image;
}

// One channel of an image as a plane of ints, and back.
using Plane = std::vector<std::vector<int>>;

// Channels are numbered in blue, green, red, alpha order, so 3 selects alpha. The result is
// indexed row first, as plane[y][x].
Plane Channel(const TestImage& image, int channel)
{
    Plane plane(image.Height(), std::vector<int>(image.Width()));
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const Pixel p = image.Get(x, y);
            const uint8_t values[4] = { p.b, p.g, p.r, p.a };
            plane[y][x] = values[channel];
        }
    }
    return plane;
}

// The box filter written out plainly: every output sums its whole window again.
std::vector<int> BoxLine(const std::vector<int>& in, int n)
{
    const int length = static_cast<int>(in.size());
    std::vector<int> out(in.size());
    for (int i = 0; i < length; ++i) {
        int sum = 0;
        // The window holds n values starting n / 2 before i: for n = 5 that is i - 2 to i + 2,
        // while the even n = 128 reaches 64 back but 63 forward. Positions past an end repeat the
        // end value, so the divisor stays n at the borders too.
        for (int k = i - n / 2; k < i - n / 2 + n; ++k)
            sum += in[std::clamp(k, 0, length - 1)];
        out[i] = sum / n;
    }
    return out;
}

// Works on its own copy of the plane, two passes along the rows and then two down the columns.
// Every pass drops the fraction, so merging passes or swapping the directions could change the
// result by small amounts. The plane needs at least one row, since the width is read from
// plane[0].
Plane ReferenceBox(Plane plane, int n)
{
    for (auto& row : plane)
        row = BoxLine(BoxLine(row, n), n);
    for (size_t x = 0; x < plane[0].size(); ++x) {
        std::vector<int> column;
        for (auto& row : plane)
            column.push_back(row[x]);
        column = BoxLine(BoxLine(column, n), n);
        for (size_t y = 0; y < plane.size(); ++y)
            plane[y][x] = column[y];
    }
    return plane;
}

// Reduces the disc to one line of weights, the kernel row at offset 1 from the centre, and applies
// that line to rows and then to columns. The sum is divided by the total of the same weights,
// which must not be zero, and the fraction is dropped after each direction.
Plane ReferenceDisc(Plane plane, int32_t diameter)
{
    QV_Kernel kernel;
    BuildDiscKernel(diameter, kernel);
    const int r = kernel.fRadius;
    int total = 0;
    for (int dx = -r; dx <= r; ++dx)
        total += kernel.Weight(dx, 1);
    auto filter = [&](const std::vector<int>& in) {
        const int length = static_cast<int>(in.size());
        std::vector<int> out(in.size());
        for (int i = 0; i < length; ++i) {
            int sum = 0;
            for (int dx = -r; dx <= r; ++dx)
                sum += kernel.Weight(dx, 1) * in[std::clamp(i + dx, 0, length - 1)];
            out[i] = std::min(255, sum / total);
        }
        return out;
    };
    for (auto& row : plane)
        row = filter(row);
    for (size_t x = 0; x < plane[0].size(); ++x) {
        std::vector<int> column;
        for (auto& row : plane)
            column.push_back(row[x]);
        column = filter(column);
        for (size_t y = 0; y < plane.size(); ++y)
            plane[y][x] = column[y];
    }
    return plane;
}

} // namespace

TEST_F(ImageBlur, BoxBlurWindowIsOddAndNearHalfTheSize)
{
    struct WindowCase {
        int32_t size, window;
    };
    // The expected windows fit half the size rounded down, made odd by raising even values, and
    // held between 3 and 128. Size 12 gives 6 and then 7; size 256 gives 128, then 129, which the
    // upper limit brings back to 128, the one even window here.
    const WindowCase cases[] = { { -4, 3 }, { 1, 3 },   { 2, 3 },    { 4, 3 },     { 6, 3 },     { 7, 3 },
                                 { 8, 5 },  { 9, 5 },   { 10, 5 },   { 11, 5 },    { 12, 7 },    { 66, 33 },
                                 { 255, 127 }, { 256, 128 }, { 1000, 128 } };
    for (const WindowCase& c : cases)
        EXPECT_EQ(BoxBlurWindow(c.size), c.window) << "size " << c.size;
}

TEST_F(ImageBlur, BoxBlurMatchesTwoPlainBoxPassesEachWay)
{
    // These sizes give windows 3, 5, 11, 33 and 128. The image is 37 by 29, so 33 is already
    // taller than the image and 128 exceeds both sides, which makes the edge clamping matter at
    // both ends at once.
    for (int32_t size : { 1, 8, 23, 66, 256 }) {
        TestImage image = Noisy(37, 29, 5 + size);
        std::vector<Plane> expected;
        for (int channel = 0; channel < 4; ++channel)
            expected.push_back(ReferenceBox(Channel(image, channel), BoxBlurWindow(size)));
        BoxBlurImage(image.Buffer(), size);
        for (int channel = 0; channel < 4; ++channel)
            ASSERT_EQ(Channel(image, channel), expected[channel]) << "size " << size << " channel " << channel;
        EXPECT_TRUE(image.GuardsIntact());
    }
}

TEST_F(ImageBlur, BoxBlurImageAlphaLeavesTheColoursAlone)
{
    TestImage image = Noisy(70, 9, 3, true);
    const Plane blue = Channel(image, 0), red = Channel(image, 2);
    // Size 20 gives half 10, raised to a window of 11. The reference is built before the blur
    // because alpha is overwritten in place.
    const Plane alpha = ReferenceBox(Channel(image, 3), BoxBlurWindow(20));
    BoxBlurImageAlpha(image.Buffer(), 20);
    EXPECT_EQ(Channel(image, 3), alpha);
    EXPECT_EQ(Channel(image, 0), blue);
    EXPECT_EQ(Channel(image, 2), red);
}

TEST_F(ImageBlur, BlursOfAnEvenImageChangeNothing)
{
    TestImage image(19, 7);
    // The average of equal values is that value with no fraction to lose, since n * v / n is
    // exactly v. So even the truncating division must give back 12, 34, 56 and 78, borders
    // included.
    image.Fill(Bgra(12, 34, 56, 78));
    BoxBlurImage(image.Buffer(), 40);
    BoxBlurImageAlpha(image.Buffer(), 3);
    DiscBlurImage(image.Buffer(), 16);
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 19; ++x)
            ASSERT_EQ(image.Get(x, y), Bgra(12, 34, 56, 78));
    }
}

TEST_F(ImageBlur, DiscBlurUsesTheKernelRowBelowTheCentreRowsThenColumns)
{
    for (int32_t diameter : { 1, 4, 9, 17, 100 }) {
        TestImage image = Noisy(41, 23, 11 + diameter);
        const Plane blue = Channel(image, 0);
        const Plane expected = ReferenceDisc(Channel(image, 3), diameter);
        // Alpha is compared with the reference, while blue was saved beforehand to show that the
        // disc blur leaves colour as it was.
        DiscBlurImage(image.Buffer(), diameter);
        ASSERT_EQ(Channel(image, 3), expected) << "diameter " << diameter;
        EXPECT_EQ(Channel(image, 0), blue);
        EXPECT_TRUE(image.GuardsIntact());
    }
}

// With radius 2 the row below the centre is 1, 1, 2, 1, 1 of total 6.
TEST_F(ImageBlur, DiscBlurOfOnePixelSpreadsByTheOneDimensionalWeights)
{
    TestImage image(7, 7);
    image.Set(3, 3, Bgra(0, 0, 0, 255));
    DiscBlurImage(image.Buffer(), 4);
    // Rows come first and truncate: 255 * 2 / 6 is 85, and the column pass makes that 85 * 2 / 6 =
    // 28. Two columns away the weight is 1, so 42 and then 14; one step diagonally gives 42 and
    // then 7. Column 6 is three away from the centre, beyond the radius of 2.
    EXPECT_EQ(image.Get(3, 3).a, (255 * 2 / 6) * 2 / 6);
    EXPECT_EQ(image.Get(5, 3).a, (255 / 6) * 2 / 6);
    EXPECT_EQ(image.Get(4, 4).a, (255 / 6) / 6);
    EXPECT_EQ(image.Get(6, 3).a, 0);
}

TEST_F(ImageBlur, DiscBlurBelowDiameterOneDoesNothing)
{
    TestImage image = Noisy(5, 5, 1);
    const Plane alpha = Channel(image, 3);
    DiscBlurImage(image.Buffer(), 0);
    DiscBlurImage(image.Buffer(), -3);
    EXPECT_EQ(Channel(image, 3), alpha);
}

TEST_F(ImageBlur, BlursOfABottomUpImageMatchTheTopDownOnes)
{
    TestImage topDown = Noisy(50, 30, 77);
    TestImage bottomUp = Noisy(50, 30, 77, true);
    BoxBlurImage(topDown.Buffer(), 30);
    BoxBlurImage(bottomUp.Buffer(), 30);
    DiscBlurImage(topDown.Buffer(), 7);
    DiscBlurImage(bottomUp.Buffer(), 7);
    EXPECT_TRUE(topDown.SamePixels(bottomUp));
}

TEST_F(ImageBlur, BlursGiveTheScalarBytesAtEveryKernelLevel)
{
    using Blur = void (*)(const QV_PixelBuffer&, int32_t);
    const struct {
        const char* name;
        Blur blur;
    } blurs[] = { { "box", BoxBlurImage }, { "box alpha", BoxBlurImageAlpha }, { "disc", DiscBlurImage } };
    // The seed grows with every combination, so the contents differ and odd seeds select bottom-up
    // images. Images wider than 200 are kept to 5 rows to limit the work.
    uint32_t seed = 0;
    for (const auto& blur : blurs) {
        // Widths around the strips and registers, windows from the least to the widest.
        for (int32_t width : { 1, 3, 9, 31, 257, 300 }) {
            for (int32_t size : { 1, 6, 13, 40, 256 }) {
                const int32_t height = width > 200 ? 5 : 23;
                ++seed;
                // The blurs work in place, so the source is a 1 by 1 dummy that the callback
                // ignores, and the destination serves as both input and output.
                test::ExpectSameBytesAtEveryLevel(1, 1, width, height, (seed & 1) != 0, seed,
                                                  [&](const QV_PixelBuffer&, const QV_PixelBuffer& d) {
                                                      blur.blur(d, size);
                                                  });
            }
        }
        // HasFailure stays true for the rest of the test once something has failed, so the first
        // name printed is the blur to look at.
        EXPECT_FALSE(HasFailure()) << blur.name;
    }
}

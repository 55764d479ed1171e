// The spots filter on small 32-bit shapes: the alpha ramp, the staggered rows, and that spots
// only colour what is drawn.
#include "lib_kavo/styles/ss_spots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"
#include "lib_kavo/styles/spotrows.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

// Height of the fixture's document. The effect keeps its lengths as fractions of the frame height,
// so the default fSpotLength of 0.0666667 stands for 32.4 pixels here, the length used in the
// first case of the kernel test.
constexpr float kFrameHeight = 486.0f;

// Holds the document from which the filter takes the frame size. The 486 given to SetShape has to
// agree with kFrameHeight, otherwise SetPixels would store fractions that no longer give the pixel
// lengths named in the tests.
struct SpotsFixture : ::testing::Test {
    SpotsFixture() { document.SetShape(648, 486); }

    void Filter(SS_Spots& spots, FilledImage& image)
    {
        FilledImage scratch(image.buffer.width, image.buffer.height, 32);
        // QV_Rect names the last column and row rather than a size, hence the minus one. The scale
        // of 1 makes a frame pixel the same as an image pixel.
        spots.FilterImage(&image.buffer, QV_Rect(0, 0, image.buffer.width - 1, image.buffer.height - 1),
                          &scratch.buffer, &document, 1.0f);
    }
    // A spots effect with its lengths given in frame pixels.
    static void SetPixels(SS_Spots& spots, float length, float width, float lengthSpacing, float widthSpacing)
    {
        // A length of 40 pixels is stored as 40 / 486 = 0.0823, and the frame height turns it back
        // into 40 up to float rounding.
        spots.fSpotLength = length / kFrameHeight;
        spots.fSpotWidth = width / kFrameHeight;
        spots.fLengthSpacing = lengthSpacing / kFrameHeight;
        spots.fWidthSpacing = widthSpacing / kFrameHeight;
    }

    KavoDoc document;
};

// Red spots over grey: red grows where a spot shows.
bool Spotted(const FilledImage& image, int32_t x, int32_t y)
{
    const rgb_color pixel = GetImagePixel(image.buffer, x, y);
    // The comparison is strict, so untouched grey, with equal channels, does not count. It works
    // only on images whose red does not exceed their green before filtering.
    return pixel.r > pixel.g;
}

bool AnySpot(const FilledImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Both ends are included, so a band from 24 to 36 tests 13 rows.
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            if (Spotted(image, x, y))
                return true;
        }
    }
    return false;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Zero takes the second branch and
// comes out as -0.0, which still compares equal to zero.
float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

// The filter pixel by pixel, as the effect defines it: the reference the row form must match.
// Lengths in pixels, as the effect takes them within range.
void SpotsPixelByPixel(const SpotLattice& lattice, rgb_color color, QV_PixelBuffer& image, QV_PixelBuffer& scratch)
{
    for (int32_t y = 0; y < scratch.height; ++y) {
        for (int32_t x = 0; x < scratch.width; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Turns the pixel into lattice axes, u along the rows and v across them. At angle 0
            // they are simply x and y.
            float u = fx * lattice.cosine - fy * lattice.sine;
            float v = fx * lattice.sine + fy * lattice.cosine;
            // The noise is read at the unmoved point and for both axes at once, before u or v
            // changes.
            const QV_Vector2 wobble = ValueNoiseVector2(QV_Vector2(u, v), lattice.jitter, lattice.frequency);
            u += wobble.x;
            v += wobble.y;
            const float row = Nearest(v / lattice.widthSpacing);
            const float centreY = lattice.widthSpacing * row;
            // fmod keeps the sign of the row, so row -3 gives -1. Comparing with zero instead of
            // one shifts the odd rows on the negative side as well.
            if (std::fmod(row, 2.0f) != 0.0f)
                u += lattice.rowShift;
            // The row shift went into u, so centres stay multiples of the spacing. With a spacing
            // of 100 and a shift of 50, x = 50 in an odd row becomes u = 100, which is a centre.
            const float centreX = lattice.lengthSpacing * Nearest(u / lattice.lengthSpacing);
            // Read at the centre and not at the pixel, so pixels that share a centre get the same
            // offset and the spot moves as a whole.
            const QV_Vector2 shift = ValueNoiseVector2(QV_Vector2(centreX, centreY), lattice.jitter, 1.6234f);
            const float a = std::fabs(u - (centreX + shift.x)) / lattice.halfLength;
            const float b = std::fabs(v - (centreY + shift.y)) / lattice.halfWidth;
            uint8_t* pixel = scratch.Row(y) + 4 * x;
            // The colour goes into uncovered pixels too, because the blur below spreads alpha past
            // the ellipse and those pixels then show it.
            pixel[0] = color.b;
            pixel[1] = color.g;
            pixel[2] = color.r;
            // Inside the ellipse the sum of squares is below 1; a point exactly on the outline is
            // left out.
            pixel[3] = a * a + b * b < 1.0f ? 255 : 0;
        }
    }
    // The mask holds just 0 and 255 up to here. Blurring gives the values in between, which the
    // ramp then squeezes into a narrow soft edge, so the blur has to come first.
    BoxBlurImageAlpha(scratch, 2);
    for (int32_t y = 0; y < scratch.height; ++y) {
        for (int32_t x = 0; x < scratch.width; ++x)
            scratch.Row(y)[4 * x + 3] = SpotsAlphaRamp()[scratch.Row(y)[4 * x + 3]];
    }
    // Scaling by the colour's alpha must follow the ramp. Done earlier, a colour alpha of 60 would
    // bring the whole mask under 65, where the ramp gives 0, and the spots would vanish.
    if (color.a < 255)
        RemapImageAlpha(scratch, 0, 255, color.a);
    CompositeImage(scratch, image, 0, 0, false);
}

// A shape of a few colours and alphas.
void PaintShape(FilledImage& image)
{
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        for (int32_t x = 0; x < image.buffer.width; ++x) {
            uint8_t* pixel = image.buffer.Row(y) + 4 * x;
            // The cast wraps from column 33 on (30 + 7 * 33 = 261 becomes 5), so the wider cases
            // also get a jump in blue.
            pixel[0] = static_cast<uint8_t>(30 + 7 * x);
            pixel[1] = static_cast<uint8_t>(200 - 3 * y);
            pixel[2] = 90;
            // A third of the pixels are fully transparent, on diagonals; the others run from 255
            // down to 167 and repeat every nine columns.
            pixel[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 255 - 11 * (x % 9));
        }
    }
}

} // namespace

// Builds the expected image once per case with SpotsPixelByPixel, then runs the real filter at
// each kernel level this processor offers and compares whole images.
TEST_F(SpotsFixture, EveryKernelLevelGivesThePixelByPixelBytes)
{
    struct Case {
        int32_t width, height;
        float scale, angle;
        // Spot lengths and spacings in frame pixels, before the scale is applied; width2 is the
        // spot's width, as width already names the image's.
        float length, width2, lengthSpacing, widthSpacing;
        uint8_t alpha;
    };
    // Odd widths, rows shorter than a vector, negative and steep angles (negative lattice
    // coordinates), spots of the smallest size and translucent spot colours.
    const Case cases[] = {
        {37, 23, 1.0f, 0.7853982f, 32.4f, 8.1f, 64.8f, 16.2f, 255},
        {5, 9, 1.0f, 0.0f, 6.0f, 3.0f, 8.0f, 5.0f, 255},
        {41, 30, 0.37f, -2.3f, 20.0f, 9.0f, 30.0f, 12.0f, 128},
        {33, 17, 2.5f, 1.5707964f, 2.0f, 2.0f, 4.0f, 4.0f, 0},
        {64, 11, 1.0f, 3.0f, 900.0f, 2.0f, 1024.0f, 4.0f, 200},
    };
    // The scalar blends read the alpha tables.
    BuildAlphaTables();
    for (const Case& c : cases) {
        SS_Spots spots;
        SetPixels(spots, c.length, c.width2, c.lengthSpacing, c.widthSpacing);
        spots.fAngle = c.angle;
        spots.fSpotColor = rgb_color{255, 20, 60, c.alpha};
        SpotLattice lattice;
        // Repeats the limits and the scaling the effect applies: 2 to 1024 for spot sizes, and
        // then half of the scaled length. Case one gives 32.4 / 2 = 16.2, case three 20 * 0.37 / 2
        // = 3.7. Starting from the stored fraction keeps its rounding in the result.
        lattice.halfLength = std::min(std::max(spots.fSpotLength * kFrameHeight, 2.0f), 1024.0f) * c.scale / 2.0f;
        lattice.halfWidth = std::min(std::max(spots.fSpotWidth * kFrameHeight, 2.0f), 1024.0f) * c.scale / 2.0f;
        // Spacings have a lower limit of 4 instead of 2.
        lattice.lengthSpacing = std::min(std::max(spots.fLengthSpacing * kFrameHeight, 4.0f), 1024.0f) * c.scale;
        lattice.widthSpacing = std::min(std::max(spots.fWidthSpacing * kFrameHeight, 4.0f), 1024.0f) * c.scale;
        // The jitter is the smaller half axis and the frequency the inverse of the larger one:
        // 4.05 and 1 / 16.2 in case one.
        lattice.jitter = std::min(lattice.halfLength, lattice.halfWidth);
        lattice.frequency = 1.0f / std::max(lattice.halfLength, lattice.halfWidth);
        // The shift of odd rows is a whole number: a spacing of 64.8 gives 32.4, rounded to 32.
        lattice.rowShift = Nearest(lattice.lengthSpacing / 2.0f);
        lattice.cosine = std::cos(c.angle);
        lattice.sine = std::sin(c.angle);
        FilledImage expected(c.width, c.height, 32);
        PaintShape(expected);
        FilledImage expectedScratch(c.width, c.height, 32);
        SpotsPixelByPixel(lattice, spots.fSpotColor, expected.buffer, expectedScratch.buffer);
        for (int32_t level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
            // The kernel level is shared by the whole process. It is put back right after the
            // filter has run, so the next case's reference is not built at a level left over from
            // this one.
            const KernelLevel previous = SetKernelLevel(static_cast<KernelLevel>(level));
            FilledImage image(c.width, c.height, 32);
            PaintShape(image);
            FilledImage scratch(c.width, c.height, 32);
            spots.FilterImage(&image.buffer, QV_Rect(0, 0, c.width - 1, c.height - 1), &scratch.buffer, &document,
                              c.scale);
            SetKernelLevel(previous);
            EXPECT_TRUE(image.SamePixels(expected)) << c.width << "x" << c.height << " level " << level;
        }
    }
}

// Wobbled points of every kind through both spot rows: the vector form's bits are the scalar's.
TEST(SpotRows, TheVectorRowsGiveTheScalarBits)
{
    const SpotRowKernels* vector = SpotRowKernelsAt(KERNEL_AVX2);
    if (!vector)
        GTEST_SKIP() << "no AVX2 on this processor";
    const SpotRowKernels* scalar = SpotRowKernelsAt(KERNEL_SCALAR);
    // Signed zeros, exact multiples and halves of the row spacing of 12 (6 / 12 = 0.5 is a
    // rounding tie), quotients too large for an int32_t, infinity and NaN. The count of 11 must
    // match the modulus used in the loop below.
    const float special[] = {0.0f, -0.0f, 12.0f, -12.0f, 6.0f, -6.0f, 3.0e8f, -1.0e9f, 1.0e38f,
                             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    SpotLattice lattice{16.0f, 4.0f, 32.0f, 12.0f, 4.0f, 1.0f / 16.0f, 16.0f, 0.7f, 0.7f};
    QV_CRandom random(5u);
    // AVX2 takes eight floats at a time: 1 is all remainder, 8 one full vector, 13 a vector and
    // five left over, 40 five vectors.
    for (int32_t count : {1, 8, 13, 40}) {
        std::vector<float> u(static_cast<size_t>(count)), v(u.size()), shiftX(u.size()), shiftY(u.size());
        for (size_t i = 0; i < u.size(); ++i) {
            const bool odd = random.Next() % 6 == 0;
            u[i] = odd ? special[random.Next() % 11] : static_cast<float>(random.Next() % 20000) / 7.0f - 1400.0f;
            v[i] = random.Next() % 6 == 0 ? special[random.Next() % 11]
                                          : static_cast<float>(random.Next() % 20000) / 9.0f - 1100.0f;
            shiftX[i] = static_cast<float>(random.Next() % 100) / 13.0f - 4.0f;
            shiftY[i] = static_cast<float>(random.Next() % 100) / 17.0f - 3.0f;
        }
        // centres changes u in place, so each form gets its own copy to work on.
        std::vector<float> uScalar = u, uVector = u, cx(u.size()), cy(u.size()), vx(u.size()), vy(u.size());
        scalar->centres(lattice, uScalar.data(), v.data(), cx.data(), cy.data(), count);
        vector->centres(lattice, uVector.data(), v.data(), vx.data(), vy.data(), count);
        const size_t bytes = u.size() * sizeof(float);
        // Bytes are compared because float equality would reject matching NaNs and accept 0.0 for
        // -0.0.
        EXPECT_EQ(std::memcmp(uScalar.data(), uVector.data(), bytes), 0) << count;
        EXPECT_EQ(std::memcmp(cx.data(), vx.data(), bytes), 0) << count;
        EXPECT_EQ(std::memcmp(cy.data(), vy.data(), bytes), 0) << count;
        std::vector<uint8_t> inScalar(u.size()), inVector(u.size());
        // Both coverage calls read the scalar centres, so a difference in centres cannot show up
        // here a second time.
        scalar->coverage(lattice, uScalar.data(), v.data(), cx.data(), cy.data(), shiftX.data(), shiftY.data(),
                         inScalar.data(), count);
        vector->coverage(lattice, uScalar.data(), v.data(), cx.data(), cy.data(), shiftX.data(), shiftY.data(),
                         inVector.data(), count);
        EXPECT_EQ(inScalar, inVector) << count;
    }
}

TEST(SS_SpotsTest, DefaultsNeedNoChannelsAndReachNoFurtherThanTheShape)
{
    SS_Spots spots;
    EXPECT_FLOAT_EQ(spots.fSpotLength, 0.06666667f);
    EXPECT_FLOAT_EQ(spots.fSpotWidth, 0.016666668f);
    EXPECT_FLOAT_EQ(spots.fLengthSpacing, 0.13333334f);
    EXPECT_FLOAT_EQ(spots.fWidthSpacing, 0.033333335f);
    EXPECT_FLOAT_EQ(spots.fAngle, 0.7853982f);
    EXPECT_EQ(PackColor(spots.fSpotColor), PackColor(rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(spots.CountChannels(), 0);
    EXPECT_FLOAT_EQ(spots.Extent(), 0.0f);
}

TEST(SS_SpotsTest, TheAlphaRampIsSteepAroundItsMiddle)
{
    const uint8_t* ramp = SpotsAlphaRamp();
    for (int32_t i = 0; i <= 64; ++i) {
        EXPECT_EQ(ramp[i], 0) << i;
    }
    // The values fit 4 * (i - 64) held within 0 and 255: 65 gives 4, 96 gives 128, and 128 would
    // give 256 and is capped.
    EXPECT_EQ(ramp[65], 4);
    EXPECT_EQ(ramp[96], 128);
    for (int32_t i = 128; i < 256; ++i) {
        EXPECT_EQ(ramp[i], 255) << i;
    }
    // Compares the pointers, not the contents.
    EXPECT_EQ(SpotsAlphaRamp(), ramp) << "built once and shared";
}

TEST(SS_SpotsTest, LoadFailsOnTheFirstItemItCannotRead)
{
    // The items are four lengths, the angle and four colour values. The texts break off at the
    // first item, at the angle and at the third colour value.
    const char* texts[] = {"", "x 0.1 0.1 0.1 0.1 1 2 3 4 ", "0.1 0.1 0.1 0.1 y 1 2 3 4 ",
                           "0.1 0.1 0.1 0.1 0.2 1 2 z 4 "};
    for (const char* text : texts) {
        QV_MemStream stream;
        test::FillStream(stream, text);
        SS_Spots spots;
        EXPECT_FALSE(spots.Load(stream)) << '"' << text << '"';
    }
}

// With angle 0 the rows lie along the pixel rows, WS apart, and every odd row is shifted by
// half the length spacing. Jitter stays below the half width (4 px), so the bands between rows
// and the gaps between spots are empty.
TEST_F(SpotsFixture, RowsRunAlongPixelRowsAndOddRowsAreShiftedByHalfASpacing)
{
    SS_Spots spots;
    // Row 0 lies at y 0, row 1 at y 60 and row 2 at y 120; the odd row is shifted by 50.
    SetPixels(spots, 40.0f, 8.0f, 100.0f, 60.0f);
    spots.fAngle = 0.0f;
    FilledImage image(200, 140, 32, ColorOf(128, 128, 128));
    Filter(spots, image);

    EXPECT_FALSE(AnySpot(image, 0, 24, 199, 36)) << "between rows 0 and 1";
    EXPECT_FALSE(AnySpot(image, 0, 84, 199, 96)) << "between rows 1 and 2";
    // Even rows have spots centred on multiples of 100, the odd row halfway between.
    EXPECT_TRUE(AnySpot(image, 30, 40, 70, 80));
    // In row 1 the spots sit at x 50 and 150, so the columns around 100 stay empty. In row 2 it is
    // the other way round, with 100 filled and 50 empty.
    EXPECT_FALSE(AnySpot(image, 88, 40, 112, 80));
    EXPECT_TRUE(AnySpot(image, 80, 100, 120, 139));
    EXPECT_FALSE(AnySpot(image, 38, 100, 62, 139));
}

TEST_F(SpotsFixture, SpotsColourOnlyWhatIsDrawnAndKeepItsAlpha)
{
    // The surroundings are grey with alpha 0, so a spot drawn outside the square would raise an
    // alpha there.
    FilledImage image(60, 60, 32, ColorOf(128, 128, 128, 0));
    FillImageRect(image.buffer, ColorOf(128, 128, 128, 180), 10, 10, 49, 49);
    SS_Spots spots;
    Filter(spots, image);
    bool spotted = false;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            const bool inside = x >= 10 && y >= 10 && x <= 49 && y <= 49;
            EXPECT_EQ(GetImagePixel(image.buffer, x, y).a, inside ? 180 : 0) << x << "," << y;
            spotted |= inside && Spotted(image, x, y);
        }
    }
    // Without this the alpha checks would also pass for a filter that draws nothing.
    EXPECT_TRUE(spotted);
}

TEST_F(SpotsFixture, ASpotColourWithAlphaZeroLeavesTheShapeUnchanged)
{
    FilledImage image(60, 60, 32, ColorOf(0, 0, 0, 0));
    FillImageRect(image.buffer, ColorOf(40, 200, 90), 5, 5, 54, 54);
    FilledImage before(60, 60, 32, ColorOf(0, 0, 0, 0));
    FillImageRect(before.buffer, ColorOf(40, 200, 90), 5, 5, 54, 54);
    SS_Spots spots;
    spots.fSpotColor = rgb_color{255, 0, 0, 0};
    Filter(spots, image);
    EXPECT_TRUE(image.SamePixels(before));
}

TEST_F(SpotsFixture, AHalfTransparentSpotColourBlendsHalfway)
{
    SS_Spots spots;
    SetPixels(spots, 40.0f, 40.0f, 100.0f, 100.0f);
    spots.fAngle = 0.0f;
    spots.fSpotColor = rgb_color{255, 0, 0, 128};
    FilledImage image(20, 20, 32, ColorOf(0, 0, 0));
    Filter(spots, image);
    // The spot at the origin covers the corner whatever the jitter.
    const rgb_color corner = GetImagePixel(image.buffer, 0, 0);
    // Red at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance of 2 leaves room for
    // rounding in the blend.
    EXPECT_NEAR(corner.r, 128, 2);
    EXPECT_EQ(corner.a, 255);
}

TEST_F(SpotsFixture, TheSameShapeGetsTheSameSpotsEveryTime)
{
    SS_Spots spots;
    FilledImage first(64, 64, 32, ColorOf(128, 128, 128));
    FilledImage second(64, 64, 32, ColorOf(128, 128, 128));
    Filter(spots, first);
    // The same effect object runs twice, so state carried over from the first run would show as a
    // difference.
    Filter(spots, second);
    EXPECT_TRUE(first.SamePixels(second));
}

TEST_F(SpotsFixture, StoredZerosAreTakenWithinRangeAndKeptForSaving)
{
    SS_Spots stored;
    SetPixels(stored, 0.0f, 0.0f, 0.0f, 0.0f);
    QV_MemStream stream;
    stream.Open(256);
    stream.SetVersion(32);
    stored.Save(stream);
    stream.Rewind();
    SS_Spots loaded;
    ASSERT_TRUE(loaded.Load(stream));
    // The limits belong to filtering, not to loading: the zeros come back as stored and would be
    // saved again unchanged.
    EXPECT_EQ(loaded.fSpotLength, 0.0f);
    EXPECT_EQ(loaded.fWidthSpacing, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row holds spot length, spot width, length spacing, width spacing and angle; the first
    // four pass through SetPixels.
    const float cases[][5] = {
        {0, 0, 0, 0, 0},        {0, 20, 40, 40, 0},  {20, 0, 40, 40, 0},     {20, 20, 0, 40, 0},
        {20, 20, 40, 0, 0},     {-5, -5, -9, -9, 1}, {1e30f, 1e30f, 1e30f, 1e30f, 1e30f},
        {nan, nan, nan, nan, nan},
    };
    for (const auto& values : cases) {
        SS_Spots odd;
        SetPixels(odd, values[0], values[1], values[2], values[3]);
        odd.fAngle = values[4];
        FilledImage image(32, 32, 32, ColorOf(128, 128, 128));
        Filter(odd, image);
        // The pattern itself is not fixed for such values. What counts is that the filter returns
        // and leaves the opaque pixel opaque.
        EXPECT_EQ(GetImagePixel(image.buffer, 16, 16).a, 255);
    }
}

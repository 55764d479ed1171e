// Tests for bilinear sampling of 32-bit images.
#include "framework/graphics/images/pixelsample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_platformimage.h"

namespace {

// A 4 x 2 picture whose pixel (x, y) is the pixel value values[y][x].
class SampleImage {
public:
    // Each value is split low byte first, so byte 0 holds bits 0 to 7 (blue) and byte 3 holds the
    // alpha: 0xFF102030 is stored as 30 20 10 FF. Writing through PixelAt puts pixel (x, y) at the
    // same coordinates in both row orders, so one set of expected values serves both kinds of
    // image.
    explicit SampleImage(const uint32_t (&values)[2][4], bool bottomUp = false)
        : fImage(bottomUp ? static_cast<QV_BaseImage*>(new QV_PlatformImage) : new QV_BaseImage)
    {
        fImage->Allocate(4, 2, 32);
        fImage->GetPixelBuffer(buffer);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                for (int32_t byte = 0; byte < 4; ++byte)
                    buffer.PixelAt(x, y)[byte] = static_cast<uint8_t>(values[y][x] >> (8 * byte));
    }
    ~SampleImage() { delete fImage; }

    // Describes memory owned by fImage, so it must not be used once this object is gone.
    QV_PixelBuffer buffer;

private:
    QV_BaseImage* fImage;
};

// Row 0 is grey and climbs by 0x40 per column, so a result shows directly how far across it was
// taken. Row 1 is the same in every column, and its three unequal colour bytes would expose
// swapped channels.
const uint32_t kRamp[2][4] = {
    { 0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFC0C0C0u },
    { 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u },
};

}  // namespace

TEST(SampleImageBilinear, ReturnsPixelsAtWholeCoordinatesAndMixesBetween)
{
    for (bool bottomUp : { false, true }) {
        SampleImage image(kRamp, bottomUp);
        // Whole coordinates name pixels exactly, with no half-pixel offset: (1, 0) is values[0][1]
        // unmixed.
        EXPECT_EQ(SampleImageBilinear(image.buffer, 1.0f, 0.0f, false), 0xFF404040u);
        EXPECT_EQ(SampleImageBilinear(image.buffer, 2.0f, 1.0f, false), 0xFF102030u);
        // Half way between 0x40 and 0x80 is 0x60; a quarter of the way down mixes in row 1.
        EXPECT_EQ(SampleImageBilinear(image.buffer, 1.5f, 0.0f, false), 0xFF606060u);
        // red: 0x60 + (0x10 - 0x60) / 4 = 0x4C; green 0x50; blue 0x54.
        EXPECT_EQ(SampleImageBilinear(image.buffer, 1.5f, 0.25f, false), 0xFF4C5054u);
    }
}

TEST(SampleImageBilinear, RoundsHalfAwayFromZero)
{
    const uint32_t values[2][4] = { { 0xFF000000u, 0xFF010101u, 0, 0 }, { 0, 0, 0, 0 } };
    SampleImage image(values);
    // Half way between 0 and 1 is exactly 0.5, which rounds up to 1; a quarter of the way is 0.25,
    // which rounds down to 0.
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.5f, 0.0f, false), 0xFF010101u);
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.25f, 0.0f, false), 0xFF000000u);
    // The largest value below one half stays 0: adding one half first would round it up.
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.49999997f, 0.0f, false), 0xFF000000u);
}

TEST(SampleImageBilinear, ClampsToTheEdgesWithoutWrapping)
{
    SampleImage image(kRamp);
    // Left of column 0 both neighbours become column 0, so the fraction no longer matters and
    // nothing from column 3 mixes in.
    EXPECT_EQ(SampleImageBilinear(image.buffer, -0.25f, 0.0f, false), 0xFF000000u);
    EXPECT_EQ(SampleImageBilinear(image.buffer, -50.0f, -50.0f, false), 0xFF000000u);
    EXPECT_EQ(SampleImageBilinear(image.buffer, 3.5f, 0.0f, false), 0xFFC0C0C0u);
    // 1e30 does not fit an int32_t, so the coordinate has to be limited before it is turned into a
    // column number. Row 7 is held at row 1.
    EXPECT_EQ(SampleImageBilinear(image.buffer, 1e30f, 7.0f, false), 0xFF102030u);
}

TEST(SampleImageBilinear, WrapsAcrossTheEdges)
{
    SampleImage image(kRamp);
    // Between column 3 (0xC0) and column 0 (0x00), three quarters of the way to column 0.
    EXPECT_EQ(SampleImageBilinear(image.buffer, -0.25f, 0.0f, true), 0xFF303030u);
    // A quarter of the way from column 3 (0xC0) back to column 0 (0x00): 192 * 0.75 = 144 = 0x90.
    EXPECT_EQ(SampleImageBilinear(image.buffer, 3.25f, 0.0f, true), 0xFF909090u);
    // -7 lies two widths of 4 below 1, so it lands on column 1. In the next check 401 = 100 * 4 +
    // 1 also gives column 1, and row 2 of 2 wraps to row 0.
    EXPECT_EQ(SampleImageBilinear(image.buffer, -7.0f, 0.0f, true), 0xFF404040u);
    EXPECT_EQ(SampleImageBilinear(image.buffer, 401.0f, 2.0f, true), 0xFF404040u);
    // A coordinate far beyond the image ends in finite time.
    SampleImageBilinear(image.buffer, -3e38f, 3e38f, true);
}

TEST(SampleImageBilinear, InterpolatesStraightColoursAndAlphaSeparately)
{
    // Both rows are alike, so only the horizontal mix counts. Colour runs from 255 down to 0 and
    // alpha from 0 up to 255; both meet at 127.5, which rounds to 0x80.
    const uint32_t values[2][4] = { { 0x00FFFFFFu, 0xFF000000u, 0, 0 }, { 0x00FFFFFFu, 0xFF000000u, 0, 0 } };
    SampleImage image(values);
    // Not premultiplied: the invisible white still pulls the colour half way.
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.5f, 0.5f, false), 0x80808080u);
}

TEST(SampleImageBilinear, GivesZeroWhereTheTopAndBothBottomCornersAreTransparent)
{
    // All four alphas are 0 but the colours are not, so a plain mix would give a non-zero value
    // with alpha 0. The expected 0 shows that such colours are dropped.
    const uint32_t values[2][4] = { { 0x00FF0000u, 0x0000FF00u, 0, 0 }, { 0x000000FFu, 0x00FFFFFFu, 0, 0 } };
    SampleImage image(values);
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.5f, 0.5f, false), 0u);
    // One bottom corner with alpha 4 is enough to keep the mix: the bottom alpha is 2, the final
    // alpha 1, and the colours survive.
    const uint32_t bottomVisible[2][4] = { { 0x00FF0000u, 0x0000FF00u, 0, 0 }, { 0x000000FFu, 0x04FFFFFFu, 0, 0 } };
    SampleImage other(bottomVisible);
    EXPECT_NE(SampleImageBilinear(other.buffer, 0.5f, 0.5f, false), 0u);
}

TEST(SampleImageBilinear, AnswersZeroForInputItCannotSample)
{
    SampleImage image(kRamp);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(SampleImageBilinear(image.buffer, nan, 0.0f, false), 0u);
    EXPECT_EQ(SampleImageBilinear(image.buffer, 0.0f, infinity, true), 0u);
    // The copy shares the image's pixels; only the description changes, so the answer 0 comes from
    // the depth and not from missing memory.
    QV_PixelBuffer sixteen = image.buffer;
    sixteen.depth = 16;
    sixteen.bytesPerPixel = 2;
    EXPECT_EQ(SampleImageBilinear(sixteen, 0.0f, 0.0f, false), 0u);
    EXPECT_EQ(SampleImageBilinear(QV_PixelBuffer(), 0.0f, 0.0f, false), 0u);
}

namespace {

// The sampling rule written with the library's floor, remainder and rounding, for comparison.
float ReferenceAxis(float coordinate, int32_t size, bool wrap, int32_t& first, int32_t& second)
{
    // fmod keeps the sign of the coordinate: -7 with size 4 gives -3, and adding 4 gives 1.
    if (wrap) {
        coordinate = std::fmod(coordinate, static_cast<float>(size));
        if (coordinate < 0.0f)
            coordinate += static_cast<float>(size);
    } else {
        // Limiting to -1..size keeps the cast to int32_t in range for far points. At either limit
        // both neighbours end up on the same edge pixel, so nothing is lost.
        coordinate = std::clamp(coordinate, -1.0f, static_cast<float>(size));
    }
    const float whole = std::floor(coordinate);
    first = static_cast<int32_t>(whole);
    second = first + 1;
    if (wrap) {
        // first can equal size here: -1e-7f + 7 rounds to exactly 7.0f, and the remainder takes it
        // back to column 0. second passes the end whenever first is the last column.
        first %= size;
        second %= size;
    }
    first = std::clamp(first, 0, size - 1);
    second = std::clamp(second, 0, size - 1);
    return coordinate - whole;
}

uint32_t ReferenceByte(float value)
{
    const float rounded = std::round(value);
    // Written as a negated comparison so that NaN also gives 0 rather than reaching the cast.
    if (!(rounded > 0.0f))
        return 0;
    return rounded >= 255.0f ? 255u : static_cast<uint32_t>(rounded);
}

uint32_t ReferenceSample(const QV_PixelBuffer& buffer, float x, float y, bool wrap)
{
    int32_t left, right, top, bottom;
    const float across = ReferenceAxis(x, buffer.width, wrap, left, right);
    const float down = ReferenceAxis(y, buffer.height, wrap, top, bottom);
    const uint8_t* corners[4] = { buffer.PixelAt(left, top), buffer.PixelAt(right, top), buffer.PixelAt(left, bottom),
                                  buffer.PixelAt(right, bottom) };
    uint32_t result = 0;
    float topAlpha = 0.0f;
    for (int channel = 0; channel < 4; ++channel) {
        // The bytes are promoted to int, so a falling step such as 0x40 - 0x80 is -64 and does not
        // wrap.
        const float upper = corners[0][channel] + (corners[1][channel] - corners[0][channel]) * across;
        const float lower = corners[2][channel] + (corners[3][channel] - corners[2][channel]) * across;
        // The row mixes stay unrounded and only the final value is rounded. Rounding each row
        // first could move a result by one, and the comparison is for equality.
        result |= ReferenceByte(upper + (lower - upper) * down) << (8 * channel);
        if (channel == 3)
            topAlpha = upper;
    }
    // The test is uneven: the top alpha is checked after mixing, the bottom corners one by one.
    // With across at 0, a transparent top left corner passes even if the top right one is opaque.
    // The value of down plays no part.
    return topAlpha == 0.0f && corners[2][3] == 0 && corners[3][3] == 0 ? 0 : result;
}

} // namespace

TEST(SampleImageBilinear, MatchesTheLibraryRoundingAndFloorAtHalvesEdgesAndFarPoints)
{
    // Random bytes with runs of transparent pixels; points on whole and half coordinates (where
    // rounding ties), just beside them, around both edges and far off, wrapped and clamped.
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(7, 5, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    // A fixed seed gives the same points on every run, so a reported failure can be repeated.
    std::mt19937 random(2024);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            for (int32_t byte = 0; byte < 4; ++byte)
                buffer.PixelAt(x, y)[byte] = static_cast<uint8_t>(random());
            // Clears only the alpha and keeps the colour bytes, so the transparent rule makes a
            // visible difference.
            if (random() % 4 == 0)
                buffer.PixelAt(x, y)[3] = 0;
        }
    }
    const float nudges[] = { 0.0f, 0.5f, 0.25f, 0.49999997f, 0.50000006f, -0.0f, 1e-7f, 0.99999994f };
    for (int trial = 0; trial < 20000; ++trial) {
        float point[2];
        for (float& value : point) {
            const uint32_t pick = random() % 4;
            const float nudge = nudges[random() % std::size(nudges)];
            // The cast to int32_t comes before the subtraction, which would otherwise wrap in
            // unsigned arithmetic for values below 12. The bases are -12 to 11, past both edges of
            // the 7 x 5 image.
            const float base = static_cast<float>(static_cast<int32_t>(random() % 24) - 12);
            // Four kinds of point: near a whole number, at or just below zero, anywhere within
            // about 20 of zero, and up to 1e8 away, where a float can no longer hold the smaller
            // nudges.
            value = pick == 0 ? base + nudge
                  : pick == 1 ? -nudge
                  : pick == 2 ? (static_cast<float>(random()) / 4294967296.0f - 0.5f) * 40.0f
                              : (static_cast<float>(random() % 2000) - 1000.0f) * 1e5f + nudge;
        }
        const bool wrap = trial % 2 == 1;
        ASSERT_EQ(SampleImageBilinear(buffer, point[0], point[1], wrap), ReferenceSample(buffer, point[0], point[1], wrap))
            << "at " << point[0] << ", " << point[1] << (wrap ? " wrapped" : "");
    }
}

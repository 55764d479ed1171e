// Tests for converting 32-bit pixels to 15-, 16- and 8-bit pixels and 8-bit pixels back.
#include "framework/graphics/filters/imageconvert.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/framework/graphics/imagetestsupport.h"

namespace {

using test::Bgra;
using test::Pixel;
using test::TestImage;

// Checks the conversions from 32-bit pixels to 15, 16 and 8 bits, and from 8 bits back, against
// values packed or looked up by small helpers. Much of the dithered output depends on one fixed
// table of offsets, so the tests first settle that table and then predict exact pixels from it.
// For 8 bits a plain error diffusion is written out and compared pixel by pixel. The remaining
// tests cover alpha thresholds, mismatched depths and destinations smaller than the source.
class ImageConvert : public test::ImageTest {};

TestImage Uniform(int32_t width, int32_t height, const Pixel& pixel)
{
    TestImage image(width, height);
    image.Fill(pixel);
    return image;
}

// An upper limit is enough because the dither offsets added to colours are not negative.
int Capped(int value)
{
    return std::min(255, value);
}

// Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4, each cut to its top five bits. The
// remaining top bit is set from alpha 128 up, so solid white gives 0xFFFF and transparent white
// 0x7FFF.
uint32_t Pack15(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3) | (a >= 128 ? 0x8000 : 0));
}

// Green keeps six bits here and red and blue five, so no bit is left for alpha.
uint32_t Pack16(int r, int g, int b)
{
    return static_cast<uint32_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The table has one entry for each combination of the top five bits of red, green and blue. Colour
// 101, 77, 140 becomes 12, 9, 17 and so reads entry 12 * 1024 + 9 * 32 + 17 = 12593. Colours that
// differ in the low three bits alone share an index.
uint8_t DefaultIndex(int r, int g, int b)
{
    return DefaultPalette().NearestTable()[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

// A colour of the default palette, so that converting it leaves no error to spread.
Pixel PaletteColour(int index, int alpha = 255)
{
    const uint32_t color = DefaultPalette().Colors()[index];
    return Bgra(color & 255, (color >> 8) & 255, (color >> 16) & 255, alpha);
}

} // namespace

TEST_F(ImageConvert, TheDitherTableHolds370SmallOffsetsThatNeverChange)
{
    const int32_t* table = DitherTable();
    ASSERT_NE(table, nullptr);
    for (int32_t i = 0; i < kDitherTableLength; ++i) {
        EXPECT_GE(table[i], 0);
        EXPECT_LE(table[i], 8);
    }
    // A second call must return the same address, and at least one entry must be above 0, since a
    // table of zeros would pass the range check without dithering anything.
    EXPECT_EQ(DitherTable(), table);
    EXPECT_TRUE(std::any_of(table, table + kDitherTableLength, [](int32_t v) { return v > 0; }));
}

// Asked first from a thread whose own sequence was seeded elsewhere, the table is still the
// generator's sequence from the fixed seed.
TEST_F(ImageConvert, TheDitherTableIsTheSameWhicheverThreadAsksFirst)
{
    const int32_t* table = nullptr;
    // The other thread seeds and advances the shared-style generator before asking, so a table
    // drawn from that sequence would differ from the one computed below. The table is read after
    // the thread has ended, so its storage must outlive the thread.
    std::thread([&table] {
        QV_Srand(777u);
        QV_Rand();
        table = DitherTable();
    }).join();
    QV_CRandom random(kDitherSeed);
    // The cast drops the fraction, so 8 needs a quotient of exactly 1 and smaller quotients give 0
    // to 7.
    for (int32_t i = 0; i < kDitherTableLength; ++i)
        ASSERT_EQ(table[i], static_cast<int32_t>(static_cast<float>(random.Next()) / QV_RAND_MAX * 8.0f)) << i;
}

TEST_F(ImageConvert, FifteenBitPixelsCarryTheAlphaBitFrom128Up)
{
    TestImage source(2, 1);
    source.Set(0, 0, Bgra(255, 255, 255, 127));
    source.Set(1, 0, Bgra(255, 255, 255, 128));
    TestImage dest(2, 1, 15);
    // White is already at the upper limit, so the offsets cannot move the colour bits and the two
    // results differ in the alpha bit alone.
    ConvertImage32To15Dithered(source.Buffer(), dest.Buffer());
    EXPECT_EQ(dest.Value(0, 0), 0x7FFFu);
    EXPECT_EQ(dest.Value(1, 0), 0xFFFFu);
}

TEST_F(ImageConvert, WhiteStaysWhiteWhateverTheDither)
{
    // The 1200 pixels run through the table several times. 3 and 370 share no factor, so within
    // 370 pixels each channel meets each offset once. Alpha 0 keeps the top bit of the 15-bit
    // pixels clear.
    TestImage source = Uniform(40, 30, Bgra(255, 255, 255, 0));
    TestImage fifteen(40, 30, 15);
    TestImage sixteen(40, 30, 16);
    ConvertImage32To15Dithered(source.Buffer(), fifteen.Buffer());
    ConvertImage32To16Dithered(source.Buffer(), sixteen.Buffer());
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_EQ(fifteen.Value(x, y), 0x7FFFu);
            ASSERT_EQ(sixteen.Value(x, y), 0xFFFFu);
        }
    }
    EXPECT_TRUE(fifteen.GuardsIntact());
    EXPECT_TRUE(sixteen.GuardsIntact());
}

// Three table entries per pixel, running on across rows and wrapping after entry 369.
TEST_F(ImageConvert, RandomDitherRunsOneCursorThroughTheWholeImage)
{
    const int32_t* table = DitherTable();
    // The colours lie just below rounding steps, so small offsets show: blue 61 packs to 7, but to
    // 8 once the offset reaches 3.
    TestImage source = Uniform(7, 20, Bgra(61, 98, 100, 200));
    TestImage fifteen(7, 20, 15);
    TestImage sixteen(7, 20, 16);
    ConvertImage32To15Dithered(source.Buffer(), fifteen.Buffer());
    ConvertImage32To16Dithered(source.Buffer(), sixteen.Buffer());
    // The 140 pixels use 420 entries, so the table wraps partway through. Pixel 123 takes entry
    // 369 for red, then 0 for green and 1 for blue. A cursor restarted on each row, or wrapped
    // between pixels alone, would fail here.
    for (int32_t k = 0; k < 7 * 20; ++k) {
        const int r = Capped(100 + table[(3 * k) % 370]);
        const int g = Capped(98 + table[(3 * k + 1) % 370]);
        const int b = Capped(61 + table[(3 * k + 2) % 370]);
        ASSERT_EQ(fifteen.Value(k % 7, k / 7), Pack15(r, g, b, 200)) << "pixel " << k;
        ASSERT_EQ(sixteen.Value(k % 7, k / 7), Pack16(r, g, b)) << "pixel " << k;
    }
}

TEST_F(ImageConvert, ConvertingTheSameImageTwiceGivesTheSamePixels)
{
    TestImage source(9, 9);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 9; ++x)
            source.Set(x, y, Bgra(x * 25, y * 25, 90, 255));
    }
    // Equal results need the table cursor to start again at 0 for each conversion; one that
    // carried on from the previous call would give the second image other offsets.
    TestImage first(9, 9, 16), second(9, 9, 16);
    ConvertImage32To16Dithered(source.Buffer(), first.Buffer());
    ConvertImage32To16Dithered(source.Buffer(), second.Buffer());
    TestImage indexedFirst(9, 9, 8), indexedSecond(9, 9, 8);
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), indexedFirst.Buffer(), true, nullptr), 0);
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), indexedSecond.Buffer(), true, nullptr), 0);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(first.Value(x, y), second.Value(x, y));
            EXPECT_EQ(indexedFirst.Value(x, y), indexedSecond.Value(x, y));
        }
    }
}

TEST_F(ImageConvert, UnditheredEightBitPixelsDropOnlyNearlyTransparentPixels)
{
    const Pixel colour = PaletteColour(77);
    TestImage source(3, 1);
    // Without dithering the limit lies between 12 and 13, far below the 128 of the dithered path.
    // A null palette selects the default one, as the expected index shows.
    source.Set(0, 0, Bgra(colour.b, colour.g, colour.r, 12));
    source.Set(1, 0, Bgra(colour.b, colour.g, colour.r, 13));
    source.Set(2, 0, Bgra(colour.b, colour.g, colour.r, 0));
    TestImage dest(3, 1, 8);
    // The preset 99 shows that a transparent pixel is written as index 0 and not merely skipped.
    dest.SetValue(2, 0, 99);
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), false, nullptr), 0);
    EXPECT_EQ(dest.Value(0, 0), 0u);
    EXPECT_EQ(dest.Value(1, 0), DefaultIndex(colour.r, colour.g, colour.b));
    EXPECT_EQ(dest.Value(2, 0), 0u);
}

TEST_F(ImageConvert, DitheredEightBitPixelsNeedHalfCoverage)
{
    const Pixel colour = PaletteColour(200);
    TestImage source(3, 3);
    source.Fill(colour);
    // The centre of a 3 by 3 image is outside the first and last columns and the last row, so it
    // goes through error diffusion and not the random offsets. 127 gives index 0 and 128 gives the
    // colour's index.
    source.Set(1, 1, Bgra(colour.b, colour.g, colour.r, 127));
    TestImage dest(3, 3, 8);
    ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr);
    EXPECT_EQ(dest.Value(1, 1), 0u);
    source.Set(1, 1, Bgra(colour.b, colour.g, colour.r, 128));
    ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr);
    EXPECT_EQ(dest.Value(1, 1), DefaultIndex(colour.r, colour.g, colour.b));
}

TEST_F(ImageConvert, AOneRowImageIsDitheredRandomlyThroughout)
{
    const int32_t* table = DitherTable();
    TestImage source(12, 1);
    for (int32_t x = 0; x < 12; ++x)
        source.Set(x, 0, Bgra(20 * x, 250 - 3 * x, 7 * x, 255));
    TestImage dest(12, 1, 8);
    ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr);
    for (int32_t x = 0; x < 12; ++x) {
        const Pixel p = source.Get(x, 0);
        // A single row is also the last row, which takes random offsets. Here one table entry
        // serves all three channels of a pixel, whereas the 15- and 16-bit conversions use three.
        const int v = table[x];
        EXPECT_EQ(dest.Value(x, 0), DefaultIndex(Capped(p.r + v), Capped(p.g + v), Capped(p.b + v))) << x;
    }
}

TEST_F(ImageConvert, ErrorDiffusionKeepsAPaletteColourExactInside)
{
    const Pixel colour = PaletteColour(123);
    TestImage source = Uniform(8, 6, colour);
    TestImage dest(8, 6, 8);
    ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr);
    const uint32_t index = DefaultIndex(colour.r, colour.g, colour.b);
    // The last row and the outer columns are left out because they get random offsets, which may
    // move even a palette colour to another index.
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 1; x < 7; ++x)
            EXPECT_EQ(dest.Value(x, y), index) << x << ", " << y;
    }
}

// Floyd-Steinberg spreads each pixel's error onto its neighbours, so a colour between palette
// entries comes out right on average although no single pixel has it.
TEST_F(ImageConvert, ErrorDiffusionMatchesAColourBetweenPaletteEntriesOnAverage)
{
    const int target[3] = { 101, 77, 140 };
    TestImage source = Uniform(40, 40, Bgra(target[2], target[1], target[0], 255));
    TestImage dest(40, 40, 8);
    ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr);
    double sums[3] = { 0, 0, 0 };
    int count = 0;
    std::vector<uint32_t> seen;
    // Averages the diffused area alone, 39 rows of 38 columns. Needing more than one index shows
    // that the average comes from mixing entries, not from one entry that happens to lie near the
    // target.
    for (int32_t y = 0; y < 39; ++y) {
        for (int32_t x = 1; x < 39; ++x, ++count) {
            const uint32_t color = DefaultPalette().Colors()[dest.Value(x, y)];
            sums[0] += (color >> 16) & 255, sums[1] += (color >> 8) & 255, sums[2] += color & 255;
            if (std::find(seen.begin(), seen.end(), dest.Value(x, y)) == seen.end())
                seen.push_back(dest.Value(x, y));
        }
    }
    EXPECT_GT(seen.size(), 1u);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(sums[channel] / count, target[channel], 3.0) << "channel " << channel;
}

namespace {

// Error diffusion written out plainly: inside, the clamped working value picks the index and
// its error goes 7/16 right, 3/16 below left, 5/16 below and 1/16 below right (each >> 4);
// the first and last columns and the last row take one random offset each, in row order.
std::vector<uint32_t> ReferenceDiffusion(const TestImage& source)
{
    const int32_t width = source.Width(), height = source.Height();
    const int32_t* table = DitherTable();
    // Both rows hold red, green and blue separately as plain ints, so that carried error can take
    // a value below 0 or above 255 until the pixel is reached.
    std::vector<std::vector<int>> current(3, std::vector<int>(width)), next = current;
    auto load = [&](std::vector<std::vector<int>>& rows, int32_t y) {
        for (int32_t x = 0; x < width; ++x) {
            const Pixel p = source.Get(x, y);
            rows[0][x] = p.r, rows[1][x] = p.g, rows[2][x] = p.b;
        }
    };
    std::vector<uint32_t> out;
    int cursor = 0;
    for (int32_t y = 0; y < height; ++y) {
        const bool lastRow = y == height - 1;
        // The next row is loaded before this one is processed, because errors are added on top of
        // its source colours. Moving next into current then brings those errors along. The last
        // row skips this: it has no row below to load and reads the source directly.
        if (!lastRow) {
            if (y == 0)
                load(current, 0);
            else
                current = next;
            load(next, y + 1);
        }
        for (int32_t x = 0; x < width; ++x) {
            const Pixel p = source.Get(x, y);
            uint32_t index;
            if (!lastRow && x > 0 && x < width - 1) {
                int value[3];
                // The limit is applied before the lookup, and the error is measured from the
                // limited value, so any excess beyond 0 or 255 is dropped and not passed on.
                for (int c = 0; c < 3; ++c)
                    value[c] = current[c][x] = std::clamp(current[c][x], 0, 255);
                index = DefaultIndex(value[0], value[1], value[2]);
                const uint32_t color = DefaultPalette().Colors()[index];
                const int chosen[3] = { int((color >> 16) & 255), int((color >> 8) & 255), int(color & 255) };
                for (int c = 0; c < 3; ++c) {
                    const int error = value[c] - chosen[c];
                    // Each share is shifted separately, and the shift rounds down, so the shares
                    // need not add up to the error. An error of 10 gives 4, 1, 3 and 0, while -10
                    // gives -5, -2, -4 and -1. Dividing by 16 would round the negative ones
                    // differently.
                    current[c][x + 1] += (error * 7) >> 4;
                    next[c][x - 1] += (error * 3) >> 4;
                    next[c][x] += (error * 5) >> 4;
                    next[c][x + 1] += error >> 4;
                }
            } else {
                const int v = table[cursor];
                // The cursor moves for edge pixels alone: two per row for the outer columns, then
                // one per pixel in the last row. A 9 by 7 image therefore uses 6 * 2 + 9 = 21
                // entries.
                cursor = (cursor + 1) % kDitherTableLength;
                index = DefaultIndex(Capped(p.r + v), Capped(p.g + v), Capped(p.b + v));
            }
            // Transparency is applied after everything else, so a pixel written as 0 has still
            // spread its error or used up its offset.
            out.push_back(p.a >= 128 ? index : 0);
        }
    }
    return out;
}

} // namespace

TEST_F(ImageConvert, ErrorDiffusionSpreadsSevenThreeFiveAndOneSixteenthsExactly)
{
    // Colours between palette entries, dark and light, so errors of both signs travel.
    TestImage source(9, 7);
    // The formulas stay within 0 to 255 across the 9 by 7 image. Every fifth diagonal has alpha
    // 100, which puts transparent pixels inside the diffused area, where they must still pass
    // their error on.
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 9; ++x)
            source.Set(x, y, Bgra(37 + 23 * x, 211 - 17 * y, 120 + 11 * (x - y), (x + y) % 5 == 0 ? 100 : 255));
    }
    TestImage dest(9, 7, 8);
    ASSERT_EQ(ConvertImage32To8Dithered(source.Buffer(), dest.Buffer(), true, nullptr), 0);
    const std::vector<uint32_t> expected = ReferenceDiffusion(source);
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(dest.Value(x, y), expected[static_cast<size_t>(y * 9 + x)]) << x << ", " << y;
    }
}

TEST_F(ImageConvert, WrongDepthsAndSmallerDestinationsAreSafe)
{
    TestImage source = Uniform(6, 5, Bgra(1, 2, 3, 255));
    TestImage wrong(6, 5, 16);
    // A destination of the wrong depth gives -3, and so does a palette without colours below. The
    // 15-bit conversion returns no status, so its refusal shows in the 16-bit image staying 0.
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), wrong.Buffer(), true, nullptr), -3);
    ConvertImage32To15Dithered(source.Buffer(), wrong.Buffer());
    EXPECT_EQ(wrong.Value(0, 0), 0u);

    QV_Palette empty;
    TestImage indexed(6, 5, 8);
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), indexed.Buffer(), false, &empty), -3);

    // Each destination is smaller than the 6 by 5 source in both directions. Just the overlap may
    // be written, and the guards would show a row or column too many.
    TestImage small8(3, 2, 8), small16(3, 2, 16), small32(3, 2);
    EXPECT_EQ(ConvertImage32To8Dithered(source.Buffer(), small8.Buffer(), true, nullptr), 0);
    ConvertImage32To16Dithered(source.Buffer(), small16.Buffer());
    ConvertImage8To32(indexed.Buffer(), small32.Buffer(), nullptr);
    EXPECT_TRUE(small8.GuardsIntact());
    EXPECT_TRUE(small16.GuardsIntact());
    EXPECT_TRUE(small32.GuardsIntact());
}

TEST_F(ImageConvert, EightBitPixelsExpandToThePaletteColourWithItsAlpha)
{
    // The 16 by 16 image holds each index once, at column i % 16 and row i / 16. The source is
    // stored bottom-up and the destination is not, so copying rows in memory order would put
    // colours in the wrong place.
    TestImage source(16, 16, 8, true);
    for (int32_t i = 0; i < 256; ++i)
        source.SetValue(i % 16, i / 16, static_cast<uint32_t>(i));
    TestImage dest(16, 16);
    ConvertImage8To32(source.Buffer(), dest.Buffer(), nullptr);
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t color = DefaultPalette().Colors()[i];
        // The alpha comes from the top byte of the palette entry and is not simply set to 255.
        EXPECT_EQ(dest.Get(i % 16, i / 16), Bgra(color & 255, (color >> 8) & 255, (color >> 16) & 255, color >> 24));
    }
}

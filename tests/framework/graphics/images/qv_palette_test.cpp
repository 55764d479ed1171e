// Tests for QV_Palette: the default palette, the nearest-index table and median cut.
#include "framework/graphics/images/qv_palette.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// A 32-bit picture of the given pixel values (0xAARRGGBB), one row.
class Picture {
public:
    // The values fill the picture row by row, so rows must divide their number evenly: 64 values
    // in 8 rows make an 8 x 8 picture.
    explicit Picture(const std::vector<uint32_t>& values, int32_t rows = 1)
    {
        const int32_t width = static_cast<int32_t>(values.size()) / rows;
        fImage.Allocate(width, rows, 32);
        fImage.GetPixelBuffer(buffer);
        // Stores the lowest byte first, which gives B, G, R, A in memory: 0xFF336699 becomes 99 66
        // 33 FF.
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int32_t byte = 0; byte < 4; ++byte)
                    buffer.PixelAt(x, y)[byte] = static_cast<uint8_t>(values[static_cast<size_t>(y * width + x)] >> (8 * byte));
    }

    QV_PixelBuffer buffer;

private:
    // Holds the image that buffer describes, so a Picture has to stay alive while a palette is
    // built from its buffer.
    QV_BaseImage fImage;
};

// Visits every 5-bit cell and checks it against a plain search of the palette's 256 entries.
void ExpectTableMatchesPlainSearch(const QV_Palette& palette)
{
    // A cell number packs five bits each of red, green and blue, with red on top, hence 32 * 32 *
    // 32 = 32768 cells.
    for (int32_t cell = 0; cell < 32768; ++cell) {
        // Distances are taken from the middle of the cell, not from a real colour: cell 1 stands
        // for (4, 4, 12) and the last cell for (252, 252, 252).
        const int32_t centre[3] = { (cell >> 10) * 8 + 4, ((cell >> 5) & 31) * 8 + 4, (cell & 31) * 8 + 4 };
        int32_t best = -1;
        int32_t bestDistance = 0;
        // Searches all 256 entries whatever Count() says. Unused entries are opaque black like
        // entry 0, so they can tie with it but never win.
        for (int32_t entry = 0; entry < 256; ++entry) {
            const uint32_t color = palette.Colors()[entry];
            const int32_t dr = static_cast<int32_t>((color >> 16) & 0xFF) - centre[0];
            const int32_t dg = static_cast<int32_t>((color >> 8) & 0xFF) - centre[1];
            const int32_t db = static_cast<int32_t>(color & 0xFF) - centre[2];
            const int32_t distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index among equally near entries, and the
            // table has to settle ties the same way.
            if (best < 0 || distance < bestDistance) {
                best = entry;
                bestDistance = distance;
            }
        }
        ASSERT_EQ(palette.NearestTable()[cell], best) << "cell " << cell;
    }
}

}  // namespace

TEST(DefaultPalette, HoldsTheFixedColoursAllOpaque)
{
    const QV_Palette& palette = DefaultPalette();
    ASSERT_EQ(palette.Count(), 256);
    ASSERT_NE(palette.Colors(), nullptr);
    struct Case {
        int index;
        uint32_t color;
    };
    const Case cases[] = {
        { 0, 0x000000 },   { 1, 0x080808 },   { 31, 0xF8F8F8 },  { 32, 0x0000FF },  { 41, 0x00001E },
        { 42, 0xFF0000 },  { 51, 0x1E0000 },  { 52, 0x00FF00 },  { 61, 0x001E00 },  { 62, 0x009833 },
        { 63, 0xFFFFFF },  { 64, 0xCBFFFF },  { 93, 0xFF9800 },  { 126, 0x006698 }, { 152, 0xE68600 },
        { 189, 0xFFAF13 }, { 216, 0xFFCB66 }, { 229, 0xFFE346 }, { 247, 0x330000 }, { 250, 0xFFFF00 },
        { 255, 0xFFFFFF },
    };
    // The cases leave out the alpha byte, so full opacity is added before comparing.
    for (const Case& c : cases)
        EXPECT_EQ(palette.Colors()[c.index], 0xFF000000u | c.color) << "entry " << c.index;
    for (int index = 0; index < 256; ++index)
        ASSERT_EQ(palette.Colors()[index] >> 24, 0xFFu) << "entry " << index;
    // The whole table at once: a sum over every entry weighted by its position.
    uint64_t weighted = 0;
    // Weighting by index + 1 lets entry 0 count too, and swapping two different colours changes
    // the sum, which a plain total would miss. The result needs more than 32 bits.
    for (int index = 0; index < 256; ++index)
        weighted += static_cast<uint64_t>(index + 1) * (palette.Colors()[index] & 0xFFFFFF);
    EXPECT_EQ(weighted, 300793135356ull);
}

TEST(DefaultPalette, MapsColoursToTheLowestNearestEntry)
{
    struct Case {
        uint8_t r, g, b;
        uint8_t index;
    };
    // White is stored at both 63 and 255, and the lower index has to win. (7, 7, 7) gives 0
    // although 0x080808 is closer to it: its cell centre (4, 4, 4) is 48 away from both entries,
    // and the tie goes to entry 0.
    const Case cases[] = {
        { 255, 255, 255, 63 }, { 0, 0, 0, 0 },      { 255, 0, 0, 42 },  { 0, 0, 255, 32 },
        { 128, 128, 128, 16 }, { 0, 255, 0, 52 },  { 7, 7, 7, 0 },     { 0xE6, 0x86, 0, 152 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultPalette().NearestIndex(c.r, c.g, c.b), c.index)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
        rgb_color color;
        color.r = c.r;
        color.g = c.g;
        color.b = c.b;
        color.a = 3;  // alpha takes no part
        EXPECT_EQ(DefaultPaletteIndex(color), c.index);
    }
}

TEST(DefaultPalette, NearestTableAgreesWithAPlainSearchInEveryCell)
{
    ExpectTableMatchesPlainSearch(DefaultPalette());
}

// Each test runs in a process of its own, so these threads race for the very first build.
TEST(DefaultPalette, IsBuiltOnceAndCompleteWhenThreadsAskTogether)
{
    std::vector<std::thread> threads;
    // The start value -1 can't pass for an answer. Each thread writes only its own element, so the
    // vectors need no lock.
    std::vector<int> whiteIndex(8, -1);
    std::vector<uint32_t> lastColor(8, 0);
    // The index is captured by value because the loop goes on changing i while the threads run.
    for (size_t i = 0; i < whiteIndex.size(); ++i)
        threads.emplace_back([&, i] {
            rgb_color white;
            white.r = white.g = white.b = 255;
            whiteIndex[i] = DefaultPaletteIndex(white);
            lastColor[i] = DefaultPalette().Colors()[255];
        });
    // Joining comes before the checks, since only then are all the writes to both vectors finished
    // and visible here.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < whiteIndex.size(); ++i) {
        EXPECT_EQ(whiteIndex[i], 63);
        EXPECT_EQ(lastColor[i], 0xFFFFFFFFu);
    }
    // Asking for the build again once the palette exists still reports success.
    EXPECT_EQ(BuildDefaultPalette(), 0);
}

TEST(QV_Palette, AnUnbuiltPaletteAnswersIndexZero)
{
    QV_Palette palette;
    EXPECT_EQ(palette.Count(), 0);
    EXPECT_EQ(palette.NearestIndex(200, 100, 50), 0);
    // Building tables without colours has to leave the table null, and NearestIndex has to cope
    // with that null table.
    palette.BuildTables();  // nothing to build from
    EXPECT_EQ(palette.NearestTable(), nullptr);
}

TEST(QV_Palette, BuildFromImageClampsTheColourCount)
{
    Picture picture({ 0xFF102030u, 0xFF405060u, 0xFFA0B0C0u, 0xFFF0E0D0u });
    struct Case {
        int asked, count;
    };
    // The number asked for is held to 2..254 and two fixed entries are added: 1 becomes 2 + 2 = 4,
    // 10 becomes 12, 300 becomes 254 + 2 = 256. The picture's four colours don't limit the count.
    const Case cases[] = { { 1, 4 }, { -5, 4 }, { 2, 4 }, { 10, 12 }, { 254, 256 }, { 300, 256 } };
    for (const Case& c : cases) {
        QV_Palette palette;
        EXPECT_EQ(palette.BuildFromImage(picture.buffer, c.asked), 0);
        EXPECT_EQ(palette.Count(), c.count) << "asked " << c.asked;
        // Entries 0 and 1 are always black and white; colours taken from the picture start at
        // entry 2.
        EXPECT_EQ(palette.Colors()[0], 0xFF000000u);
        EXPECT_EQ(palette.Colors()[1], 0xFFFFFFFFu);
        for (int index = c.count; index < 256; ++index)
            ASSERT_EQ(palette.Colors()[index], 0xFF000000u);
    }
}

TEST(QV_Palette, BuildFromImageIgnoresPixelsOfAlphaTwelveOrLess)
{
    Picture picture({ 0x0CFF0000u, 0x00FFFFFFu, 0x0C00FF00u, 0x0512345u });
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 3), 0);
    // The count is still 3 + 2 although no pixel takes part; the boxes without pixels come out
    // opaque black.
    ASSERT_EQ(palette.Count(), 5);
    for (int index = 2; index < 5; ++index)
        EXPECT_EQ(palette.Colors()[index], 0xFF000000u) << "entry " << index;
}

TEST(QV_Palette, BuildFromImageOfOneColourPutsItLast)
{
    // Alpha 0x0D is 13, the lowest value that still counts.
    Picture picture({ 0xFF336699u, 0xFF336699u, 0xFF336699u, 0xFF336699u, 0x0D336699u });
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 4), 0);
    ASSERT_EQ(palette.Count(), 6);
    // With a single colour the histogram passes half at that very value, so each split moves every
    // pixel to the new box and leaves an empty one behind. The colour therefore ends up in the
    // last entry.
    EXPECT_EQ(palette.Colors()[2], 0xFF000000u);
    EXPECT_EQ(palette.Colors()[3], 0xFF000000u);
    EXPECT_EQ(palette.Colors()[4], 0xFF000000u);
    EXPECT_EQ(palette.Colors()[5], 0xFF336699u);
}

TEST(QV_Palette, BuildFromImageSplitsTheWidestBoxAtItsMedian)
{
    // Red spans 0..200, green 0..40, blue 0..10: the first split is on red. The histogram
    // passes half of five colours (2) at red 100, so 100, 150 and 200 move out, last first.
    Picture picture({ 0xFF000000u, 0xFF320A00u, 0xFF64140Au, 0xFF961E00u, 0xFFC82800u });
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 2), 0);
    // Passing half means exceeding it: the running count is 1, 2, 3 at red 0, 50, 100, and only 3
    // is more than 2. The box that stays is entry 2, the one moved out is entry 3.
    ASSERT_EQ(palette.Count(), 4);
    // Means: red (0 + 50) / 2 = 25, green (0 + 10) / 2 = 5; red 150, green 30, blue 10 / 3 = 3.33.
    EXPECT_EQ(palette.Colors()[2], 0xFF190500u);
    EXPECT_EQ(palette.Colors()[3], 0xFF961E03u);
}

TEST(QV_Palette, BuildFromImageSplitsOnBlueWhenRedAndGreenTie)
{
    // Red and green both span 0..100, blue 0..60: neither is strictly the largest, so blue.
    Picture picture({ 0xFF000000u, 0xFF640014u, 0xFF00643Cu, 0xFF646428u });
    // Splitting on red would pair the first and third pixels and give 0xFF00321E in entry 2, so
    // the expected values tell the two choices apart.
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 2), 0);
    // Blue values 0, 20, 60, 40: half of 4 is 2, passed at 40, so 60 and 40 move out.
    EXPECT_EQ(palette.Colors()[2], 0xFF32000Au);
    EXPECT_EQ(palette.Colors()[3], 0xFF326432u);
}

TEST(QV_Palette, BuildFromImageRoundsMeansHalfAwayFromZero)
{
    // Red 0, 0, 5, 6: the count passes half (2) at red 5, so 6 and 5 share the second box,
    // whose mean 5.5 rounds up to 6.
    Picture picture({ 0xFF000000u, 0xFF000000u, 0xFF050000u, 0xFF060000u });
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 2), 0);
    EXPECT_EQ(palette.Colors()[2], 0xFF000000u);
    // Cutting off the fraction would give 5 here.
    EXPECT_EQ(palette.Colors()[3], 0xFF060000u);
}

TEST(QV_Palette, BuildFromImageOfAFramesWorthOfPixelsKeepsTheExactMean)
{
    // A million pixels: sums past 2^24, where single-precision sums drift by whole steps.
    QV_BaseImage image;
    // The red sum reaches 201 * 1048576 = 210763776. Floats of that size are 16 apart, so adding
    // 201 would really add 208.
    ASSERT_EQ(image.Allocate(1024, 1024, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    rgb_color color;
    color.r = 201;
    color.g = 7;
    color.b = 133;
    color.a = 255;
    FillImage(buffer, color);
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(buffer, 2), 0);
    EXPECT_EQ(palette.Colors()[3], 0xFFC90785u);
}

TEST(QV_Palette, BuildFromImageReadsOnlyThirtyTwoBitPictures)
{
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 4, 16), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    QV_Palette palette;
    // A picture of another depth is not an error: the build succeeds as if no pixel counted,
    // leaving the picture's entries black.
    ASSERT_EQ(palette.BuildFromImage(buffer, 3), 0);
    EXPECT_EQ(palette.Count(), 5);
    EXPECT_EQ(palette.Colors()[4], 0xFF000000u);
}

TEST(QV_Palette, BuiltTablesAgreeWithAPlainSearch)
{
    std::vector<uint32_t> values;
    // Spreads 64 colours over the cube: i = 1 gives 0x335577, and i = 5 gives 0x100AB53, which the
    // mask cuts to 0x00AB53 before full alpha is added.
    for (uint32_t i = 0; i < 64; ++i)
        values.push_back(0xFF000000u | (i * 0x030507u * 17u & 0xFFFFFFu));
    Picture picture(values, 8);
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 20), 0);
    ExpectTableMatchesPlainSearch(palette);
}

TEST(QV_Palette, ClearEmptiesThePalette)
{
    Picture picture({ 0xFF102030u });
    QV_Palette palette;
    ASSERT_EQ(palette.BuildFromImage(picture.buffer, 5), 0);
    palette.Clear();
    EXPECT_EQ(palette.Count(), 0);
    EXPECT_EQ(palette.Colors(), nullptr);
    // This is the picture's own colour, which the built palette held in its last entry, 6. Index 0
    // shows that the old table is no longer used.
    EXPECT_EQ(palette.NearestIndex(16, 32, 48), 0);
}

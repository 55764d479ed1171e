// Tests for the finishing rows: every vector level gives the scalar rows' bytes, in both the
// row written and the row read, at every length and for every byte the tables can meet.
#include "framework/graphics/images/finishrows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::LevelName;
using test::RandomAlpha;
using test::VectorLevels;

constexpr int32_t kGuardBytes = 40;
constexpr uint8_t kGuard = 0x5A;

// count pixels at an odd address, guard bytes after them. Premultiplied rows keep every colour
// at or below its alpha, as drawing leaves them; others hold any colour.
struct Row {
    std::vector<uint8_t> memory;

    Row(int32_t count, std::mt19937& random, bool premultiplied)
    {
        memory.assign(4 * static_cast<size_t>(count) + kGuardBytes + 1, kGuard);
        uint8_t alpha = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Runs of one alpha, with whole blocks of transparent black among them.
            if (random() % 5 == 0)
                alpha = RandomAlpha(random);
            uint8_t* pixel = Pixels() + 4 * i;
            pixel[3] = alpha;
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = random() & 0xFF;
                pixel[c] = static_cast<uint8_t>(premultiplied ? value * alpha / 255 : value);
            }
        }
    }
    uint8_t* Pixels() { return memory.data() + 1; }
};

struct Levels {
    const FinishRows* scalar = FinishRowsAt(KERNEL_SCALAR);
    std::vector<std::pair<KernelLevel, const FinishRows*>> vector;
    Levels()
    {
        for (KernelLevel level : VectorLevels())
            vector.emplace_back(level, FinishRowsAt(level));
    }
};

// The pass colours' alphas worth trying: none, the ends and something between.
const uint32_t kAlphas[] = { 255, 0, 1, 127, 128, 160, 254 };

} // namespace

TEST(FinishRowsTest, CoverageOverMatchesTheScalarRowAtEveryLengthAndAlpha)
{
    const Levels levels;
    std::mt19937 random(94);
    for (const auto& [level, rows] : levels.vector) {
        ASSERT_NE(rows, nullptr);
        for (int32_t count = 0; count <= 70; ++count) {
            for (uint32_t alpha : kAlphas) {
                // White drawn over transparent black leaves the coverage in every byte; the rows
                // read red alone, so the others are left random.
                for (bool empty : { false, true }) {
                    Row coverage(count, random, true);
                    const uint32_t color = random() & 0xFFFFFFu;
                    Row expectedDest(count, random, false);
                    Row actualDest = expectedDest;
                    Row actualCoverage = coverage;
                    levels.scalar->coverageOver(coverage.Pixels(), expectedDest.Pixels(), count, color, alpha, empty);
                    rows->coverageOver(actualCoverage.Pixels(), actualDest.Pixels(), count, color, alpha, empty);
                    ASSERT_EQ(expectedDest.memory, actualDest.memory)
                        << LevelName(level) << " count " << count << " alpha " << alpha << " empty " << empty;
                    ASSERT_EQ(coverage.memory, actualCoverage.memory) << LevelName(level) << " count " << count;
                }
            }
        }
    }
}

TEST(FinishRowsTest, CoverageOverMatchesTheScalarRowForEveryCoverageAndAlpha)
{
    const Levels levels;
    std::mt19937 random(1094);
    for (const auto& [level, rows] : levels.vector) {
        for (uint32_t alpha = 0; alpha < 256; ++alpha) {
            std::vector<uint8_t> coverage(4 * 256 + kGuardBytes, kGuard);
            for (int32_t r = 0; r < 256; ++r)
                coverage[4 * r + 2] = static_cast<uint8_t>(r);
            std::vector<uint8_t> actualCoverage = coverage;
            Row expected(256, random, false);
            Row actual = expected;
            const uint32_t color = random() & 0xFFFFFFu;
            levels.scalar->coverageOver(coverage.data(), expected.Pixels(), 256, color, alpha, true);
            rows->coverageOver(actualCoverage.data(), actual.Pixels(), 256, color, alpha, true);
            ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " alpha " << alpha;
            ASSERT_EQ(coverage, actualCoverage);
        }
    }
}

TEST(FinishRowsTest, ScalarCoverageOverIsCoverageFromRedScaledAndComposited)
{
    BuildAlphaTables();
    // Coverage 200 of colour (r 10, g 20, b 30) at alpha 128 over a half-covered grey pixel.
    uint8_t coverage[4] = { 200, 200, 200, 200 };
    uint8_t dest[4] = { 100, 100, 100, 128 };
    FinishRowsAt(KERNEL_SCALAR)->coverageOver(coverage, dest, 1, 0x0A141Eu, 128, false);
    const uint32_t a = (200 * 128 + 127) / 255;
    const uint8_t* in = AlphaMulTable[a];
    const uint8_t* keep = AlphaMulTable[255 - a];
    EXPECT_EQ(dest[0], in[30] + keep[100]);
    EXPECT_EQ(dest[1], in[20] + keep[100]);
    EXPECT_EQ(dest[2], in[10] + keep[100]);
    EXPECT_EQ(dest[3], 128 + AlphaMulTable[a][255 - 128]);
    EXPECT_EQ(coverage[2], 200);
}

TEST(FinishRowsTest, FinishAndFinishOverMatchTheScalarRowsAtEveryLength)
{
    const Levels levels;
    std::mt19937 random(4994);
    for (const auto& [level, rows] : levels.vector) {
        for (bool divide : { false, true }) {
            for (int32_t opacity : { 255, 0, 1, 128, 200 }) {
                const PixelFinish finish = MakePixelFinish(divide, opacity);
                for (int32_t count = 0; count <= 70; ++count) {
                    Row expected(count, random, true);
                    Row actual = expected;
                    levels.scalar->finish(expected.Pixels(), count, finish);
                    rows->finish(actual.Pixels(), count, finish);
                    ASSERT_EQ(expected.memory, actual.memory)
                        << LevelName(level) << " divide " << divide << " opacity " << opacity << " count " << count;

                    Row source(count, random, true);
                    Row actualSource = source;
                    Row expectedDest(count, random, false);
                    Row actualDest = expectedDest;
                    levels.scalar->finishOver(source.Pixels(), expectedDest.Pixels(), count, finish);
                    rows->finishOver(actualSource.Pixels(), actualDest.Pixels(), count, finish);
                    ASSERT_EQ(expectedDest.memory, actualDest.memory)
                        << LevelName(level) << " divide " << divide << " opacity " << opacity << " count " << count;
                    ASSERT_EQ(source.memory, actualSource.memory);
                }
            }
        }
    }
}

// Every alpha with every opacity, and colours above their alpha too (a layer of another kind
// may leave them), against the division table and the remapping ramp themselves.
TEST(FinishRowsTest, FinishDividesAndFadesEveryAlphaAsTheTablesDo)
{
    BuildAlphaTables();
    std::mt19937 random(949);
    const Levels levels;
    for (int32_t opacity = 0; opacity < 256; ++opacity) {
        const PixelFinish finish = MakePixelFinish(true, opacity);
        std::vector<uint8_t> pixels(4 * 256);
        for (int32_t a = 0; a < 256; ++a) {
            for (int c = 0; c < 3; ++c)
                pixels[4 * a + c] = static_cast<uint8_t>(random());
            pixels[4 * a + 3] = static_cast<uint8_t>(a);
        }
        std::vector<uint8_t> expected = pixels;
        for (int32_t a = 0; a < 256; ++a) {
            for (int c = 0; c < 3; ++c)
                expected[4 * a + c] = AlphaDivideTable[a][pixels[4 * a + c]];
            expected[4 * a + 3] = opacity < 255 ? finish.ramp[a] : static_cast<uint8_t>(a);
        }
        for (const auto& [level, rows] : levels.vector) {
            std::vector<uint8_t> actual = pixels;
            rows->finish(actual.data(), 256, finish);
            ASSERT_EQ(expected, actual) << LevelName(level) << " opacity " << opacity;
        }
        std::vector<uint8_t> reference = pixels;
        levels.scalar->finish(reference.data(), 256, finish);
        ASSERT_EQ(expected, reference) << "opacity " << opacity;
    }
}

TEST(FinishRowsTest, OpacityRampIsTheRemappingOfFullRangeAlpha)
{
    const PixelFinish half = MakePixelFinish(false, 128);
    EXPECT_TRUE(half.fade);
    EXPECT_EQ(half.ramp[0], 0);
    EXPECT_EQ(half.ramp[255], 128);
    EXPECT_EQ(half.ramp[1], 1);  // 0.50196 rounds up
    EXPECT_FALSE(MakePixelFinish(false, 255).fade);
    EXPECT_FALSE(MakePixelFinish(false, 300).fade);
    EXPECT_EQ(MakePixelFinish(false, -4).ramp[255], 0);
}

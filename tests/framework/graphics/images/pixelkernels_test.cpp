// Tests for the row kernels: every vector level gives the scalar reference's bytes.
#include "framework/graphics/images/pixelkernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

using test::LevelName;
using test::RandomAlpha;
using test::VectorLevels;

// Bytes kept behind each row's pixels. The tests compare the whole memory of two rows, so a kernel
// that writes past its count shows up as a difference here.
constexpr int32_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0x5A;

// A row of count pixels followed by guard bytes, at a deliberately odd address.
struct Row {
    std::vector<uint8_t> memory;
    // Points one byte into memory. Copying a Row copies this pointer as it is, still aimed at the
    // original's bytes, so each copy that is written to must first be given its own memory.data()
    // + 1. Without that, both kernels would work on the same row.
    uint8_t* pixels;

    // Fills bytes random bytes. With pixelAlphas set, every fourth byte is an alpha that tends to
    // repeat from one pixel to the next; without it, all bytes are drawn independently, which
    // suits samples and sums.
    Row(int32_t bytes, std::mt19937& random, bool pixelAlphas)
    {
        // The extra byte goes in front, to make the address odd, and holds the guard value too. A
        // write one byte before the row is therefore caught as well as one behind it.
        memory.assign(static_cast<size_t>(bytes) + kGuardBytes + 1, kGuard);
        pixels = memory.data() + 1;
        uint8_t alpha = 0;
        for (int32_t i = 0; i < bytes; ++i) {
            if (pixelAlphas && i % 4 == 3) {
                // A new alpha is drawn for about one pixel in six, starting from 0. The runs of
                // equal alpha let a kernel meet whole groups of transparent or solid pixels as
                // well as groups that mix them.
                if (random() % 6 == 0)
                    alpha = RandomAlpha(random);
                pixels[i] = alpha;
            } else {
                pixels[i] = static_cast<uint8_t>(random());
            }
        }
    }
};

class PixelKernelsTest : public test::ImageTest {};

} // namespace

// Runs the scalar and the vector form of each kernel on the same source and on equal destinations,
// then compares the full memory. The scalar row is the reference, so this proves agreement between
// levels and not that the blend itself is right.
TEST_F(PixelKernelsTest, CompositeAndBlendModeRowsMatchTheScalarRowsAtEveryLength)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    ASSERT_NE(scalar, nullptr);
    // The fixed seed makes each run draw the same rows, so a failure can be repeated from the
    // level, kernel and count in its message.
    std::mt19937 random(19);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        // Kernel -1 stands for compositeRow, and the values from 0 up index blendModeRow, so one
        // loop covers plain compositing and the blend modes.
        for (int kernel = -1; kernel < KBM_COUNT; ++kernel) {
            // Going through each length from 0 to 70 covers the empty row, rows shorter than one
            // vector, and each possible remainder after whole vectors.
            for (int32_t count = 0; count <= 70; ++count) {
                for (bool keepCoverage : { false, true }) {
                    const Row source(count * 4, random, true);
                    Row expected(count * 4, random, true);
                    Row actual = expected;
                    // The copy's pointer still refers to expected, so it is aimed at the copy's
                    // own bytes before either kernel runs.
                    actual.pixels = actual.memory.data() + 1;
                    if (kernel < 0) {
                        scalar->compositeRow(source.pixels, expected.pixels, count, keepCoverage);
                        vector->compositeRow(source.pixels, actual.pixels, count, keepCoverage);
                    } else {
                        scalar->blendModeRow[kernel](source.pixels, expected.pixels, count, keepCoverage);
                        vector->blendModeRow[kernel](source.pixels, actual.pixels, count, keepCoverage);
                    }
                    ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " kernel " << kernel
                                                              << " count " << count << " keep " << keepCoverage;
                }
            }
        }
    }
}

// Even trials blend a run under one weight with coverRun32, and odd trials blend cells with a
// cover each through coverCells32. Count, colour, alpha and covers are drawn anew each time.
TEST_F(PixelKernelsTest, CoverageRunsAndCellsMatchTheScalarRowsForAnyColourAlphaAndCoverage)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(1961);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int trial = 0; trial < 3000; ++trial) {
            const int32_t count = static_cast<int32_t>(random() % 71);
            const uint32_t color = random();
            const int32_t alpha = RandomAlpha(random);
            // Eight spare covers follow the row, so a kernel that loads a few covers more than it
            // needs stays inside the block.
            std::vector<uint8_t> covers(static_cast<size_t>(count) + 8);
            for (uint8_t& cover : covers)
                cover = RandomAlpha(random);
            // A row without any cover must leave its pixels alone at every level. Random covers
            // would hardly ever give one, so it is forced; it takes effect in the odd trials, the
            // ones that read covers.
            if (trial % 5 == 0)
                std::fill(covers.begin(), covers.end(), uint8_t{ 0 });
            // The run's weight is the plain product of alpha and one cover, not scaled back to a
            // byte, so it lies between 0 and 255 * 255 = 65025.
            const int32_t weight = alpha * RandomAlpha(random);
            Row expected(count * 4, random, true);
            Row actual = expected;
            actual.pixels = actual.memory.data() + 1;
            if (trial % 2 == 0) {
                scalar->coverRun32(expected.pixels, count, color, weight);
                vector->coverRun32(actual.pixels, count, color, weight);
            } else {
                scalar->coverCells32(expected.pixels, count, covers.data(), color, alpha);
                vector->coverCells32(actual.pixels, count, covers.data(), color, alpha);
            }
            ASSERT_EQ(expected.memory, actual.memory)
                << LevelName(level) << " trial " << trial << " count " << count << " alpha " << alpha;
        }
    }
}

TEST_F(PixelKernelsTest, CoverageRowSweepsMatchTheScalarRowsUnderEitherRule)
{
    // Rows as a sweep leaves them: a few columns with cover (edges entering and leaving, up to
    // several windings, so the even-odd fold and the non-zero cap both matter), area wherever
    // an edge crosses, zeros in between and in the padding after the row.
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(2718);
    // The table is random, not a real gamma curve, so two levels that look up different entries
    // will nearly always give different bytes. The four bytes after the 512 entries keep a
    // four-byte load at entry 511 inside the block.
    std::vector<uint8_t> table(512 + 4);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int trial = 0; trial < 4000; ++trial) {
            const int32_t count = static_cast<int32_t>(random() % 66);
            const bool nonZero = trial % 2 == 1;
            // The table changes with each trial, and both kernels of a trial read the same one.
            for (uint8_t& entry : table)
                entry = static_cast<uint8_t>(random());
            std::vector<int32_t> covers(static_cast<size_t>(count) + 8, 0), areas(covers.size(), 0);
            for (int32_t i = 0; i < count; ++i) {
                if (random() % 3 == 0)
                    covers[i] = static_cast<int32_t>(random() % 1025) - 512;
                if (random() % 2 == 0)
                    areas[i] = static_cast<int32_t>(random() % (1 << 19)) - (1 << 18);
            }
            if (trial % 7 == 0 && count > 0) {
                // A shape's inside: full cover from the first column on.
                std::fill(covers.begin(), covers.begin() + count, 0);
                std::fill(areas.begin(), areas.begin() + count, 0);
                // The single value in column 0 has to carry across the whole row. Trials divisible
                // by 14 are even, so +256 is swept under the even-odd rule, and -256 under the
                // non-zero rule.
                covers[0] = trial % 14 == 0 ? 256 : -256;
            }
            // A sweep clears the covers and areas it reads, so the vector kernel needs its own
            // copies taken before the scalar one runs.
            std::vector<int32_t> actualCovers = covers, actualAreas = areas;
            std::vector<uint8_t> expected(covers.size(), 0), actual(covers.size(), 0);
            scalar->sweepCoverageRow(covers.data(), areas.data(), count, table.data(), nonZero, expected.data());
            vector->sweepCoverageRow(actualCovers.data(), actualAreas.data(), count, table.data(), nonZero,
                                     actual.data());
            // Only the first count results are compared. What a kernel leaves in the eight spare
            // output bytes is not part of the rule.
            actual.resize(static_cast<size_t>(count));
            expected.resize(static_cast<size_t>(count));
            ASSERT_EQ(expected, actual) << LevelName(level) << " trial " << trial << " count " << count
                                        << (nonZero ? " non-zero" : " even-odd");
            // The sweep must hand back both arrays as zeros, spare columns included, because
            // anything left would be added to the next row that uses them.
            for (size_t i = 0; i < covers.size(); ++i)
                ASSERT_TRUE(covers[i] == 0 && areas[i] == 0 && actualCovers[i] == 0 && actualAreas[i] == 0)
                    << LevelName(level) << " trial " << trial << " column " << i << " left summed";
        }
    }
}

// Checks the multiply-and-shift that replaces a division by n against the real quotient for each
// sum that n bytes can reach. For n = 3 that is 0 to 765, and the last one must give exactly 255.
TEST_F(PixelKernelsTest, BoxDividerIsExactForEveryWindowAndSum)
{
    for (int32_t n = 3; n <= 128; ++n) {
        const BoxDivider divide = MakeBoxDivider(n);
        // A multiplier of 0 would turn each quotient into 0, so it is ruled out before the sums
        // are tried.
        ASSERT_GT(divide.multiplier, 0u) << n;
        for (uint32_t sum = 0; sum <= 255u * n; ++sum)
            ASSERT_EQ((sum * divide.multiplier) >> 16 >> divide.shift, sum / n) << "n " << n << " sum " << sum;
    }
}

// Tests the two halves of a box blur in turn: the pass along a row, first in place and then from
// another row, and the step down the columns on running sums. The expected and actual rows carry
// over from one part to the next, so each part starts from rows already shown to be equal.
TEST_F(PixelKernelsTest, BoxStepsMatchTheScalarSteps)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(7);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        // The widths lie on and around 4, 8, 16 and 32 pixels, and many are narrower than the
        // window, so the window then reaches past both ends of the row at once.
        for (int32_t width : { 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33, 70 }) {
            for (int32_t n : { 3, 5, 9, 63, 127 }) {
                for (bool alphaOnly : { false, true }) {
                    const BoxDivider divide = MakeBoxDivider(n);
                    Row expected(width * 4, random, false);
                    Row actual = expected;
                    actual.pixels = actual.memory.data() + 1;
                    // Four 16-bit values per position, with room for the width, the window and one
                    // more. Both levels use the same scratch, so neither may count on what it
                    // holds on entry.
                    std::vector<uint16_t> prefix((static_cast<size_t>(width) + n + 1) * 4);
                    // The window is the pixel itself with before on one side and after on the
                    // other, n in all: n = 5 gives 2 and 2, n = 127 gives 63 and 63.
                    const int32_t before = n / 2, after = n - 1 - n / 2;
                    // Source and destination are the same row here, so a kernel must have read a
                    // pixel for the last time before it overwrites it.
                    scalar->boxRowPass(prefix.data(), expected.pixels, expected.pixels, width, before, after, divide,
                                       alphaOnly);
                    vector->boxRowPass(prefix.data(), actual.pixels, actual.pixels, width, before, after, divide,
                                       alphaOnly);
                    ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " row width " << width;
                    // From another row into this one.
                    const Row source(width * 4, random, false);
                    scalar->boxRowPass(prefix.data(), source.pixels, expected.pixels, width, before, after, divide,
                                       alphaOnly);
                    vector->boxRowPass(prefix.data(), source.pixels, actual.pixels, width, before, after, divide,
                                       alphaOnly);
                    ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " row width " << width;

                    // Sums of n rows stepped down one row: the quotients and the new sums agree.
                    const int32_t bytes = width * 4;
                    // One sum per byte of the row, starting at zero. The largest window adds 127
                    // rows, and 127 * 255 = 32385 fits in 16 bits.
                    std::vector<uint16_t> scalarSums(bytes), vectorSums(bytes);
                    for (int32_t k = 0; k < n; ++k) {
                        const Row in(bytes, random, false);
                        scalar->addRow16(scalarSums.data(), in.pixels, bytes);
                        vector->addRow16(vectorSums.data(), in.pixels, bytes);
                    }
                    ASSERT_EQ(scalarSums, vectorSums);
                    // The leaving row is freshly drawn and not one of the n rows summed above, so
                    // the step tests agreement between levels and not the average of a real
                    // column.
                    const Row entering(bytes, random, false), leaving(bytes, random, false);
                    scalar->boxStepDown(scalarSums.data(), expected.pixels, entering.pixels, leaving.pixels, bytes,
                                        divide, alphaOnly);
                    vector->boxStepDown(vectorSums.data(), actual.pixels, entering.pixels, leaving.pixels, bytes,
                                        divide, alphaOnly);
                    ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " column width " << width;
                    // The sums must match as well as the pixels, since the next step down would
                    // start from them.
                    ASSERT_EQ(scalarSums, vectorSums);
                }
            }
        }
    }
}

// Asks for the highest level and expects the best one the processor has, then checks that a level
// it surely has is taken as asked.
TEST_F(PixelKernelsTest, SetKernelLevelIsCappedAtWhatTheProcessorHas)
{
    const KernelLevel previous = SetKernelLevel(KERNEL_AVX2);
    EXPECT_EQ(ActiveKernelLevel(), BestKernelLevel());
    SetKernelLevel(KERNEL_SCALAR);
    EXPECT_EQ(&ActivePixelKernels(), PixelKernelsAt(KERNEL_SCALAR));
    // The level is shared by the whole process, so the one found at the start is put back for
    // whatever runs next.
    SetKernelLevel(previous);
    EXPECT_NE(PixelKernelsAt(KERNEL_SSE2), nullptr);
}

// Builds weighted sums tap by tap as a disc blur does, then turns them into bytes by multiplying
// with the reciprocal of the total weight. Sums are compared before the division, so a failure
// tells which of the two steps differs.
TEST_F(PixelKernelsTest, DiscStepsMatchTheScalarSteps)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(31);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int32_t count = 0; count <= 70; ++count) {
            const Row samples(count, random, false);
            std::vector<int32_t> expectedSums(count), actualSums(count);
            // Up to 61 taps of weights up to 31, as the widest disc kernel has; the quotients by
            // the total weight are bytes.
            int32_t total = 1;
            // Each tap adds the same samples under a new weight. The total starts at 1, which
            // avoids a division by zero and keeps each sum at or below 255 * (total - 1), so the
            // quotient stays under 255. The largest sum, 61 * 31 * 255 = 482205, is still exact in
            // a float.
            for (int tap = 0; tap < 61; ++tap) {
                const int32_t weight = static_cast<int32_t>(random() % 32);
                total += weight;
                scalar->weightedAdd(expectedSums.data(), samples.pixels, count, weight);
                vector->weightedAdd(actualSums.data(), samples.pixels, count, weight);
            }
            ASSERT_EQ(expectedSums, actualSums) << LevelName(level) << " count " << count;
            const float reciprocal = 1.0f / static_cast<float>(total);
            Row expected(count * 4, random, true);
            Row actual = expected;
            actual.pixels = actual.memory.data() + 1;
            scalar->divideToAlpha(expectedSums.data(), expected.pixels, count, reciprocal);
            vector->divideToAlpha(actualSums.data(), actual.pixels, count, reciprocal);
            ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " alpha count " << count;
            // Writes into the rows that already hold the alpha step's result. They were just found
            // equal, so a difference here comes from divideToBytes.
            scalar->divideToBytes(expectedSums.data(), expected.pixels, count, reciprocal);
            vector->divideToBytes(actualSums.data(), actual.pixels, count, reciprocal);
            ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " bytes count " << count;
        }
    }
}

// Here the reference is BlendPixel15 and BlendPixel16, not the scalar kernel, so the scalar level
// is tested along with the vector ones.
TEST_F(PixelKernelsTest, SixteenBitRunsMatchTheOnePixelBlends)
{
    std::mt19937 random(565);
    for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, KERNEL_AVX2 }) {
        const PixelKernels* kernels = PixelKernelsAt(level);
        // A level the processor lacks has no kernels and is skipped.
        if (kernels == nullptr)
            continue;
        for (int trial = 0; trial < 400; ++trial) {
            const bool fiveFive = trial % 2 == 1;
            const int32_t count = static_cast<int32_t>(random() % 71);
            const PackedColor color = (random() & 0x00FFFFFFu) | (static_cast<uint32_t>(RandomAlpha(random)) << 24);
            std::vector<uint16_t> expected(count), actual(count);
            // The 5-5-5 words start with bit 15 clear, because BlendPixel15 drops that bit from
            // its result.
            for (int32_t i = 0; i < count; ++i)
                expected[i] = actual[i] = static_cast<uint16_t>(fiveFive ? random() & 0x7FFF : random());
            for (uint16_t& pixel : expected)
                fiveFive ? BlendPixel15(&pixel, color) : BlendPixel16(&pixel, color);
            // The colour is split into its three shares once for the whole run. The kernel then
            // needs only the weight left for the destination: alpha 200 leaves 55.
            const BlendSource source(color);
            const uint32_t shares[3] = { source.red, source.green, source.blue };
            kernels->overRun16(actual.data(), count, shares, 255 - source.alpha, fiveFive);
            ASSERT_EQ(expected, actual) << LevelName(level) << " trial " << trial;
        }
    }
}

// Runs the ways of placing one row on another through a single loop. Placements 0 to 4 pick a
// kernel each, and those from 5 up run fadedRow with one of the amounts.
TEST_F(PixelKernelsTest, PlacementRowsMatchTheScalarRowsAtEveryLength)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(4242);
    // Fade amounts: every weight cut at 0 or 255, amounts past either end of a byte, and the
    // int limits, where adding the alpha must not overflow.
    const int32_t amounts[] = { -100000, -255, -128, -1, 0, 1, 77, 254, 255, 100000,
                                std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() };
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int placement = 0; placement < 5 + static_cast<int>(std::size(amounts)); ++placement) {
            for (int32_t count = 0; count <= 70; ++count) {
                const Row source(count * 4, random, true);
                Row expected(count * 4, random, true);
                Row actual = expected;
                actual.pixels = actual.memory.data() + 1;
                // Both kernel sets go through the same switch, so the reference and the vector row
                // are sure to get the same operation and arguments.
                const auto run = [&](const PixelKernels* kernels, uint8_t* dest) {
                    switch (placement) {
                    case 0: kernels->insideRow(source.pixels, dest, count); break;
                    case 1: kernels->behindRow(source.pixels, dest, count); break;
                    case 2: kernels->minAlphaRow(source.pixels, dest, count); break;
                    case 3: kernels->subtractAlphaRow(source.pixels, dest, count); break;
                    case 4: kernels->compositeRow(source.pixels, dest, count, false); break;
                    // Placement 5 takes the first amount, -100000, and the last placement takes
                    // the smallest int.
                    default: kernels->fadedRow(source.pixels, dest, count, amounts[placement - 5]); break;
                    }
                };
                run(scalar, expected.pixels);
                run(vector, actual.pixels);
                ASSERT_EQ(expected.memory, actual.memory)
                    << LevelName(level) << " placement " << placement << " count " << count;
            }
        }
    }
}

// Covers the two steps of a smooth stretch: mixing two rows under one weight, and interpolating
// along a row from a 16.16 position and step.
TEST_F(PixelKernelsTest, StretchMixingMatchesTheScalarRows)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(909);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int trial = 0; trial < 600; ++trial) {
            const int32_t count = static_cast<int32_t>(random() % 71);
            // The end weights 0 and 255, where one of the rows should count for nothing, come up
            // in two trials of every seven; otherwise the weight is any byte.
            const uint32_t weight = trial % 7 == 0 ? 0 : trial % 7 == 1 ? 255 : random() % 256;
            const Row first(count * 4, random, false), second(count * 4, random, false);
            Row expected(count * 4, random, false);
            Row actual = expected;
            actual.pixels = actual.memory.data() + 1;
            // The length passed is in bytes, four per pixel, because the mix treats the channels
            // alike.
            scalar->mixRows(first.pixels, second.pixels, expected.pixels, count * 4, weight);
            vector->mixRows(first.pixels, second.pixels, actual.pixels, count * 4, weight);
            ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " rows, trial " << trial;

            // Enlarging (steps below one pixel), reducing and one-pixel sources; the last pair
            // of the row reads the last pixel twice, and nothing past the source row is read.
            const int32_t sourceWidth = 1 + static_cast<int32_t>(random() % 40);
            const Row source(sourceWidth * 4, random, false);
            // In units of 1/65536 pixel, a third of the trials step less than one pixel and
            // enlarge, and the others step anywhere up to just under four.
            const int64_t step = trial % 3 == 0 ? static_cast<int64_t>(random() % 65536)
                                                : static_cast<int64_t>(random() % (4 * 65536));
            int64_t position = static_cast<int64_t>(random() % (static_cast<uint32_t>(sourceWidth) << 16));
            // Rows whose positions cross 2^31 part-way, or lie just past 2^32: every pixel there
            // clamps to the last one, whatever lane width a vector form counts in.
            if (trial % 5 == 4) {
                // Reach is a little more than the distance the row travels, so a start this close
                // below 2^31 usually passes it within the row. In 16.16 that point is pixel 32768,
                // far beyond a source of 40. A position past 2^32 cut to 32 bits would look like
                // an ordinary one inside the source and pick the wrong pixels.
                const uint32_t reach = static_cast<uint32_t>(count) * static_cast<uint32_t>(step) + 2;
                position = trial % 10 == 9 ? (int64_t{ 1 } << 32) + position
                                           : (int64_t{ 1 } << 31) - static_cast<int64_t>(random() % reach);
            }
            // A heap block of exactly the row, so the sanitizer sees any read past its end.
            const std::vector<uint8_t> exact(source.pixels, source.pixels + sourceWidth * 4);
            scalar->interpolateRow(exact.data(), sourceWidth, expected.pixels, count, position, step);
            vector->interpolateRow(exact.data(), sourceWidth, actual.pixels, count, position, step);
            ASSERT_EQ(expected.memory, actual.memory)
                << LevelName(level) << " interpolated, trial " << trial << " source width " << sourceWidth;
        }
    }
}

// Each cell's weight is its cover scaled by the colour's alpha, and the expected pixels are
// blended one by one with that weight as their alpha. The 16-bit kernels always take an array of
// covers, while the 8-bit one also takes a single cover for the whole run.
TEST_F(PixelKernelsTest, SixteenBitCellsAndPaletteSpansMatchTheOnePixelBlends)
{
    std::mt19937 random(1516);
    const QV_Palette& palette = DefaultPalette();
    for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, KERNEL_AVX2 }) {
        const PixelKernels* kernels = PixelKernelsAt(level);
        if (kernels == nullptr)
            continue;
        for (int trial = 0; trial < 600; ++trial) {
            // Every twelfth trial a run of one cover long enough to be blended through a table
            // of the palette's indices.
            const bool longRun = trial % 12 == 0;
            // Long runs start one pixel below kPaletteMapRun, so lengths on both sides of the
            // limit come up. A trial divisible by 12 is also divisible by 3, so each long run has
            // one cover.
            const int32_t count = longRun ? kPaletteMapRun - 1 + static_cast<int32_t>(random() % 600)
                                          : static_cast<int32_t>(random() % 71);
            const uint32_t colorNoAlpha = random() & 0x00FFFFFFu;
            const uint32_t alpha = RandomAlpha(random);
            std::vector<uint8_t> covers(static_cast<size_t>(count));
            for (uint8_t& cover : covers)
                cover = RandomAlpha(random);
            const uint8_t cover = RandomAlpha(random);
            const bool oneCover = trial % 3 == 0;
            // With cover 128 and alpha 200 the weight is 100. If the run has one cover, the array
            // is ignored here, so filling it later does not change the expected weights.
            const auto weightAt = [&](int32_t i) {
                return static_cast<uint32_t>(AlphaMulTable[oneCover ? cover : covers[i]][alpha]);
            };

            // 5-5-5 words with bit 15 set too: a pixel left alone keeps it.
            const int32_t depth = trial % 2 == 0 ? 15 : 16;
            std::vector<uint16_t> expected(count), actual(count);
            for (int32_t i = 0; i < count; ++i)
                expected[i] = actual[i] = static_cast<uint16_t>(random());
            for (int32_t i = 0; i < count; ++i) {
                const PackedColor color = colorNoAlpha | (weightAt(i) << 24);
                // Weight 0 must skip the blend and not run it: BlendPixel15 clears bit 15 even at
                // weight 0, while the kernel has to leave such a pixel untouched.
                if (weightAt(i) != 0)
                    depth == 15 ? BlendPixel15(&expected[i], color) : BlendPixel16(&expected[i], color);
            }
            // overCells16 has no form for a single cover, so that cover is written into each cell.
            if (oneCover)
                std::fill(covers.begin(), covers.end(), cover);
            kernels->overCells16(actual.data(), count, covers.data(), colorNoAlpha, alpha, depth == 15);
            ASSERT_EQ(expected, actual) << LevelName(level) << " depth " << depth << " trial " << trial;

            Row expected8(count, random, false);
            Row actual8 = expected8;
            actual8.pixels = actual8.memory.data() + 1;
            for (int32_t i = 0; i < count; ++i) {
                // Skipping matters at 8 bits too. Going through the palette and back can change an
                // index though the colour stays: 255 would come back as 63, the other white.
                if (weightAt(i) != 0)
                    BlendPixel8(expected8.pixels + i, colorNoAlpha | (weightAt(i) << 24));
            }
            // A null array tells the kernel to use the single cover for each pixel. The colours
            // and the nearest-index table come from the default palette, the one BlendPixel8 goes
            // through.
            kernels->overPixels8(actual8.pixels, count, oneCover ? nullptr : covers.data(), cover, colorNoAlpha, alpha,
                                 palette.Colors(), palette.NearestTable());
            ASSERT_EQ(expected8.memory, actual8.memory) << LevelName(level) << " 8 bits, trial " << trial;
        }
    }
}

namespace {

// The HSL modes one pixel at a time, branch by branch: the mode colour only over a covered
// destination, a solid source copied, a transparent one skipped.
template <bool SourceHue, bool SourceSaturation, bool SourceLightness>
void HslPixelRule(const uint8_t* s, uint8_t* d, bool keepCoverage)
{
    // Both alphas are read before anything is written, since the coverage step at the end changes
    // d[3] but needs the old value.
    const uint8_t sourceAlpha = s[3], destAlpha = d[3];
    if (sourceAlpha == 0)
        return;
    // Over a fully transparent destination there is nothing to take hue, saturation or lightness
    // from, so the source colour stands as it is.
    uint8_t mixed[3] = { s[0], s[1], s[2] };
    if (destAlpha != 0) {
        uint8_t sh, ss, sl, dh, ds, dl;
        RgbToHsl(s[2], s[1], s[0], sh, ss, sl);
        RgbToHsl(d[2], d[1], d[0], dh, ds, dl);
        // Each flag picks the source's component when true and the destination's otherwise, so the
        // hue mode keeps the destination's saturation and lightness. Pixels are stored blue first,
        // hence the reversed indices.
        HslToRgb(SourceHue ? sh : dh, SourceSaturation ? ss : ds, SourceLightness ? sl : dl, mixed[2], mixed[1],
                 mixed[0]);
        // Over a partly covered destination the mode colour counts by the destination's alpha and
        // the plain source colour by the rest. At alpha 128, a mode value of 200 over a source
        // value of 0 gives 100 + 0. The loop does not run at 255, where the mode colour counts in
        // full.
        for (int c = 0; c < 3 && destAlpha != 255; ++c)
            mixed[c] = static_cast<uint8_t>(AlphaMulTable[destAlpha][mixed[c]] + AlphaMulTable[255 - destAlpha][s[c]]);
    }
    for (int c = 0; c < 3; ++c) {
        d[c] = sourceAlpha == 255 ? mixed[c]
                                  : static_cast<uint8_t>(AlphaMulTable[sourceAlpha][mixed[c]] +
                                                         AlphaMulTable[255 - sourceAlpha][d[c]]);
    }
    // Coverage grows by the source's share of what was still uncovered: destination 200 and source
    // 128 add AlphaMulTable[128][55] = 27, giving 227. A solid source makes it 255, and without
    // keepCoverage the stored alpha is left alone.
    if (keepCoverage && sourceAlpha != 255)
        d[3] = static_cast<uint8_t>(std::min(255, destAlpha + AlphaMulTable[sourceAlpha][255 - destAlpha]));
    else if (keepCoverage)
        d[3] = 255;
}

} // namespace

// Compares each level, the scalar one included, with HslPixelRule run pixel by pixel. Greys have
// no hue and ties leave two channels equally large or small, so these are the inputs where a
// branch-free version is most likely to part from the rule.
TEST_F(PixelKernelsTest, HslModeRowsGiveTheOnePixelRuleOnGreysTiesAndRandomColours)
{
    using Rule = void (*)(const uint8_t*, uint8_t*, bool);
    const struct {
        KernelBlendMode mode;
        Rule rule;
    } modes[] = { { KBM_HUE, HslPixelRule<true, false, false> },
                  { KBM_SATURATION, HslPixelRule<false, true, false> },
                  { KBM_COLOR, HslPixelRule<true, true, false> },
                  { KBM_LUMINOSITY, HslPixelRule<false, false, true> } };
    // Channels drawn from a few values make greys, black, white and ties between the largest
    // and smallest channels common; every third row is fully random.
    const uint8_t few[] = { 0, 1, 2, 127, 128, 129, 253, 254, 255 };
    std::mt19937 random(6060);
    // BestKernelLevel is included in the loop, so the scalar kernels and each level up to the
    // processor's best are run.
    for (int level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
        const PixelKernels* kernels = PixelKernelsAt(static_cast<KernelLevel>(level));
        for (const auto& mode : modes) {
            for (int trial = 0; trial < 120; ++trial) {
                const int32_t count = static_cast<int32_t>(random() % 71);
                const bool keepCoverage = trial % 2 == 0;
                Row source(count * 4, random, true), expected(count * 4, random, true);
                for (Row* row : { &source, &expected }) {
                    for (int32_t j = 0; j < count * 4; ++j) {
                        // Only colour bytes are replaced. The alphas keep the runs that Row gave
                        // them, and each trial divisible by 3 keeps its random colours.
                        if (j % 4 != 3 && trial % 3 != 0)
                            row->pixels[j] = few[random() % 9];
                    }
                }
                Row actual = expected;
                actual.pixels = actual.memory.data() + 1;
                for (int32_t i = 0; i < count; ++i)
                    mode.rule(source.pixels + i * 4, expected.pixels + i * 4, keepCoverage);
                kernels->blendModeRow[mode.mode](source.pixels, actual.pixels, count, keepCoverage);
                ASSERT_EQ(expected.memory, actual.memory)
                    << LevelName(static_cast<KernelLevel>(level)) << " mode " << mode.mode << " trial " << trial;
            }
        }
    }
}

namespace {

// The table a ramp stands for, built the way its users build theirs.
std::vector<uint8_t> RampTable(int32_t low, float step)
{
    std::vector<uint8_t> table(256);
    for (int32_t i = 0; i < 256; ++i) {
        // Alphas at or below low give 0, and from there the level climbs by step. With low 15 and
        // step 10.2, alpha 20 gives 51, alpha 40 gives 255, and alpha 41 would give 265 and is cut
        // to 255.
        const float level = static_cast<float>(i - low) * step;
        // Rounds to the nearest whole number with halves away from zero, before the clamp. The
        // vector rows must round the same way to match the table.
        const float rounded = level > 0.0f ? std::trunc(level + 0.5f) : std::trunc(level - 0.5f);
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
    }
    return table;
}

} // namespace

// The vector rows compute the ramp; the scalar row reads the table. Every alpha byte goes
// through each ramp, in rows of every length so the tails run too.
TEST_F(PixelKernelsTest, AlphaRampRowsGiveTheTableForEveryAlphaAndKeepTheColour)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    struct Ramp {
        int32_t low;
        float step;
    };
    // The ramps differ in shape: two steep ones that reach 255 early, one that changes nothing,
    // one so flat that it ends near 17, and one with a negative low that lifts alpha 0 to 15 and
    // ends at 206.
    const Ramp ramps[] = { { 15, 10.2f }, { 56, 3.984375f }, { 0, 1.0f }, { 200, 0.3f }, { -20, 0.75f } };
    std::mt19937 random(777);
    for (const Ramp& shape : ramps) {
        const std::vector<uint8_t> table = RampTable(shape.low, shape.step);
        // The ramp carries both forms, the table and the low and step it was built from, and they
        // must describe the same curve. It only points at the table, which therefore has to
        // outlive it.
        const AlphaRamp ramp = { table.data(), shape.low, shape.step };
        for (KernelLevel level : VectorLevels()) {
            const PixelKernels* vector = PixelKernelsAt(level);
            for (int32_t count : { 0, 1, 3, 4, 7, 8, 9, 15, 17, 31, 256 }) {
                Row source(count * 4, random, true);
                // At length 256 each source alpha from 0 to 255 appears exactly once. The shorter
                // rows are there for the tails.
                if (count == 256) {
                    for (int32_t i = 0; i < count; ++i)
                        source.pixels[i * 4 + 3] = static_cast<uint8_t>(i);
                }
                Row expected(count * 4, random, true);
                Row actual = expected;
                actual.pixels = actual.memory.data() + 1;
                // Kept from before the kernels run, to show later that the destination's colour
                // bytes did not change.
                const std::vector<uint8_t> before = expected.memory;
                scalar->rampAlphaRow(source.pixels, expected.pixels, count, ramp);
                vector->rampAlphaRow(source.pixels, actual.pixels, count, ramp);
                ASSERT_EQ(expected.memory, actual.memory)
                    << LevelName(level) << " low " << shape.low << " count " << count;
                for (int32_t i = 0; i < count; ++i) {
                    ASSERT_EQ(expected.pixels[i * 4 + 3], table[source.pixels[i * 4 + 3]]);
                    // The snapshot is of the whole memory, so its indices start one later than
                    // those of pixels, past the guard byte in front.
                    for (int32_t channel = 0; channel < 3; ++channel)
                        ASSERT_EQ(expected.pixels[i * 4 + channel], before[1 + i * 4 + channel]);
                }
            }
        }
    }
}

TEST_F(PixelKernelsTest, SquareFilterAndShadeRowsMatchTheScalarRowsInPlaceToo)
{
    const PixelKernels* scalar = PixelKernelsAt(KERNEL_SCALAR);
    std::mt19937 random(777);
    for (KernelLevel level : VectorLevels()) {
        const PixelKernels* vector = PixelKernelsAt(level);
        for (int32_t count = 0; count <= 100; ++count) {
            const Row first(count, random, false);
            const Row second(count, random, false);
            for (bool lowest : { true, false }) {
                Row expected(count, random, false);
                Row actual = expected;
                actual.pixels = actual.memory.data() + 1;
                // Returns the kernel function itself, so the checks below serve for both the
                // minimum and the maximum.
                const auto pick = [lowest](const PixelKernels* kernels) {
                    return lowest ? kernels->minBytes : kernels->maxBytes;
                };
                pick(scalar)(first.pixels, second.pixels, expected.pixels, count);
                pick(vector)(first.pixels, second.pixels, actual.pixels, count);
                ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " count " << count;
                // The doubling passes run in place with the second run a step ahead.
                for (int32_t step : { 1, 3, 16, 33 }) {
                    // The row is longer by step, so the second run stays inside it. Working
                    // forwards is what makes this right in place: byte i + step is read before it
                    // is overwritten. Backwards with step 1, one low byte would spread over all
                    // the bytes before it. Steps 1 and 3 overlap within a vector, 16 is one SSE2
                    // vector, and 33 is just over an AVX2 one.
                    Row inPlace(count + step, random, false);
                    Row inPlaceActual = inPlace;
                    inPlaceActual.pixels = inPlaceActual.memory.data() + 1;
                    pick(scalar)(inPlace.pixels, inPlace.pixels + step, inPlace.pixels, count);
                    pick(vector)(inPlaceActual.pixels, inPlaceActual.pixels + step, inPlaceActual.pixels, count);
                    ASSERT_EQ(inPlace.memory, inPlaceActual.memory)
                        << LevelName(level) << " in place, step " << step << " count " << count;
                }
            }
            // All 32 bits are random, so the top byte, which must have no effect, varies as well.
            const uint32_t color = static_cast<uint32_t>(random());
            Row expected(count * 4, random, true);
            Row actual = expected;
            actual.pixels = actual.memory.data() + 1;
            scalar->tintInvertAlphaRow(expected.pixels, count, color);
            vector->tintInvertAlphaRow(actual.pixels, count, color);
            ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " shade, count " << count;
        }
    }
    // The reference itself: colour bytes from the value, alpha inverted.
    uint8_t pixel[4] = { 1, 2, 3, 200 };
    // The low byte 0x30 goes to the first byte of the pixel and the top byte 0xAA is ignored;
    // alpha 200 becomes 255 - 200 = 55.
    scalar->tintInvertAlphaRow(pixel, 1, 0xAA102030u);
    EXPECT_EQ(pixel[0], 0x30);
    EXPECT_EQ(pixel[1], 0x20);
    EXPECT_EQ(pixel[2], 0x10);
    EXPECT_EQ(pixel[3], 55);
}

// The textured polygons' blend: each level against BlendPixel32 pixel by pixel (alpha 0
// skipped, 255 copied), on texels with runs of transparent, solid and partial alphas.
TEST_F(PixelKernelsTest, TexelRowsMatchTheOnePixelBlendAtEveryLength)
{
    std::mt19937 random(6914);
    for (KernelLevel level : { KERNEL_SCALAR, KERNEL_SSE2, KERNEL_AVX2 }) {
        const PixelKernels* kernels = PixelKernelsAt(level);
        if (kernels == nullptr)
            continue;
        for (int32_t count = 0; count <= 70; ++count) {
            for (int trial = 0; trial < 4; ++trial) {
                // The alphas come in runs, so the kernel meets groups that are all transparent or
                // all solid as well as groups it has to blend.
                const Row texels(count * 4, random, true);
                Row expected(count * 4, random, true);
                Row actual = expected;
                actual.pixels = actual.memory.data() + 1;
                for (int32_t i = 0; i < count; ++i) {
                    const uint8_t* texel = texels.pixels + i * 4;
                    // The texel's bytes are put together in the order they are stored, blue
                    // lowest. BlendPixel32 takes a packed colour with red and blue the other way
                    // round, hence the swap.
                    const uint32_t value = texel[0] | (texel[1] << 8) | (texel[2] << 16) |
                                           (static_cast<uint32_t>(texel[3]) << 24);
                    // A solid texel replaces all four bytes, alpha included, and one with alpha 0
                    // leaves the destination as it was; only the alphas in between reach
                    // BlendPixel32.
                    if (texel[3] == 255)
                        std::copy(texel, texel + 4, expected.pixels + i * 4);
                    else if (texel[3] != 0)
                        BlendPixel32(expected.pixels + i * 4, SwapRedBlue(value));
                }
                kernels->overTexelsRow(texels.pixels, actual.pixels, count);
                ASSERT_EQ(expected.memory, actual.memory) << LevelName(level) << " count " << count;
            }
        }
    }
}

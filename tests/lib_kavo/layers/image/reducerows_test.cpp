// The vector rows of the supersampled picture's reduction against the scalar reference, byte
// for byte, apart and in place as the image layer runs them.
#include "lib_kavo/layers/image/reducerows.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/graphics/kerneltestsupport.h"

namespace {

// factor rows of count blocks of random pixels, with guard bytes after each row.
struct Blocks {
    Blocks(int32_t factor, int32_t count, std::mt19937& random)
    {
        const size_t bytes = static_cast<size_t>(count) * factor * 4 + 16;
        for (int32_t dy = 0; dy < factor; ++dy) {
            memory.emplace_back(bytes);
            for (uint8_t& byte : memory.back())
                byte = static_cast<uint8_t>(random());
        }
    }
    std::vector<const uint8_t*> Rows() const
    {
        std::vector<const uint8_t*> rows;
        for (const auto& row : memory)
            rows.push_back(row.data());
        return rows;
    }
    std::vector<std::vector<uint8_t>> memory;
};

} // namespace

TEST(ReduceRowsTest, EveryLevelReducesAsTheScalarRowApartAndInPlace)
{
    const ReduceRows* scalar = ReduceRowsAt(KERNEL_SCALAR);
    ASSERT_NE(scalar, nullptr);
    std::mt19937 random(777);
    for (KernelLevel level : test::VectorLevels()) {
        const ReduceRows* rows = ReduceRowsAt(level);
        ASSERT_NE(rows, nullptr);
        for (int32_t factor : { 2, 4 }) {
            for (int32_t count = 0; count <= 37; ++count) {
                SCOPED_TRACE(test::LevelName(level));
                SCOPED_TRACE(factor);
                SCOPED_TRACE(count);
                Blocks blocks(factor, count, random);
                std::vector<uint8_t> expected(static_cast<size_t>(count) * 4 + 8, 0x5A), actual = expected;
                scalar->reduce(blocks.Rows().data(), factor, expected.data(), count);
                rows->reduce(blocks.Rows().data(), factor, actual.data(), count);
                ASSERT_EQ(expected, actual);

                // Over the first row itself, as the layer reduces the image's first rows.
                Blocks apart = blocks, inside = blocks;
                std::vector<const uint8_t*> from = apart.Rows(), over = inside.Rows();
                scalar->reduce(from.data(), factor, apart.memory[0].data(), count);
                rows->reduce(over.data(), factor, inside.memory[0].data(), count);
                ASSERT_EQ(apart.memory[0], inside.memory[0]);
            }
        }
    }
}

TEST(ReduceRowsTest, ABlockBecomesTheMeanOfItsPixelsRoundedDown)
{
    // Two 2 x 2 blocks: channel sums 1 + 2 + 3 + 5 = 11 -> 2, and 255 x 4 -> 255.
    const uint8_t top[] = { 1, 0, 255, 255, 2, 0, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0 };
    const uint8_t bottom[] = { 3, 0, 255, 255, 5, 0, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0 };
    const uint8_t* rows[] = { top, bottom };
    for (KernelLevel level : { KERNEL_SCALAR, BestKernelLevel() }) {
        uint8_t out[8] = {};
        ReduceRowsAt(level)->reduce(rows, 2, out, 2);
        const uint8_t expected[] = { 2, 0, 255, 255, 255, 255, 0, 0 };
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(expected, expected + 8))
            << test::LevelName(level);
    }
}

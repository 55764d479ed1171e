// MT19937 generator that a drawing object owns, so its random strokes repeat after a reseed.
#include "framework/core/values/mersennetwister.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// 5489 is the default seed of the standard MT19937, so a generator that was never seeded must act
// as if Seed(5489) had been called.
TEST(MersenneTwister, UnseededGeneratorStartsWithTheReferenceFirstOutput)
{
    MersenneTwister generator;
    EXPECT_EQ(generator.NextInt(), 3499211612u);

    MersenneTwister seeded;
    seeded.Seed(5489u);
    EXPECT_EQ(seeded.NextInt(), 3499211612u);
}

TEST(MersenneTwister, UnseededSequenceMatchesTheStandardLibraryDefault)
{
    MersenneTwister generator;
    // The state block has 624 words, so 1500 draws end 252 words into the third block.
    std::mt19937 reference;
    // Past two regenerations of the state block.
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(generator.NextInt(), reference()) << "draw " << i;
}

TEST(MersenneTwister, SeededSequencesMatchTheStandardLibrary)
{
    // Includes zero, the largest value without the top bit and all bits set, where signed
    // arithmetic in the seeding would go wrong.
    const uint32_t seeds[] = { 0u, 1u, 666u, 19650218u, 0x7FFFFFFFu, 0xFFFFFFFFu };
    for (uint32_t seed : seeds) {
        MersenneTwister generator;
        generator.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(generator.NextInt(), reference()) << "seed " << seed << ", draw " << i;
    }
}

TEST(MersenneTwister, ReseedingMidSequenceRestartsIt)
{
    MersenneTwister generator;
    generator.Seed(42u);
    // 700 draws stop 76 words into the second block, so Seed has to reset the read position as
    // well as the words.
    uint32_t first[700];
    for (uint32_t& value : first)
        value = generator.NextInt();

    generator.Seed(42u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(generator.NextInt(), first[i]) << "draw " << i;
}

TEST(MersenneTwister, CopyContinuesTheSequenceWithoutSharingState)
{
    MersenneTwister original;
    original.Seed(7u);
    // Ten draws move the position off the start, so a copy that restarted its block would not
    // match.
    for (int i = 0; i < 10; ++i)
        original.NextInt();

    MersenneTwister copy(original);
    uint32_t fromCopy[700];
    // The copy draws first and regenerates its block after word 624. If the two shared that block,
    // the original's draws below would differ.
    for (uint32_t& value : fromCopy)
        value = copy.NextInt();
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(original.NextInt(), fromCopy[i]) << "draw " << i;
}

// The word becomes a float fraction of 2^32, which is doubled and lowered by 1. Floats just below
// 2^32 are 256 apart, so 0xFFFFFF7F rounds down and 0xFFFFFF80, exactly halfway, rounds up to
// 2^32. Both -1 and 1 can therefore occur.
TEST(MersenneTwister, SignedFloatScalingRoundsLikeTheOriginal)
{
    struct Case {
        uint32_t value;
        float expected;
    };
    const Case cases[] = {
        { 0u, -1.0f },
        { 1u, -1.0f },           // 2^-31 - 1 rounds back to -1
        { 0x40000000u, -0.5f },
        { 0x80000000u, 0.0f },
        { 0xC0000000u, 0.5f },
        { 0xFFFFFF7Fu, 0.99999988f },  // last word whose unit value stays below 1
        { 0xFFFFFF80u, 1.0f },   // the unit value rounds up to 1
        { 0xFFFFFFFFu, 1.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MersenneTwister::SignedFloatFromInt(c.value), c.expected) << std::hex << c.value;
}

TEST(MersenneTwister, NextSignedFloatScalesTheNextWord)
{
    MersenneTwister words;
    MersenneTwister floats;
    words.Seed(2024u);
    floats.Seed(2024u);
    // Equal seeds keep the two generators in step only while each float uses up exactly one word.
    for (int i = 0; i < 1000; ++i) {
        float value = floats.NextSignedFloat();
        ASSERT_EQ(value, MersenneTwister::SignedFloatFromInt(words.NextInt()));
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 1.0f);
    }
}

} // namespace

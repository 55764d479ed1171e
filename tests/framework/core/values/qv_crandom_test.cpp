// The Windows C library's 15-bit random generator, reproduced so that noise and particles
// come out the same as in documents made on Windows.
#include "framework/core/values/qv_crandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Compares a seedable generator object with the shared functions QV_Srand and QV_Rand, which keep
// a separate state for each thread. Draws advances the generator it is given, and SharedDraws
// advances the calling thread's state, so the order of calls decides which values come out. Tests
// of the shared functions therefore seed first and then compare against a private QV_CRandom with
// the same seed.
std::vector<int32_t> Draws(QV_CRandom& random, int count)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Next());
    return values;
}

std::vector<int32_t> SharedDraws(int count)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(QV_Rand());
    return values;
}

TEST(QV_CRandom, UnseededGeneratorGivesTheCLibrarySequence)
{
    QV_CRandom random;
    EXPECT_EQ(Draws(random, 5), (std::vector<int32_t>{ 41, 18467, 6334, 26500, 19169 }));
}

TEST(QV_CRandom, SeedingRestartsTheSequence)
{
    QV_CRandom random(666u);
    const std::vector<int32_t> expected{ 2213, 22734, 23992, 5052, 29849 };
    EXPECT_EQ(Draws(random, 5), expected);
    random.Seed(666u);
    // The first five draws have moved the state on, so equal values here show that Seed replaces
    // the state completely.
    EXPECT_EQ(Draws(random, 5), expected);
}

TEST(QV_CRandom, ValuesStayWithinRandMax)
{
    QV_CRandom random(0xDEADBEEFu);
    bool sawHighHalf = false;
    for (int i = 0; i < 100000; ++i) {
        int32_t value = random.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, QV_RAND_MAX);
        // Range checks alone would pass for a generator stuck on small values, so one draw above
        // half the maximum is also required.
        sawHighHalf = sawHighHalf || value > QV_RAND_MAX / 2;
    }
    EXPECT_TRUE(sawHighHalf);
}

TEST(QV_Rand, FollowsQV_SrandLikeThePrivateGenerator)
{
    QV_Srand(1234u);
    std::vector<int32_t> shared = SharedDraws(20);
    QV_CRandom reference(1234u);
    EXPECT_EQ(shared, Draws(reference, 20));
}

TEST(QV_Rand, EachThreadHasItsOwnSequence)
{
    QV_Srand(99u);
    std::vector<int32_t> before = SharedDraws(3);

    std::vector<int32_t> fresh;
    std::vector<int32_t> reseeded;
    std::thread other([&fresh, &reseeded] {
        fresh = SharedDraws(3);
        QV_Srand(5u);
        reseeded = SharedDraws(3);
    });
    // Joining first makes the vectors filled by the other thread complete and readable here.
    other.join();

    // A new thread starts as if seeded with 1; its reseed does not reach this thread.
    EXPECT_EQ(fresh, (std::vector<int32_t>{ 41, 18467, 6334 }));
    QV_CRandom five(5u);
    EXPECT_EQ(reseeded, Draws(five, 3));

    QV_CRandom reference(99u);
    // Three draws before the other thread ran and three after it must join up as six consecutive
    // draws from seed 99; any leak from the other thread would break the second half.
    std::vector<int32_t> expected = Draws(reference, 6);
    std::vector<int32_t> after = SharedDraws(3);
    before.insert(before.end(), after.begin(), after.end());
    EXPECT_EQ(before, expected);
}

} // namespace

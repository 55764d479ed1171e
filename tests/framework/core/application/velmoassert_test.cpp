// The invariant check is live in the test build: a broken one stops the program and says where.
#include "framework/core/application/velmoassert.h"

#include <gtest/gtest.h>

namespace {

int gEvaluations = 0;

bool CountedTrue()
{
    ++gEvaluations;
    return true;
}

} // namespace

TEST(VelmoAssert, AHoldingInvariantIsEvaluatedOnceAndLetsTheProgramGoOn)
{
    gEvaluations = 0;
    VELMO_ASSERT(CountedTrue());
    EXPECT_EQ(gEvaluations, 1);
}

TEST(VelmoAssertDeathTest, ABrokenInvariantAbortsNamingTheConditionAndItsPlace)
{
#ifndef VELMO_ASSERTS
    GTEST_SKIP() << "invariant checks are off in this build";
#endif
    int keys = 2;
    EXPECT_DEATH(VELMO_ASSERT(keys < 2), "velmoassert_test.cpp:[0-9]+: invariant broken: keys < 2");
}

// The stopwatch over an injected millisecond clock.
#include "framework/core/application/qv_stopwatch.h"

#include <gtest/gtest.h>

namespace {

uint32_t gNow = 0;

uint32_t TestClock()
{
    return gNow;
}

class StopWatch : public ::testing::Test {
protected:
    void SetUp() override { QV_StopWatch::SetTickSource(TestClock); }
    void TearDown() override { QV_StopWatch::SetTickSource(nullptr); }
};

} // namespace

TEST_F(StopWatch, ReadRunningStoppedAndRestarted)
{
    gNow = 5000;
    QV_StopWatch watch;
    EXPECT_FALSE(watch.fRunning);
    EXPECT_EQ(watch.Elapsed(), 0.0f);
    watch.Start();
    gNow += 1500;
    EXPECT_EQ(watch.Elapsed(), 1.5f);
    watch.Stop();
    gNow += 4000;
    EXPECT_EQ(watch.Elapsed(), 1.5f);
    // Stopping again changes nothing.
    watch.Stop();
    EXPECT_EQ(watch.Elapsed(), 1.5f);
    watch.Start();
    EXPECT_EQ(watch.Elapsed(), 0.0f);
    gNow += 250;
    EXPECT_EQ(watch.Elapsed(), 0.25f);
}

TEST_F(StopWatch, ASpanAcrossTheWrapOfTheTickCountIsStillRight)
{
    gNow = 0xFFFFFFFFu - 499;
    QV_StopWatch watch;
    watch.Start();
    gNow += 1500;
    EXPECT_LT(gNow, 1500u);
    EXPECT_EQ(watch.Elapsed(), 1.5f);
}

TEST(StopWatchClock, TheSystemClockDoesNotRunBackwards)
{
    QV_StopWatch watch;
    watch.Start();
    EXPECT_GE(watch.Elapsed(), 0.0f);
    EXPECT_LT(watch.Elapsed(), 60.0f);
}

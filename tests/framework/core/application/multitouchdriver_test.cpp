// Binding the multi-touch driver: all entry points or none.
#include "framework/core/application/multitouchdriver.h"

#include <gtest/gtest.h>

namespace {

int gInitializeCalls = 0;
int gFingerRegistrations = 0;

int Initialize(int)
{
    ++gInitializeCalls;
    return 0;
}
void Quit()
{
}
int Attach(Platform::TouchAttachCallback, void*)
{
    return 5;
}
int Detach(Platform::TouchDetachCallback, void*)
{
    return 5;
}
int FingerRead(int, const Platform::TouchRect*, int, Platform::TouchFingerCallback, void*)
{
    ++gFingerRegistrations;
    return 5;
}
int NoFingers(Platform::TouchFingerReport*, void*)
{
    return 0;
}

const Platform::TouchDriver kComplete = { Initialize, Quit, Attach, Detach, FingerRead };
const Platform::TouchDriver kWithoutFingerReading = { Initialize, Quit, Attach, Detach, nullptr };

class DriverBinding : public ::testing::Test {
protected:
    void SetUp() override { gFingerRegistrations = 0; }
    void TearDown() override
    {
        UnloadMultiTouchDriver();
        SetMultiTouchDriverSource(nullptr);
    }

    void ExpectUnbound()
    {
        EXPECT_EQ(gMultiTouchDriver.Initialize, nullptr);
        EXPECT_EQ(gMultiTouchDriver.Quit, nullptr);
        // Calls through an unbound table are harmless.
        EXPECT_EQ(gMultiTouchDriver.RegisterAttachCallback(nullptr, nullptr), 0);
        EXPECT_EQ(gMultiTouchDriver.RegisterDetachCallback(nullptr, nullptr), 0);
        EXPECT_EQ(gMultiTouchDriver.RegisterFingerReadCallback(1, nullptr, 0, NoFingers, nullptr), 0);
        EXPECT_EQ(gFingerRegistrations, 0);
    }
};

} // namespace

TEST_F(DriverBinding, BeforeLoadingEveryCallIsHarmless)
{
    ExpectUnbound();
}

TEST_F(DriverBinding, ACompleteDriverIsBoundAndUnloadingUnbindsIt)
{
    SetMultiTouchDriverSource(&kComplete);
    ASSERT_TRUE(LoadMultiTouchDriver());
    EXPECT_EQ(gMultiTouchDriver.Initialize, Initialize);
    EXPECT_EQ(gMultiTouchDriver.RegisterFingerReadCallback(1, nullptr, 0, NoFingers, nullptr), 5);
    EXPECT_EQ(gFingerRegistrations, 1);
    gFingerRegistrations = 0;
    UnloadMultiTouchDriver();
    ExpectUnbound();
}

TEST_F(DriverBinding, ADriverMissingAnEntryPointIsNotUsedAtAll)
{
    SetMultiTouchDriverSource(&kComplete);
    ASSERT_TRUE(LoadMultiTouchDriver());
    SetMultiTouchDriverSource(&kWithoutFingerReading);
    EXPECT_FALSE(LoadMultiTouchDriver());
    ExpectUnbound();
    EXPECT_EQ(gInitializeCalls, 0);
}

TEST_F(DriverBinding, TheSystemDriverIsCompleteAndBindsByDefault)
{
    EXPECT_TRUE(LoadMultiTouchDriver());
    EXPECT_NE(gMultiTouchDriver.Initialize, nullptr);
}

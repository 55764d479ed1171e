// The system's touch driver without a touch device.
#include "platform/platform_touch.h"

#include <gtest/gtest.h>

namespace {

void NoAttach(Platform::TouchCapability, void*)
{
}

int NoFingers(Platform::TouchFingerReport*, void*)
{
    return 0;
}

} // namespace

TEST(SystemTouchDriver, WithoutATouchDeviceItDoesNotStartAndRegistersNothing)
{
    const Platform::TouchDriver& driver = Platform::SystemTouchDriver();
    ASSERT_NE(driver.Initialize, nullptr);
    EXPECT_NE(driver.Initialize(2), 0);
    EXPECT_NE(driver.RegisterAttachCallback(NoAttach, nullptr), 0);
    EXPECT_NE(driver.RegisterFingerReadCallback(1, nullptr, 0, NoFingers, nullptr), 0);
    // Quitting what never started is harmless.
    driver.Quit();
}

// The default interpolation setting and the rounding of float parameters to whole numbers.
#include "lib_kavo/channels/interpsetting.h"

#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

// Checks that a default interpolation setting takes the global mode at the moment it is made, and
// that RoundParameter gives whole numbers, with halves going away from zero and results held to
// the int32_t range.
TEST(InterpSettingTest, TheDefaultSettingFollowsTheApplicationsMode)
{
    KavoGlobals::DefaultInterp = INTERP_EASE_OUT;
    InterpSetting setting = DefaultInterpSetting();
    // Changing the global after the setting is made shows that the setting keeps its own copy.
    KavoGlobals::DefaultInterp = INTERP_SMOOTH;
    EXPECT_EQ(setting.interpMode, INTERP_EASE_OUT);
    EXPECT_FLOAT_EQ(setting.val1, 0.1f);
    EXPECT_FLOAT_EQ(setting.val2, 0.5f);
    EXPECT_EQ(DefaultInterpSetting().interpMode, INTERP_SMOOTH);
}

TEST(InterpSettingTest, ParametersRoundHalfAwayFromZero)
{
    const std::pair<float, int32_t> cases[] = {
        {2.5f, 3}, {-2.5f, -3}, {0.4f, 0}, {-0.4f, 0}, {0.5f, 1}, {-0.5f, -1},
        {0.0f, 0}, {2.49f, 2}, {7.0f, 7}, {-7.0f, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundParameter(c.first), c.second) << c.first;
}

TEST(InterpSettingTest, ParametersFromBrokenFilesStayInRange)
{
    // NaN fails every ordered comparison, so limits alone would not catch it.
    EXPECT_EQ(RoundParameter(NAN), 0);
    EXPECT_EQ(RoundParameter(1e20f), INT32_MAX);
    EXPECT_EQ(RoundParameter(-1e20f), INT32_MIN);
    EXPECT_EQ(RoundParameter(INFINITY), INT32_MAX);
}

// The wall clock as the C library's ctime text.
#include "platform/system/platform_time.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlatformTimeTest, TheLocalTimeReadsAsCtimeTextWithoutItsLineEnd)
{
    const std::regex ctimeForm("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                               "[ 123]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
    EXPECT_TRUE(std::regex_match(Platform::LocalTimeText(), ctimeForm)) << Platform::LocalTimeText();
}

// Tests for the pen-tablet probe.
#include "platform/platform_tablet.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

TEST(PlatformTablet, NoDisplayMeansNoTablet)
{
    // The cast gives the list one element type, since a bare nullptr beside string literals would
    // not deduce. Null stands for an unset variable.
    for (const char* display : { static_cast<const char*>(nullptr), "", ":987654" }) {
        test::ScopedEnv env("DISPLAY", display);
        EXPECT_FALSE(Platform::TabletInterfacePresent()) << "DISPLAY=" << (display ? display : "(unset)");
    }
}

} // namespace

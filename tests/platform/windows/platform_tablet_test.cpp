// Tests for the pen-tablet probe and the pen input without a display.
#include "platform/windows/platform_tablet.h"

#include "platform/windows/platform_events.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

TEST(PlatformTablet, NoDisplayMeansNoTablet)
{
    // The cases are an unset variable, an empty one and a display number that no server is
    // expected to use. The cast gives all list elements the same type.
    for (const char* display : { static_cast<const char*>(nullptr), "", ":987654" }) {
        test::ScopedEnv env("DISPLAY", display);
        EXPECT_FALSE(Platform::TabletInterfacePresent()) << "DISPLAY=" << (display ? display : "(unset)");
    }
}

} // namespace

namespace {

TEST(PenInput, NeedsAWindowOnAnXDisplay)
{
    EXPECT_FALSE(Platform::OpenPenInput(nullptr));
    EXPECT_FALSE(Platform::PenInputOpen());
    // Closing what never opened is harmless.
    Platform::ClosePenInput();
}

TEST(PenInput, SamplesReachNoWindowWhenTheyCannotBeScaledOrQueued)
{
    // Device 3 has equal range ends of 100, which leaves nothing to scale by, while device 4 has
    // the usable range 0 to 1.
    Platform::SetPenDevices({ Platform::PenDevice { 3, 2, 100.0, 100.0 }, Platform::PenDevice { 4, 2, 0.0, 1.0 } });
    // With the queue open, the first refusal can only come from the range.
    ASSERT_TRUE(Platform::OpenEventQueue());
    EXPECT_FALSE(Platform::DeliverPenSample(Platform::PenSample { 1, 3, { { 2, 100.0 } } })) << "a range of nothing";
    Platform::CloseEventQueue();
    // Device 4 can be scaled, so here the closed queue is the reason.
    EXPECT_FALSE(Platform::DeliverPenSample(Platform::PenSample { 1, 4, { { 2, 0.5 } } })) << "no event queue";
    // The device list outlives the test and has to be emptied.
    Platform::SetPenDevices({});
}

} // namespace

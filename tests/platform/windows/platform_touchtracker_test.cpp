// Single-finger events become whole-hand reports with touch states.
#include "platform/windows/platform_touchtracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::TouchFingerEvent;

// These system ids are arbitrary 64-bit numbers; the tracker replaces them with small ones counted
// from 1.
const int64_t kScreen = 9001;
const int64_t kPad = 42;

TouchFingerEvent Event(Platform::TouchEventKind kind, int64_t device, int64_t finger, float x = 0.5f, float y = 0.5f,
                       float pressure = 1.0f)
{
    return TouchFingerEvent { kind, device, finger, x, y, pressure };
}

// "id:state" per finger, in report order.
std::string Summary(const Platform::TouchFingerReport& report)
{
    std::string text;
    for (int i = 0; i < report.fingerCount; ++i)
        text += std::to_string(report.fingers[i].fingerId) + ":" + std::to_string(report.fingers[i].touchState) + " ";
    return text;
}

// Feeds the events to one tracker in order, so each result depends on those before it. "none"
// stands for an event that gave no report.
std::vector<std::string> Apply(Platform::TouchTracker& tracker, const std::vector<TouchFingerEvent>& events)
{
    std::vector<std::string> reports;
    for (const TouchFingerEvent& event : events) {
        Platform::TouchFingerReport report {};
        reports.push_back(tracker.Apply(event, &report) ? Summary(report) : "none");
    }
    return reports;
}

} // namespace

// State 1 is a finger that just came down, 2 one that is held and 3 one that just lifted. Each
// report lists all fingers on the device, so when 6 comes down the result is "5:2 6:1 ". A lifted
// finger appears once more with state 3 and is gone from the next report.
TEST(TouchTracker, TwoFingersComeDownMoveAndLiftWithTheirStates)
{
    Platform::TouchTracker tracker;
    using namespace Platform;
    EXPECT_EQ(Apply(tracker, {
                                 Event(TOUCH_EVENT_DOWN, kScreen, 5),
                                 Event(TOUCH_EVENT_MOTION, kScreen, 5),
                                 Event(TOUCH_EVENT_DOWN, kScreen, 6),
                                 Event(TOUCH_EVENT_MOTION, kScreen, 6),
                                 Event(TOUCH_EVENT_UP, kScreen, 5),
                                 Event(TOUCH_EVENT_MOTION, kScreen, 6),
                                 Event(TOUCH_EVENT_UP, kScreen, 6),
                             }),
              (std::vector<std::string> { "5:1 ", "5:2 ", "5:2 6:1 ", "5:2 6:2 ", "5:3 6:2 ", "6:2 ", "6:3 " }));
}

// A finger whose first event is a motion is treated as new and gets state 1. A lift without a
// known finger has nothing to end, so Apply returns false.
TEST(TouchTracker, AFingerFirstSeenMovingCameDownAndALiftOfAnUnknownFingerReportsNothing)
{
    Platform::TouchTracker tracker;
    using namespace Platform;
    EXPECT_EQ(Apply(tracker, { Event(TOUCH_EVENT_MOTION, kScreen, 1), Event(TOUCH_EVENT_UP, kScreen, 2) }),
              (std::vector<std::string> { "1:1 ", "none" }));
}

TEST(TouchTracker, DevicesKeepTheirOwnFingersAndIdsInTheOrderFirstSeen)
{
    Platform::TouchTracker tracker;
    bool isNew = false;
    EXPECT_EQ(tracker.DeviceId(kPad, &isNew), 1);
    EXPECT_TRUE(isNew);
    // The second device seen gets 2, and asking for the first again still gives 1.
    EXPECT_EQ(tracker.DeviceId(kScreen, &isNew), 2);
    EXPECT_EQ(tracker.DeviceId(kPad, &isNew), 1);
    EXPECT_FALSE(isNew);

    Platform::TouchFingerReport report {};
    ASSERT_TRUE(tracker.Apply(Event(Platform::TOUCH_EVENT_DOWN, kPad, 1), &report));
    // Both devices use finger id 1. The report must hold only this device's finger, with state 1,
    // although the pad's finger 1 is already down.
    ASSERT_TRUE(tracker.Apply(Event(Platform::TOUCH_EVENT_DOWN, kScreen, 1), &report));
    EXPECT_EQ(report.deviceId, 2);
    EXPECT_EQ(Summary(report), "1:1 ");
    ASSERT_TRUE(tracker.Apply(Event(Platform::TOUCH_EVENT_MOTION, kPad, 1), &report));
    EXPECT_EQ(report.deviceId, 1);
    // The pad's finger is now held: the touch on the other device in between has not disturbed it.
    EXPECT_EQ(Summary(report), "1:2 ");
}

TEST(TouchTracker, FingersCarryPositionAndPressureAsSensitivity)
{
    Platform::TouchTracker tracker;
    Platform::TouchFingerReport report {};
    ASSERT_TRUE(tracker.Apply(Event(Platform::TOUCH_EVENT_DOWN, kScreen, 3, 0.25f, 0.75f, 0.5f), &report));
    ASSERT_EQ(report.fingerCount, 1);
    const Platform::TouchFinger& finger = report.fingers[0];
    EXPECT_FLOAT_EQ(finger.x, 0.25f);
    EXPECT_FLOAT_EQ(finger.y, 0.75f);
    // Pressure 0 to 1 is scaled to 0 to 65535 and rounded: 0.5 gives 32767.5, which becomes 32768.
    EXPECT_EQ(finger.sensitivity, 32768);
    EXPECT_TRUE(finger.confidence);

    struct Case {
        float pressure;
        uint16_t sensitivity;
    };
    // Pressure outside 0 to 1 is limited to the nearest end, so 7.0 gives 65535 and does not wrap
    // around in the 16-bit field.
    for (Case c : { Case { 0.0f, 0 }, Case { -1.0f, 0 }, Case { 1.0f, 65535 }, Case { 7.0f, 65535 } }) {
        ASSERT_TRUE(tracker.Apply(Event(Platform::TOUCH_EVENT_MOTION, kScreen, 3, 0, 0, c.pressure), &report));
        EXPECT_EQ(report.fingers[0].sensitivity, c.sensitivity) << c.pressure;
    }
}

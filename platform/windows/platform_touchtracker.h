// Turns single-finger events into whole-hand reports: every finger a device knows, each with
// its touch state, as a multi-touch driver delivers them.
#pragma once

#include "platform/windows/platform_touch.h"

#include <cstdint>
#include <vector>

namespace Platform {

enum TouchEventKind {
    TOUCH_EVENT_DOWN = 0,
    TOUCH_EVENT_MOTION = 1,
    TOUCH_EVENT_UP = 2,
};

// One finger event as the window system gives it: device and finger by the system's own
// keys, position from 0 to 1 over the device, pressure from 0 to 1.
struct TouchFingerEvent {
    TouchEventKind kind;
    int64_t deviceKey;
    int64_t fingerKey;
    float x;
    float y;
    float pressure;
};

class TouchTracker {
public:
    // The driver's id for a device key: 1 for the first key seen, 2 for the next, and the
    // same id whenever the key comes again. *isNew tells whether the key is new.
    int DeviceId(int64_t deviceKey, bool* isNew);

    // Applies one event to its device and fills *report with every finger the device knows:
    // a finger that came down is TOUCH_DOWN, one that went up TOUCH_UP, the others
    // TOUCH_HELD. The next event of that device forgets the lifted fingers and counts the new
    // ones as held. False, and no report, for the lifting of a finger never seen. The report
    // stays valid until the next call.
    bool Apply(const TouchFingerEvent& event, TouchFingerReport* report);

    // Forgets every device and finger.
    void Clear();

private:
    struct Device {
        int64_t key;
        int id;
        std::vector<int64_t> fingerKeys;
        std::vector<TouchFinger> fingers;
    };

    Device& DeviceFor(int64_t deviceKey, bool* isNew);
    static void Settle(Device& device);

    std::vector<Device> fDevices;
    std::vector<TouchFinger> fReport;
};

} // namespace Platform

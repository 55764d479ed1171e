// TouchTracker: per device, the fingers down, carried from one finger event to the next.
#include "platform/windows/platform_touchtracker.h"

#include <cmath>

namespace Platform {

namespace {

uint16_t SensitivityOf(float pressure)
{
    // The test is written negated so that a NaN pressure, which compares false with everything,
    // also ends here as 0 and never reaches the rounding.
    if (!(pressure > 0.0f))
        return 0;
    if (pressure >= 1.0f)
        return 65535;
    // Rounds to the nearest step: a pressure of 0.5 gives 32767.5, which lround takes away from
    // zero to 32768.
    return static_cast<uint16_t>(std::lround(pressure * 65535.0f));
}

} // namespace

int TouchTracker::DeviceId(int64_t deviceKey, bool* isNew)
{
    return DeviceFor(deviceKey, isNew).id;
}

// The reference points into fDevices, so it holds only until another device is added or Clear
// runs.
TouchTracker::Device& TouchTracker::DeviceFor(int64_t deviceKey, bool* isNew)
{
    for (Device& device : fDevices) {
        if (device.key == deviceKey) {
            if (isNew)
                *isNew = false;
            return device;
        }
    }
    if (isNew)
        *isNew = true;
    // The id is the count before the insertion plus one. That stays unique because devices leave
    // the list only all together, in Clear, after which numbering starts again at 1.
    fDevices.push_back(Device { deviceKey, static_cast<int>(fDevices.size()) + 1, {}, {} });
    return fDevices.back();
}

// What the previous report showed as a change is old news by the next event.
void TouchTracker::Settle(Device& device)
{
    // Runs backwards so that an erase moves only entries already visited. Both vectors lose the
    // same index, since fingerKeys[i] must go on naming fingers[i].
    for (size_t i = device.fingers.size(); i-- > 0;) {
        if (device.fingers[i].touchState == TOUCH_UP) {
            device.fingers.erase(device.fingers.begin() + static_cast<long>(i));
            device.fingerKeys.erase(device.fingerKeys.begin() + static_cast<long>(i));
        } else if (device.fingers[i].touchState == TOUCH_DOWN) {
            device.fingers[i].touchState = TOUCH_HELD;
        }
    }
}

bool TouchTracker::Apply(const TouchFingerEvent& event, TouchFingerReport* report)
{
    Device& device = DeviceFor(event.deviceKey, nullptr);
    // Settling comes before the search: a key lifted in the last report is gone by now, so its
    // return counts as a new finger. It also happens when the event is then refused.
    Settle(device);

    // Without a match, index ends at the old size, which is exactly the slot the two push_back
    // calls fill.
    size_t index = 0;
    while (index < device.fingerKeys.size() && device.fingerKeys[index] != event.fingerKey)
        ++index;
    bool known = index < device.fingerKeys.size();
    if (!known && event.kind == TOUCH_EVENT_UP)
        return false;
    if (!known) {
        device.fingerKeys.push_back(event.fingerKey);
        device.fingers.push_back(TouchFinger {});
    }

    TouchFinger& finger = device.fingers[index];
    // The id is cut to int for the report only; matching uses the full 64-bit key.
    finger.fingerId = static_cast<int>(event.fingerKey);
    finger.x = event.x;
    finger.y = event.y;
    finger.width = 0.0f;
    finger.height = 0.0f;
    finger.sensitivity = SensitivityOf(event.pressure);
    finger.orientation = 0.0f;
    finger.confidence = true;
    // A finger first seen moving came down unseen: it still counts as coming down.
    if (event.kind == TOUCH_EVENT_DOWN || !known)
        finger.touchState = TOUCH_DOWN;
    else if (event.kind == TOUCH_EVENT_UP)
        finger.touchState = TOUCH_UP;
    else
        finger.touchState = TOUCH_HELD;

    // The report points at this copy, not at the device's own list. One copy serves all devices,
    // so the next applied event replaces it whichever device it comes from.
    fReport = device.fingers;
    if (report) {
        report->deviceId = device.id;
        report->fingerCount = static_cast<int>(fReport.size());
        report->fingers = fReport.data();
    }
    return true;
}

void TouchTracker::Clear()
{
    fDevices.clear();
    fReport.clear();
}

} // namespace Platform

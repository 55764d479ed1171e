// The multi-touch driver interface, and the system's driver, which turns touch-screen and
// touch-pad finger events into whole-hand reports.
#pragma once

#include <cstdint>

namespace Platform {

// What a touch device tells when it attaches: its id and its logical coordinate space.
struct TouchCapability {
    int deviceId;
    float logicalOriginX;
    float logicalOriginY;
    float logicalWidth;
    float logicalHeight;
};

enum TouchState {
    TOUCH_NONE = 0,
    TOUCH_DOWN = 1,
    TOUCH_HELD = 2,
    TOUCH_UP = 3,
};

// One finger of a report, in the device's logical coordinates.
struct TouchFinger {
    int fingerId;
    float x;
    float y;
    float width;
    float height;
    uint16_t sensitivity;
    float orientation;
    bool confidence;
    int touchState;   // TouchState
};

// Every finger a device knows at one moment; the fingers stay the driver's.
struct TouchFingerReport {
    int deviceId;
    int fingerCount;
    const TouchFinger* fingers;
};

// A device area of interest; null in a registration means the whole device.
struct TouchRect {
    float originX;
    float originY;
    float width;
    float height;
};

using TouchAttachCallback = void (*)(TouchCapability capability, void* userData);
using TouchDetachCallback = void (*)(int deviceId, void* userData);
using TouchFingerCallback = int (*)(TouchFingerReport* report, void* userData);

// The driver's entry points. Results are 0 for success. Registering the attach callback
// announces every device already attached through it; callbacks may come on any thread.
struct TouchDriver {
    int (*Initialize)(int version);
    void (*Quit)();
    int (*RegisterAttachCallback)(TouchAttachCallback callback, void* userData);
    int (*RegisterDetachCallback)(TouchDetachCallback callback, void* userData);
    int (*RegisterFingerReadCallback)(int deviceId, const TouchRect* hitRect, int processingMode,
                                      TouchFingerCallback callback, void* userData);
};

// The system's driver: finger events of the window system's touch devices, in coordinates
// from 0 to 1 over each device. Its Initialize fails when no touch device is present, so that
// multi-touch stays off.
const TouchDriver& SystemTouchDriver();

} // namespace Platform

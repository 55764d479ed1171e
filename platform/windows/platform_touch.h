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
// Blob and raw reports are never delivered here; only their callbacks' types exist.
struct TouchBlobReport;
struct TouchRawReport;
using TouchBlobCallback = int (*)(TouchBlobReport* report, void* userData);
using TouchRawCallback = int (*)(TouchRawReport* report, void* userData);

struct NativeWindow;

// The driver's entry points, by type. Results are 0 for success. Registering the attach
// callback announces every device already attached through it; callbacks may come on any
// thread.
using TouchInitializeEntry = int (*)(int version);
using TouchQuitEntry = void (*)();
// Fills up to capacity ids and answers how many devices are attached.
using TouchAttachedDevicesEntry = int (*)(int* deviceIds, int capacity);
using TouchCapabilitiesEntry = int (*)(int deviceId, TouchCapability* capability);
using TouchAttachEntry = int (*)(TouchAttachCallback callback, void* userData);
using TouchDetachEntry = int (*)(TouchDetachCallback callback, void* userData);
using TouchFingerReadEntry = int (*)(int deviceId, const TouchRect* hitRect, int processingMode,
                                     TouchFingerCallback callback, void* userData);
using TouchBlobReadEntry = int (*)(int deviceId, const TouchRect* hitRect, int processingMode,
                                   TouchBlobCallback callback, void* userData);
using TouchRawReadEntry = int (*)(int deviceId, int processingMode, TouchRawCallback callback, void* userData);
// Reports delivered to a window instead of a callback.
using TouchWindowReadEntry = int (*)(int deviceId, int processingMode, NativeWindow* window, int bufferDepth);

// Any entry point as the table holds it; whoever looks one up casts it back to its type.
using TouchProcedure = void (*)();

// One exported entry point: its name and the function.
struct TouchEntryPoint {
    const char* name;
    TouchProcedure procedure;
};

// Answered by the entry points that this touch layer does not offer.
const int TOUCH_NOT_SUPPORTED = 2;

// The system's driver: finger events of the window system's touch devices, in coordinates
// from 0 to 1 over each device. It exports its twelve entry points by name, in a table ended
// by an entry without name. Its initialisation fails when no touch device is present, so that
// multi-touch stays off; blob and raw reading and reading into windows are not supported.
const TouchEntryPoint* SystemTouchDriver();

// The entry point of that name in a table ended by an entry without name; null when absent.
TouchProcedure FindTouchEntryPoint(const TouchEntryPoint* table, const char* name);

} // namespace Platform

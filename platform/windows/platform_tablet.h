// Pen tablets with pressure: whether one is attached, and the pen input that stands in for a
// tablet context, turning each pressure sample into a pen event of a window.
#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

struct NativeWindow;

// True when the X display named by DISPLAY offers the XInput 2 extension and one of its
// pointer devices reports pressure; false without a display, without XInput 2, or when no
// device has a pressure axis. The first window then opens the pen input on its own connection.
bool TabletInterfacePresent();

// The pressure axis of one pointer device: the number of its valuator and the range it spans.
struct PenDevice {
    int deviceId;
    int pressureAxis;
    double minimum;
    double maximum;
};

// One valuator value of a sample, by the device's own numbering.
struct PenAxisValue {
    int axis;
    double value;
};

// What one pointer device reported at one moment, for the window that reads the pen.
struct PenSample {
    uint32_t window;   // NativeWindowId
    int deviceId;
    std::vector<PenAxisValue> axes;
};

// Opens the pen input for the window: a connection of its own to the X display the windows are
// on, whose reader thread hands every pressure sample to this window. False under other video
// drivers, and when no pointer device reports pressure. One pen input at a time; an open one
// starts enabled.
bool OpenPenInput(NativeWindow* window);
void ClosePenInput();
bool PenInputOpen();
// While disabled, samples are dropped.
void EnablePenInput(bool enabled);

// The devices whose samples carry pressure; OpenPenInput fills them from the display and keeps
// them current when devices change.
void SetPenDevices(const std::vector<PenDevice>& devices);

// Hands the sample's pressure to its window as a NATIVE_PEN event: the pressure axis's value
// over the device's range, 0 to 1, given as 0 to 1024. False when nothing was handed on: the
// input is disabled, the device has no pressure axis, the sample lacks that axis, or the event
// queue is closed.
bool DeliverPenSample(const PenSample& sample);

} // namespace Platform

// Pen tablets over XInput 2: a device with an "Abs Pressure" valuator is a tablet.
//
// The pen input reads raw XInput 2 events on the root window through a connection of its own.
// Events selected on the program's windows would not do: while a button is held, the window
// system's implicit grab sends that window's pointer events to the client that took the press
// (SDL) alone, and selecting presses ourselves would take them from SDL. Raw events reach
// every client that asks, grab or not. Only the reader thread touches the connection while it
// runs; a pipe wakes it to stop.
#include "platform/windows/platform_tablet.h"

#include "platform/windows/platform_events.h"
#include "platform/windows/platform_window.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace Platform {

namespace {

const char kPressureLabel[] = "Abs Pressure";
// NATIVE_PEN carries the pressure as a tablet's normal pressure, 1024 being full.
const float kFullPressure = 1024.0f;

std::mutex gDeviceMutex;
std::vector<PenDevice> gDevices;
std::atomic<bool> gEnabled { true };

struct PenConnection {
    Display* display = nullptr;
    int opcode = 0;
    uint32_t window = 0;
    int wake[2] = { -1, -1 };
    std::thread reader;
};
// Opened and closed on the user-interface thread.
PenConnection* gConnection = nullptr;

bool IsPointer(const XIDeviceInfo& device)
{
    return device.use == XISlavePointer || device.use == XIFloatingSlave;
}

// The pressure axes of every pointer device; a range that spans nothing is no axis.
std::vector<PenDevice> PressureDevices(Display* display)
{
    std::vector<PenDevice> found;
    Atom pressure = XInternAtom(display, kPressureLabel, True);
    if (pressure == None)
        return found;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        if (!IsPointer(devices[i]))
            continue;
        for (int c = 0; c < devices[i].num_classes; ++c) {
            if (devices[i].classes[c]->type != XIValuatorClass)
                continue;
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(devices[i].classes[c]);
            if (valuator->label == pressure && valuator->max > valuator->min) {
                found.push_back(PenDevice { devices[i].deviceid, valuator->number, valuator->min, valuator->max });
                break;
            }
        }
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    return found;
}

bool QueryInput2(Display* display, int* opcode)
{
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", opcode, &event, &error))
        return false;
    // 2.1 and later deliver raw events to every client, also during another client's grab.
    int major = 2, minor = 2;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

void SelectRawEvents(Display* display)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = { 0 };
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_DeviceChanged);
    XISetMask(bits, XI_HierarchyChanged);
    XIEventMask mask { XIAllDevices, static_cast<int>(sizeof bits), bits };
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

PenSample SampleOf(const XIRawEvent& raw, uint32_t window)
{
    PenSample sample { window, raw.sourceid, {} };
    const double* value = raw.valuators.values;
    for (int axis = 0; axis < raw.valuators.mask_len * 8; ++axis) {
        if (XIMaskIsSet(raw.valuators.mask, axis))
            sample.axes.push_back(PenAxisValue { axis, *value++ });
    }
    return sample;
}

void HandleEvent(PenConnection& connection, XEvent& event)
{
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != connection.opcode
        || !XGetEventData(connection.display, &cookie))
        return;
    switch (cookie.evtype) {
    case XI_RawMotion:
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        // Each sample comes from the device itself and again through its master: take one.
        if (raw->deviceid == raw->sourceid)
            DeliverPenSample(SampleOf(*raw, connection.window));
        break;
    }
    case XI_DeviceChanged:
        // A master taking on another of its devices changes no device's axes.
        if (static_cast<const XIDeviceChangedEvent*>(cookie.data)->reason == XIDeviceChange)
            SetPenDevices(PressureDevices(connection.display));
        break;
    case XI_HierarchyChanged:
        SetPenDevices(PressureDevices(connection.display));
        break;
    default:
        break;
    }
    XFreeEventData(connection.display, &cookie);
}

void ReadPen(PenConnection* connection)
{
    Display* display = connection->display;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            HandleEvent(*connection, event);
        }
        pollfd watched[2] = { { ConnectionNumber(display), POLLIN, 0 }, { connection->wake[0], POLLIN, 0 } };
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0)
            return;
        if (watched[0].revents & (POLLERR | POLLHUP))
            return;
    }
}

void FreeConnection(PenConnection* connection)
{
    if (connection->display)
        XCloseDisplay(connection->display);
    for (int end : connection->wake) {
        if (end >= 0)
            close(end);
    }
    delete connection;
}

bool OnX11()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

bool TabletInterfacePresent()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    int opcode = 0;
    bool present = QueryInput2(display, &opcode) && !PressureDevices(display).empty();
    XCloseDisplay(display);
    return present;
}

bool OpenPenInput(NativeWindow* window)
{
    if (gConnection || !window || !OnX11())
        return false;
    PenConnection* connection = new PenConnection;
    connection->window = NativeWindowId(window);
    // SDL's x11 driver opened the display DISPLAY names; ours goes to the same one.
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display || !QueryInput2(connection->display, &connection->opcode) || pipe(connection->wake) != 0) {
        FreeConnection(connection);
        return false;
    }
    std::vector<PenDevice> devices = PressureDevices(connection->display);
    if (devices.empty()) {
        FreeConnection(connection);
        return false;
    }
    SetPenDevices(devices);
    SelectRawEvents(connection->display);
    gEnabled = true;
    connection->reader = std::thread(ReadPen, connection);
    gConnection = connection;
    return true;
}

void ClosePenInput()
{
    PenConnection* connection = gConnection;
    if (!connection)
        return;
    gConnection = nullptr;
    const char stop = 1;
    if (write(connection->wake[1], &stop, 1) != 1) {
        // The pipe cannot fail while its reading end is open; nothing else would wake the reader.
    }
    connection->reader.join();
    FreeConnection(connection);
    SetPenDevices({});
    gEnabled = true;
}

bool PenInputOpen()
{
    return gConnection != nullptr;
}

void EnablePenInput(bool enabled)
{
    gEnabled = enabled;
}

void SetPenDevices(const std::vector<PenDevice>& devices)
{
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    gDevices = devices;
}

bool DeliverPenSample(const PenSample& sample)
{
    if (!gEnabled)
        return false;
    PenDevice device {};
    {
        std::lock_guard<std::mutex> lock(gDeviceMutex);
        auto found = gDevices.begin();
        while (found != gDevices.end() && found->deviceId != sample.deviceId)
            ++found;
        if (found == gDevices.end() || !(found->maximum > found->minimum))
            return false;
        device = *found;
    }
    for (const PenAxisValue& axis : sample.axes) {
        if (axis.axis != device.pressureAxis)
            continue;
        double fraction = (axis.value - device.minimum) / (device.maximum - device.minimum);
        // Devices may report a little beyond their stated range; NaN counts as no pressure.
        fraction = fraction > 0.0 ? (fraction < 1.0 ? fraction : 1.0) : 0.0;
        NativeEvent event;
        event.kind = NATIVE_PEN;
        event.window = sample.window;
        event.pressure = static_cast<float>(fraction * kFullPressure);
        return InjectNativeEvent(event);
    }
    return false;
}

} // namespace Platform

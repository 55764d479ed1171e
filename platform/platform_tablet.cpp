// The pen-tablet probe over XInput 2: a device with an "Abs Pressure" valuator is a tablet.
#include "platform/platform_tablet.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>

namespace Platform {

namespace {

// Connects to the X server named by DISPLAY for the length of one call and searches its input
// devices for a valuator labelled "Abs Pressure". TabletInterfacePresent opens and closes the
// connection, AnyDeviceHasPressure checks the extension, its version and the label in turn, and
// DeviceHasPressure scans the classes of one device. A step that fails answers false.
bool DeviceHasPressure(const XIDeviceInfo& device, Atom pressure)
{
    for (int i = 0; i < device.num_classes; ++i) {
        if (device.classes[i]->type != XIValuatorClass)
            continue;
        const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(device.classes[i]);
        if (valuator->label == pressure)
            return true;
    }
    return false;
}

bool AnyDeviceHasPressure(Display* display)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success)
        return false;
    // True asks only for an atom that already exists; None means the server knows no such label,
    // so no device can carry it.
    Atom pressure = XInternAtom(display, "Abs Pressure", True);
    if (pressure == None)
        return false;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    bool found = false;
    for (int i = 0; devices && i < count && !found; ++i) {
        // Master pointers are passed over, since they only stand for the slave devices attached to
        // them.
        if (devices[i].use == XISlavePointer || devices[i].use == XIFloatingSlave)
            found = DeviceHasPressure(devices[i], pressure);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    return found;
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
    bool present = AnyDeviceHasPressure(display);
    XCloseDisplay(display);
    return present;
}

} // namespace Platform

// LoadMultiTouchDriver, UnloadMultiTouchDriver and MultiTouchInitialize. The driver is our own
// touch layer over the window system, which exports its entry points through a table of
// names: nothing is loaded from a library by name.
#include "framework/core/application/multitouchdriver.h"

#include <atomic>

namespace {

int UnboundAttachedDevices(int*, int)
{
    return 0;
}
int UnboundCapabilities(int, Platform::TouchCapability*)
{
    return 0;
}
int UnboundAttach(Platform::TouchAttachCallback, void*)
{
    return 0;
}
int UnboundDetach(Platform::TouchDetachCallback, void*)
{
    return 0;
}
int UnboundFingerRead(int, const Platform::TouchRect*, int, Platform::TouchFingerCallback, void*)
{
    return 0;
}
int UnboundBlobRead(int, const Platform::TouchRect*, int, Platform::TouchBlobCallback, void*)
{
    return 0;
}
int UnboundRawRead(int, int, Platform::TouchRawCallback, void*)
{
    return 0;
}
int UnboundWindowRead(int, int, Platform::NativeWindow*, int)
{
    return 0;
}

const MultiTouchDriver kUnbound = {
    nullptr,           nullptr,           UnboundAttachedDevices, UnboundCapabilities,
    UnboundAttach,     UnboundDetach,     UnboundFingerRead,      UnboundBlobRead,
    UnboundRawRead,    UnboundWindowRead, UnboundWindowRead,      UnboundWindowRead,
};

std::atomic<const Platform::TouchEntryPoint*> gSource { nullptr };

// Writes null into the entry when the name is missing. The cast checks nothing: the field's type
// must match the real signature of the exported function, or the call through it is undefined.
template <typename Entry>
bool Resolve(const Platform::TouchEntryPoint* exports, const char* name, Entry* entry)
{
    Platform::TouchProcedure procedure = Platform::FindTouchEntryPoint(exports, name);
    *entry = reinterpret_cast<Entry>(procedure);
    return procedure != nullptr;
}

// In the driver's order; && stops at the first name that is missing.
bool ResolveAll(const Platform::TouchEntryPoint* exports, MultiTouchDriver& driver)
{
    return Resolve(exports, "WacomMTInitialize", &driver.WacomMTInitialize)
        && Resolve(exports, "WacomMTQuit", &driver.WacomMTQuit)
        && Resolve(exports, "WacomMTGetAttachedDeviceIDs", &driver.WacomMTGetAttachedDeviceIDs)
        && Resolve(exports, "WacomMTGetDeviceCapabilities", &driver.WacomMTGetDeviceCapabilities)
        && Resolve(exports, "WacomMTRegisterAttachCallback", &driver.WacomMTRegisterAttachCallback)
        && Resolve(exports, "WacomMTRegisterDetachCallback", &driver.WacomMTRegisterDetachCallback)
        && Resolve(exports, "WacomMTRegisterFingerReadCallback", &driver.WacomMTRegisterFingerReadCallback)
        && Resolve(exports, "WacomMTRegisterBlobReadCallback", &driver.WacomMTRegisterBlobReadCallback)
        && Resolve(exports, "WacomMTRegisterRawReadCallback", &driver.WacomMTRegisterRawReadCallback)
        && Resolve(exports, "WacomMTRegisterFingerReadHWND", &driver.WacomMTRegisterFingerReadHWND)
        && Resolve(exports, "WacomMTRegisterBlobReadHWND", &driver.WacomMTRegisterBlobReadHWND)
        && Resolve(exports, "WacomMTRegisterRawReadHWND", &driver.WacomMTRegisterRawReadHWND);
}

} // namespace

MultiTouchDriver gMultiTouchDriver = kUnbound;

void SetMultiTouchDriverSource(const Platform::TouchEntryPoint* exports)
{
    // Takes effect at the next load; a table already bound stays as it is.
    gSource = exports;
}

bool LoadMultiTouchDriver()
{
    // Read once into a local, so the test and the use below see the same pointer even if another
    // thread sets a new source meanwhile.
    const Platform::TouchEntryPoint* source = gSource;
    const Platform::TouchEntryPoint* exports = source ? source : Platform::SystemTouchDriver();
    // Resolved aside first: a driver that lacks an entry point is not used at all.
    MultiTouchDriver driver = kUnbound;
    if (!ResolveAll(exports, driver)) {
        // A failed load also drops a driver bound earlier; the half-filled local copy is simply
        // discarded.
        UnloadMultiTouchDriver();
        return false;
    }
    gMultiTouchDriver = driver;
    return true;
}

void UnloadMultiTouchDriver()
{
    gMultiTouchDriver = kUnbound;
}

int MultiTouchInitialize(int version)
{
    // Needed before the call below, because WacomMTInitialize is null while nothing is bound. The
    // driver's own answer is returned unchanged, and the table stays bound whatever it is.
    if (!LoadMultiTouchDriver())
        return 1;
    return gMultiTouchDriver.WacomMTInitialize(version);
}

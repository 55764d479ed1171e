// The system's touch driver over SDL2: an event watch sees every finger event as the event
// pump reads it, and a TouchTracker turns it into the report of its device.
//
// Lock order: SDL holds its event-watch lock while it calls Watch, which then takes gMutex.
// So nothing here calls SDL_AddEventWatch or SDL_DelEventWatch while holding gMutex.
#include "platform/windows/platform_touch.h"

#include "platform/system/platform_log.h"
#include "platform/windows/platform_touchtracker.h"

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

// Finger events pass from SDL's event watch through the tracker to the callback registered for
// their device, and the table near the end offers the controlling functions by name. Registrations
// are accepted only between a successful Initialize and Quit, which drops them together with the
// tracker's contents. The callbacks, readers and tracker are shared state under gMutex, which
// stays held while callbacks run.
struct FingerReader {
    int deviceId;
    TouchFingerCallback callback;
    void* userData;
};

// Recursive because attach and finger callbacks run with it held: one that registers a reader
// locks it again on the same thread, where a plain mutex would deadlock.
std::recursive_mutex gMutex;
bool gInitialized = false;
TouchAttachCallback gAttach = nullptr;
void* gAttachData = nullptr;
TouchDetachCallback gDetach = nullptr;
void* gDetachData = nullptr;
std::vector<FingerReader>& Readers()
{
    static std::vector<FingerReader> readers;
    return readers;
}
TouchTracker& Tracker()
{
    static TouchTracker tracker;
    return tracker;
}

// Positions arrive from 0 to 1 over the device: that is its logical space.
TouchCapability CapabilityOf(int deviceId)
{
    return TouchCapability { deviceId, 0.0f, 0.0f, 1.0f, 1.0f };
}

// Callers hold gMutex. Without an attach callback the announcement is lost here, which is why
// RegisterAttachCallback goes through the devices again.
void Announce(int deviceId)
{
    if (gAttach)
        gAttach(CapabilityOf(deviceId), gAttachData);
}

// The id of an SDL touch device; a device seen for the first time is announced.
int KnownDeviceId(SDL_TouchID key)
{
    bool isNew = false;
    int deviceId = Tracker().DeviceId(key, &isNew);
    if (isNew)
        Announce(deviceId);
    return deviceId;
}

bool IsFingerEvent(Uint32 type)
{
    return type == SDL_FINGERDOWN || type == SDL_FINGERMOTION || type == SDL_FINGERUP;
}

TouchFingerEvent FingerEventOf(const SDL_TouchFingerEvent& finger)
{
    TouchEventKind kind = TOUCH_EVENT_MOTION;
    if (finger.type == SDL_FINGERDOWN)
        kind = TOUCH_EVENT_DOWN;
    else if (finger.type == SDL_FINGERUP)
        kind = TOUCH_EVENT_UP;
    return TouchFingerEvent { kind, finger.touchId, finger.fingerId, finger.x, finger.y, finger.pressure };
}

// SDL ignores what an event watch returns, so the 1 on every path filters nothing; the event stays
// available to the normal loop.
int SDLCALL Watch(void*, SDL_Event* event)
{
    if (!event || !IsFingerEvent(event->type))
        return 1;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Quit clears the flag before it removes the watch, so an event arriving between the two steps
    // ends here instead of refilling the cleared tracker.
    if (!gInitialized)
        return 1;
    // This comes before the readers are copied: an attach callback told of a new device here can
    // register a reader and still receive this very report.
    int deviceId = KnownDeviceId(event->tfinger.touchId);
    TouchFingerReport report {};
    if (!Tracker().Apply(FingerEventOf(event->tfinger), &report))
        return 1;
    // A callback may register readers: call from a copy.
    std::vector<FingerReader> readers = Readers();
    // A reader added or replaced by a callback takes effect from the next report. The report is a
    // local variable, so a callback must copy whatever it wants to keep.
    for (const FingerReader& reader : readers) {
        if (reader.deviceId == deviceId && reader.callback)
            reader.callback(&report, reader.userData);
    }
    return 1;
}

// Gives back one video reference. SDL_Quit follows only when no subsystem is left running, since
// it would otherwise shut down those that other code still uses.
void QuitVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

// Returns 0 when the driver is ready and 1 when it cannot run. A repeated call takes no second
// video reference and adds no second watch, so a single Quit undoes any number of calls.
int Initialize(int)
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (gInitialized)
            return 0;
        // Touch devices are known to the video subsystem; without one, or without a display,
        // there is nothing to read.
        RouteLibraryLogs();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return 1;
        // The video reference taken just above must be returned on this path, because Quit does
        // nothing while gInitialized is false.
        if (SDL_GetNumTouchDevices() <= 0) {
            QuitVideo();
            return 1;
        }
        gInitialized = true;
    }
    SDL_AddEventWatch(Watch, nullptr);
    return 0;
}

void Quit()
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        // A second Quit, or one after a failed Initialize, stops here and does not return a video
        // reference it never took.
        if (!gInitialized)
            return;
        gInitialized = false;
        gAttach = nullptr;
        gAttachData = nullptr;
        gDetach = nullptr;
        gDetachData = nullptr;
        Readers().clear();
        Tracker().Clear();
    }
    SDL_DelEventWatch(Watch, nullptr);
    // Matches the SDL_InitSubSystem in Initialize and comes last, once the watch is gone.
    QuitVideo();
}

// Devices already present are announced from inside this call, before it returns, even if an
// earlier callback was told of them. A null callback removes the current one.
int RegisterAttachCallback(TouchAttachCallback callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gInitialized)
        return 1;
    gAttach = callback;
    gAttachData = userData;
    int count = SDL_GetNumTouchDevices();
    for (int i = 0; i < count; ++i) {
        SDL_TouchID key = SDL_GetTouchDevice(i);
        // Null is passed for the newness flag because the new callback must hear of known devices
        // as well.
        if (key != 0)
            Announce(Tracker().DeviceId(key, nullptr));
    }
    return 0;
}

// SDL2 tells of no touch device going away; the callback is kept for the interface's sake.
int RegisterDetachCallback(TouchDetachCallback callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gInitialized)
        return 1;
    gDetach = callback;
    gDetachData = userData;
    return 0;
}

// Only whole-device reading (no hit rectangle, processing mode 0) exists here.
int RegisterFingerReadCallback(int deviceId, const TouchRect* hitRect, int processingMode,
                               TouchFingerCallback callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gInitialized || hitRect || processingMode != 0)
        return 1;
    // Each device has one reader, so registering again replaces it. A null callback silences the
    // device, as Watch skips such an entry.
    for (FingerReader& reader : Readers()) {
        if (reader.deviceId == deviceId) {
            reader.callback = callback;
            reader.userData = userData;
            return 0;
        }
    }
    Readers().push_back(FingerReader { deviceId, callback, userData });
    return 0;
}

// Returns how many devices are attached, not how many ids were written: with three devices and a
// capacity of 2, two ids are stored and 3 is returned. A null array just counts. Devices met for
// the first time are announced on the way.
int GetAttachedDeviceIDs(int* deviceIds, int capacity)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gInitialized)
        return 0;
    int attached = 0;
    int count = SDL_GetNumTouchDevices();
    for (int i = 0; i < count; ++i) {
        SDL_TouchID key = SDL_GetTouchDevice(i);
        if (key == 0)
            continue;
        int deviceId = KnownDeviceId(key);
        if (deviceIds && attached < capacity)
            deviceIds[attached] = deviceId;
        ++attached;
    }
    return attached;
}

int GetDeviceCapabilities(int deviceId, TouchCapability* capability)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gInitialized || !capability)
        return 1;
    // The id is looked for among the devices SDL lists now, so one that is no longer listed fails
    // with 1 even if the tracker once numbered it.
    int count = SDL_GetNumTouchDevices();
    for (int i = 0; i < count; ++i) {
        SDL_TouchID key = SDL_GetTouchDevice(i);
        if (key != 0 && KnownDeviceId(key) == deviceId) {
            *capability = CapabilityOf(deviceId);
            return 0;
        }
    }
    return 1;
}

int RegisterBlobReadCallback(int, const TouchRect*, int, TouchBlobCallback, void*)
{
    return TOUCH_NOT_SUPPORTED;
}

int RegisterRawReadCallback(int, int, TouchRawCallback, void*)
{
    return TOUCH_NOT_SUPPORTED;
}

int RegisterReadWindow(int, int, NativeWindow*, int)
{
    return TOUCH_NOT_SUPPORTED;
}

// The table names Entry explicitly, so a function whose signature differs from its entry type does
// not compile. The cast then erases that type, and a caller must cast back to the same one before
// calling.
template <typename Entry>
TouchEntryPoint Export(const char* name, Entry entry)
{
    return TouchEntryPoint { name, reinterpret_cast<TouchProcedure>(entry) };
}

// Unsupported functions are listed too: a lookup finds them, and the call itself answers
// TOUCH_NOT_SUPPORTED. The null name in the last row ends the search in FindTouchEntryPoint.
const TouchEntryPoint kSystemDriver[] = {
    Export<TouchInitializeEntry>("WacomMTInitialize", Initialize),
    Export<TouchQuitEntry>("WacomMTQuit", Quit),
    Export<TouchAttachedDevicesEntry>("WacomMTGetAttachedDeviceIDs", GetAttachedDeviceIDs),
    Export<TouchCapabilitiesEntry>("WacomMTGetDeviceCapabilities", GetDeviceCapabilities),
    Export<TouchAttachEntry>("WacomMTRegisterAttachCallback", RegisterAttachCallback),
    Export<TouchDetachEntry>("WacomMTRegisterDetachCallback", RegisterDetachCallback),
    Export<TouchFingerReadEntry>("WacomMTRegisterFingerReadCallback", RegisterFingerReadCallback),
    Export<TouchBlobReadEntry>("WacomMTRegisterBlobReadCallback", RegisterBlobReadCallback),
    Export<TouchRawReadEntry>("WacomMTRegisterRawReadCallback", RegisterRawReadCallback),
    Export<TouchWindowReadEntry>("WacomMTRegisterFingerReadHWND", RegisterReadWindow),
    Export<TouchWindowReadEntry>("WacomMTRegisterBlobReadHWND", RegisterReadWindow),
    Export<TouchWindowReadEntry>("WacomMTRegisterRawReadHWND", RegisterReadWindow),
    { nullptr, nullptr },
};

} // namespace

const TouchEntryPoint* SystemTouchDriver()
{
    return kSystemDriver;
}

// Accepts any table that ends with a null name, not just the system driver's. Names must match
// exactly, including case; an unknown name gives null.
TouchProcedure FindTouchEntryPoint(const TouchEntryPoint* table, const char* name)
{
    if (!table || !name)
        return nullptr;
    for (const TouchEntryPoint* entry = table; entry->name; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry->procedure;
    }
    return nullptr;
}

} // namespace Platform

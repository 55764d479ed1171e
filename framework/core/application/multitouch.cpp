// Multi-touch input. Three threads meet here: the driver's (attach and finger callbacks), the
// worker's (posting) and the interface thread's (start, stop, the run loop clearing
// MultiTouchPending). The device table and the queue each have a lock; the worker holds the
// run lock during each pass and waits on it, so stopping it is instant.
//
// The worker posts outside the queue lock: posting may run the event system's watchers, which
// are the very thing that calls MultiTouchFingersRead, under their own lock.
#include "framework/core/application/multitouch.h"

#include "framework/core/application/multitouchdriver.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/application/threadtrampoline.h"
#include "platform/windows/platform_events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Turns the touch driver's finger reports into messages for one target handler. StartMultiTouch
// registers the attach callback, which stores the device's logical rectangle, starts the worker if
// none runs and asks for finger reports. Each report is scaled by that rectangle and queued, and
// the worker posts events one at a time to MultiTouchTarget. While MultiTouchPending is set it
// posts nothing more, so events wait in the queue, where outdated moves can still be dropped.
std::atomic<QV_Handler*> MultiTouchTarget { nullptr };
std::atomic<bool> MultiTouchPending { false };
// 3 with no touch in progress, 1 for the report that starts one, 2 from the next report until no
// finger touches.
std::atomic<int32_t> MultitouchState { 3 };

namespace {

const int kMaxDevices = 8;
const int kDriverVersion = 2;
const int32_t kInputDeviceEvent = -1014;
const char kDeviceType[] = "Wacom Multitouch";

const std::chrono::milliseconds kNoTargetWait(1000);
const std::chrono::milliseconds kPendingWait(5);
const std::chrono::milliseconds kEmptyQueueWait(10);

struct Device {
    int id;
    float originX;
    float originY;
    float width;
    float height;
};

std::atomic<bool> gEnabled { false };

std::mutex gDeviceMutex;
// Only the first gDeviceCount entries are in use. gDeviceMutex guards the table, the count and
// gThread.
Device gDevices[kMaxDevices];
int gDeviceCount = 0;
ThreadHandle* gThread = nullptr;

std::mutex gQueueMutex;
// The queued events, owned here until the worker takes one out.
QV_ArrayList& Queue()
{
    static QV_ArrayList queue;
    return queue;
}

std::mutex gRunMutex;
std::condition_variable gRunSignal;
bool gStopRequested = false;

// Copies the entry out under the lock, so the caller can use it while an attach changes the table.
bool FindDevice(int deviceId, Device* device)
{
    std::lock_guard<std::mutex> lock(gDeviceMutex);
    for (int i = 0; i < gDeviceCount; ++i) {
        if (gDevices[i].id == deviceId) {
            *device = gDevices[i];
            return true;
        }
    }
    return false;
}

QV_String KeyName(const char* prefix, int index)
{
    QV_String name(prefix);
    name.AppendInt(index);
    return name;
}

// A device without a size of its own cannot place fingers: they report 0.
float Fraction(float value, float origin, float size)
{
    // With an origin of 100 and a size of 400, a value of 300 gives 200 / 400 = 0.5. Values
    // outside the rectangle are not clamped.
    return size > 0.0f ? (value - origin) / size : 0.0f;
}

void AddFinger(QV_Message& event, int index, const Platform::TouchFinger& finger, const Device& device)
{
    event.Set(KeyName("FingerID_", index).Buffer(), static_cast<int32_t>(finger.fingerId));
    event.Set(KeyName("X_", index).Buffer(), Fraction(finger.x, device.originX, device.width));
    event.Set(KeyName("Y_", index).Buffer(), Fraction(finger.y, device.originY, device.height));
    event.Set(KeyName("Width_", index).Buffer(), finger.width);
    event.Set(KeyName("Height_", index).Buffer(), finger.height);
    event.Set(KeyName("Sensitivity_", index).Buffer(), static_cast<int32_t>(finger.sensitivity));
    event.Set(KeyName("Orientation_", index).Buffer(), finger.orientation);
    event.Set(KeyName("Confidence_", index).Buffer(), finger.confidence);
    event.Set(KeyName("TouchState_", index).Buffer(), static_cast<int32_t>(finger.touchState));
}

bool ChangesFingers(const QV_Message& event)
{
    bool change = false;
    return event.GetBool("FingerChange", change) && change;
}

// Takes out the first event where a finger came down or went up, else the newest; the events
// queued before it are only moves that are out of date.
QV_Message* TakeNextEvent()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    QV_ArrayList& queue = Queue();
    int32_t count = queue.CountItems();
    if (count == 0)
        return nullptr;
    int32_t chosen = count - 1;
    // Stopping at the first change delivers changes in order and drops none of them.
    for (int32_t i = 0; i < count; ++i) {
        if (ChangesFingers(*static_cast<QV_Message*>(queue[i]))) {
            chosen = i;
            break;
        }
    }
    for (int32_t i = 0; i < chosen; ++i)
        delete static_cast<QV_Message*>(queue[i]);
    QV_Message* event = static_cast<QV_Message*>(queue[chosen]);
    // For move, move, down, move, chosen is 2: both early moves are freed, the last move shifts to
    // index 0 and the count becomes 4 - 2 - 1 = 1.
    for (int32_t i = chosen + 1; i < count; ++i)
        queue[i - chosen - 1] = queue[i];
    queue.fCount = count - chosen - 1;
    return event;
}

void DeleteQueuedEvents()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    QV_ArrayList& queue = Queue();
    for (int32_t i = 0; i < queue.CountItems(); ++i)
        delete static_cast<QV_Message*>(queue[i]);
    queue.fCount = 0;
}

void Post(QV_Message* event, QV_Handler* target)
{
    QV_Handler::AddressRecord(event, target);
    // Set before posting, because the receiver may clear it before PostRecord returns; setting it
    // afterwards could leave it true with nothing pending.
    MultiTouchPending = true;
    // Without an event queue nobody would ever clear the flag: the event is dropped instead.
    if (!Platform::PostRecord(event)) {
        delete event;
        MultiTouchPending = false;
    }
}

// Does nothing, so the device keeps its entry for MultiTouchAttached to find again by id.
void MultiTouchDetached(int, void*)
{
}

} // namespace

bool StartMultiTouch()
{
    if (gEnabled)
        return true;
    if (MultiTouchInitialize(kDriverVersion) != 0) {
        UnloadMultiTouchDriver();
        return false;
    }
    gEnabled = true;
    gMultiTouchDriver.WacomMTRegisterAttachCallback(MultiTouchAttached, nullptr);
    gMultiTouchDriver.WacomMTRegisterDetachCallback(MultiTouchDetached, nullptr);
    return true;
}

void StopMultiTouch()
{
    if (gEnabled) {
        gMultiTouchDriver.WacomMTQuit();
        UnloadMultiTouchDriver();
        gEnabled = false;
        ThreadHandle* thread = nullptr;
        {
            // The handle is taken under the lock but waited for after its release. Clearing
            // gThread lets a later attach start a new worker.
            std::lock_guard<std::mutex> lock(gDeviceMutex);
            thread = gThread;
            gThread = nullptr;
            gDeviceCount = 0;
        }
        if (thread) {
            {
                // The worker tests the flag while holding this lock, so the signal cannot fall
                // between its test and its wait and be missed.
                std::lock_guard<std::mutex> lock(gRunMutex);
                gStopRequested = true;
            }
            gRunSignal.notify_all();
            WaitForThread(thread);
        }
    }
    // Done even when touch was not enabled. After the wait above, the worker can no longer be
    // taking events from the queue.
    DeleteQueuedEvents();
    MultiTouchPending = false;
    MultitouchState = 3;
}

bool MultiTouchEnabled()
{
    return gEnabled;
}

void MultiTouchAttached(Platform::TouchCapability capability, void*)
{
    {
        std::lock_guard<std::mutex> lock(gDeviceMutex);
        // A device that comes back keeps its entry, so re-attaching never uses up the table.
        int index = 0;
        while (index < gDeviceCount && gDevices[index].id != capability.deviceId)
            ++index;
        if (index == gDeviceCount) {
            // A ninth distinct device is ignored: it gets no entry and no finger callback.
            if (gDeviceCount == kMaxDevices)
                return;
            ++gDeviceCount;
        }
        gDevices[index] = Device { capability.deviceId, capability.logicalOriginX, capability.logicalOriginY,
                                   capability.logicalWidth, capability.logicalHeight };
        if (!gThread) {
            {
                std::lock_guard<std::mutex> runLock(gRunMutex);
                // A previous stop leaves the flag true, and a new worker would then leave its loop
                // at once.
                gStopRequested = false;
            }
            gThread = StartThread(MultiTouchThread, nullptr, THREAD_PRIORITY_NORMAL);
        }
    }
    // Called after the lock is released, since the callback itself takes gDeviceMutex through
    // FindDevice.
    gMultiTouchDriver.WacomMTRegisterFingerReadCallback(capability.deviceId, nullptr, 0, MultiTouchFingersRead, nullptr);
}

int MultiTouchFingersRead(Platform::TouchFingerReport* report, void*)
{
    if (!report || !MultiTouchTarget)
        return 0;
    Device device;
    if (!FindDevice(report->deviceId, &device))
        return 0;
    int fingerCount = report->fingers ? report->fingerCount : 0;

    QV_Message* event = new QV_Message(kInputDeviceEvent);
    event->Set("DeviceType", kDeviceType);
    // State 1 lasts for one report. From 3, a finger going down gives 1, the next report with it
    // held gives 2, and the report where it lifts gives 3.
    int32_t state = MultitouchState;
    if (state == 1)
        state = 2;
    if (fingerCount <= 0)
        state = 3;

    // A lifted finger is reported but not touching: one finger up and one held give FingerCount 2,
    // FingersTouching 1 and FingerChange true.
    int32_t reported = 0;
    int32_t touching = 0;
    bool change = false;
    for (int k = 0; k < fingerCount; ++k) {
        const Platform::TouchFinger& finger = report->fingers[k];
        if (!finger.confidence || finger.touchState == Platform::TOUCH_NONE)
            continue;
        AddFinger(*event, k, finger, device);
        ++reported;
        if (finger.touchState != Platform::TOUCH_UP)
            ++touching;
        if (finger.touchState != Platform::TOUCH_HELD)
            change = true;
        if (finger.touchState == Platform::TOUCH_DOWN && state == 3)
            state = 1;
    }
    if (fingerCount > 0 && touching == 0)
        state = 3;
    MultitouchState = state;

    event->Set("FingerCount", reported);
    event->Set("FingersTouching", touching);
    event->Set("FingerChange", change);
    event->Set("MultitouchState", state);

    // Nothing is queued when every finger was skipped, but the state stored above stays changed.
    if (reported == 0) {
        delete event;
        return 0;
    }
    std::lock_guard<std::mutex> lock(gQueueMutex);
    Queue().Add(event);
    return 0;
}

void MultiTouchThread(void*)
{
    // Held for the whole loop except inside the waits, which release it so that StopMultiTouch can
    // set the flag.
    std::unique_lock<std::mutex> run(gRunMutex);
    while (!gStopRequested) {
        QV_Handler* target = MultiTouchTarget;
        if (!target) {
            gRunSignal.wait_for(run, kNoTargetWait);
            continue;
        }
        if (MultiTouchPending) {
            gRunSignal.wait_for(run, kPendingWait);
            continue;
        }
        // Taken only once there is a target and nothing is pending, so the choice is made from the
        // queue as it stands at posting time.
        QV_Message* event = TakeNextEvent();
        if (event)
            Post(event, target);
        else
            gRunSignal.wait_for(run, kEmptyQueueWait);
    }
}

bool IsMultiTouchEvent(const QV_Message& record)
{
    const char* deviceType = nullptr;
    // GetString is reached only for the right code, and the type is compared as text, not by
    // pointer.
    return record.fWhat == kInputDeviceEvent && record.GetString("DeviceType", deviceType)
        && QV_String(deviceType) == kDeviceType;
}

bool IsMultiTouchTarget(const void* handler)
{
    // Null is refused first, as it would otherwise match an unset target.
    return handler && handler == MultiTouchTarget.load();
}

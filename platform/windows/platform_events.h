// The event queue of the user-interface thread: records posted from any thread, the quit
// message, and what the window system reports, turned into one system-neutral record.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// The queue exists while it is open; opening counts, so every OpenEventQueue needs one
// CloseEventQueue. Closing the last time drops whatever is still queued: callers drain their
// records first with TakeQueuedRecord.
bool OpenEventQueue();
void CloseEventQueue();

// Any thread may post. A posted record belongs to the receiver once this returns true; on
// false (no queue, queue full) it stays with the caller. With a window id (see
// NativeWindowId) the record is addressed to that window and arrives as a NATIVE_RECORD of it.
bool PostRecord(void* record, uint32_t windowId = 0);
// The quit message ends the receiver's loop.
bool PostQuit(int code);

// What happened in a window, as the window procedure reads it.
enum NativeEventKind {
    NATIVE_NONE = 0,
    NATIVE_MOUSE_MOVED,     // point, modifiers
    NATIVE_MOUSE_LEFT,      // the mouse left the client area
    NATIVE_MOUSE_DOWN,      // point, button, modifiers
    NATIVE_MOUSE_UP,        // point, button, modifiers
    NATIVE_MOUSE_WHEEL,     // point (the mouse's), wheel (notches, away from the user > 0)
    NATIVE_KEY_DOWN,        // key (the platform's key number), modifiers
    NATIVE_KEY_UP,          // key, modifiers
    NATIVE_CHARACTER,       // key (the character's code point), modifiers
    NATIVE_COMPOSITION,     // text (UTF-8) being composed by an input method, "" when it ends;
                            // x the cursor in it, in characters
    NATIVE_SIZE,            // point holds the new client width and height
    NATIVE_MOVED,           // point holds the new client position
    NATIVE_PAINT,           // the window must be drawn again
    NATIVE_CLOSE,           // the user asks to close the window
    NATIVE_ACTIVATE,
    NATIVE_DEACTIVATE,
    NATIVE_DROP_FILE,       // path (whole, UTF-8), point (the mouse's), modifiers
    NATIVE_PEN,             // pressure: the pen's raw normal pressure (1024 is full)
    NATIVE_RECORD,          // record: a record posted to this window
    NATIVE_WAKE,            // nothing to do; wakes a waiting loop
};

// Mouse buttons as the framework numbers them.
enum NativeButton {
    NATIVE_BUTTON_LEFT = 1,
    NATIVE_BUTTON_RIGHT = 2,
    NATIVE_BUTTON_MIDDLE = 4,
};

struct NativeEvent {
    NativeEventKind kind = NATIVE_NONE;
    uint32_t window = 0;        // NativeWindowId of the window it belongs to
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 0;
    float wheel = 0.0f;
    int32_t key = 0;
    int32_t modifiers = 0;      // shift 1, control 2, alt 4
    float pressure = 0.0f;
    std::string text;
    std::string path;
    void* record = nullptr;     // NATIVE_RECORD: owned by the receiver
};

enum EventKind {
    EVENT_RECORD = 0,   // a record posted by PostRecord without a window
    EVENT_OTHER = 1,    // anything else the system queued, of no use to windows
    EVENT_WINDOW = 2,   // native: something for one window
};

struct Event {
    EventKind kind = EVENT_OTHER;
    void* record = nullptr;     // EVENT_RECORD: the posted record, now owned by the receiver
    NativeEvent native;         // EVENT_WINDOW
};

// True when an event waits; nothing is removed.
bool EventWaiting();
// Takes the next event, waiting for one: 1 an event, 0 the quit message, -1 an error.
int GetEvent(Event* event);
// Waits until an event is queued without removing it; false on an error.
bool WaitForEvent();
// Waits at most the given milliseconds; true when an event is queued.
bool WaitForEventTimeout(int32_t milliseconds);
// Takes the first waiting window event (EVENT_WINDOW, never a NATIVE_RECORD) without waiting;
// false when none waits. Posted records and the quit message keep their places in the queue,
// for a loop that runs inside an operation that must not see them.
bool TakeWindowEvent(Event* event);
// Removes and returns one record still queued (other events are dropped); null when none is
// left. Used to free posted records that no loop will receive.
void* TakeQueuedRecord();

// Queues a native event as if the window system had reported it, so that tests can drive a
// loop that waits. A NATIVE_RECORD cannot be injected (PostRecord posts records).
bool InjectNativeEvent(const NativeEvent& event);

} // namespace Platform

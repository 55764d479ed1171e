// The event queue of the user-interface thread: records posted from any thread, and the quit message.
#pragma once

namespace Platform {

// The queue exists while it is open; opening counts, so every OpenEventQueue needs one
// CloseEventQueue. Closing the last time drops whatever is still queued: callers drain their
// records first with TakeQueuedRecord.
bool OpenEventQueue();
void CloseEventQueue();

// Any thread may post. A posted record belongs to the receiver once this returns true; on
// false (no queue, queue full) it stays with the caller.
bool PostRecord(void* record);
// The quit message ends the receiver's loop.
bool PostQuit(int code);

enum EventKind {
    EVENT_RECORD = 0,   // a record posted by PostRecord
    EVENT_OTHER = 1,    // anything else the system queued; the window layer reads these
};

struct Event {
    EventKind kind;
    void* record;       // EVENT_RECORD: the posted record, now owned by the receiver
};

// True when an event waits; nothing is removed.
bool EventWaiting();
// Takes the next event, waiting for one: 1 an event, 0 the quit message, -1 an error.
int GetEvent(Event* event);
// Waits until an event is queued without removing it; false on an error.
bool WaitForEvent();
// Removes and returns one record still queued (other events are dropped); null when none is
// left. Used to free posted records that no loop will receive.
void* TakeQueuedRecord();

} // namespace Platform

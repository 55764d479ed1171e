// Event queue over SDL2's event subsystem: posted records travel as user events.
#include "platform/platform_events.h"

#include <SDL.h>

#include <mutex>

namespace Platform {

namespace {

std::mutex gQueueMutex;
int gOpenCount = 0;
Uint32 gRecordEventType = static_cast<Uint32>(-1);

bool QueueOpen()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    return gOpenCount > 0;
}

} // namespace

bool OpenEventQueue()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0) {
        // The event subsystem needs no video driver: this works headless.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            return false;
        // Event numbers stay registered for the process; register ours once.
        if (gRecordEventType == static_cast<Uint32>(-1))
            gRecordEventType = SDL_RegisterEvents(1);
        if (gRecordEventType == static_cast<Uint32>(-1)) {
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
            return false;
        }
    }
    gOpenCount++;
    return true;
}

void CloseEventQueue()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0)
        return;
    if (--gOpenCount == 0) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        // Nothing else of SDL may be left running: release its global state as well.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

bool PostRecord(void* record)
{
    if (!record)
        return false;
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gRecordEventType;
    event.user.data1 = record;
    // SDL_PushEvent is safe from any thread; 0 means filtered, negative an error.
    return SDL_PushEvent(&event) == 1;
}

bool PostQuit(int code)
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_QUIT;
    event.user.code = code;
    return SDL_PushEvent(&event) == 1;
}

bool EventWaiting()
{
    if (!QueueOpen())
        return false;
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

int GetEvent(Event* event)
{
    if (!event || !QueueOpen())
        return -1;
    SDL_Event sdlEvent;
    if (SDL_WaitEvent(&sdlEvent) == 0)
        return -1;
    if (sdlEvent.type == SDL_QUIT)
        return 0;
    if (sdlEvent.type == gRecordEventType) {
        event->kind = EVENT_RECORD;
        event->record = sdlEvent.user.data1;
    } else {
        event->kind = EVENT_OTHER;
        event->record = nullptr;
    }
    return 1;
}

bool WaitForEvent()
{
    if (!QueueOpen())
        return false;
    return SDL_WaitEvent(nullptr) == 1;
}

void* TakeQueuedRecord()
{
    if (!QueueOpen())
        return nullptr;
    SDL_Event sdlEvent;
    while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (sdlEvent.type == gRecordEventType)
            return sdlEvent.user.data1;
    }
    return nullptr;
}

} // namespace Platform

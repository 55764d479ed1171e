// Event queue over SDL2's event subsystem: posted records travel as user events, and what SDL
// reports about windows becomes one NativeEvent each.
#include "platform/windows/platform_events.h"

#include "platform/windows/platform_keyboard.h"

#include <SDL.h>

#include <deque>
#include <mutex>

namespace Platform {

namespace {

// Guards the open count and the registering of the two event numbers. Posting functions hold it
// through SDL_PushEvent, so the last close cannot quit SDL under them. Reading functions hold it
// just for the open check: a wait under it would block every poster.
std::mutex gQueueMutex;
int gOpenCount = 0;
// The value SDL_RegisterEvents returns on failure doubles here as "not registered yet".
Uint32 gRecordEventType = static_cast<Uint32>(-1);
Uint32 gInjectedEventType = static_cast<Uint32>(-1);

// Events made from one SDL event beyond the first (a key's character, each character of a
// typed text), handed out before SDL's queue is read again. User-interface thread only.
std::deque<NativeEvent> gPending;

bool QueueOpen()
{
    // The answer holds only until the lock is released. Functions that already hold the mutex test
    // gOpenCount themselves, as locking it twice would deadlock.
    std::lock_guard<std::mutex> lock(gQueueMutex);
    return gOpenCount > 0;
}

int ModifierBits(Uint16 state)
{
    int bits = 0;
    if (state & KMOD_SHIFT)
        bits |= MODIFIER_SHIFT;
    if (state & KMOD_CTRL)
        bits |= MODIFIER_CONTROL;
    if (state & KMOD_ALT)
        bits |= MODIFIER_ALT;
    return bits;
}

// With Ctrl or the left Alt held, characters come from the key itself; otherwise from text
// input, which is how the right Alt composes characters.
bool KeyGivesCharacter(Uint16 state)
{
    return (state & (KMOD_CTRL | KMOD_LALT)) != 0;
}

int32_t Button(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return NATIVE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return NATIVE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return NATIVE_BUTTON_MIDDLE;
    default: return 0;
    }
}

// Decodes UTF-8 into code points; a broken sequence gives nothing for its bytes.
void QueueCharacters(const char* text, const NativeEvent& base)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code = *p;
        // The lead byte tells how many bytes follow: 0 to 3, or -1 for a stray continuation byte
        // or an impossible lead, which is skipped alone.
        int extra = code < 0x80 ? 0 : (code >> 5) == 0x6 ? 1 : (code >> 4) == 0xE ? 2 : (code >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F leaves 2;
        // the loop then makes 0x82 and finally 0x20AC.
        code &= extra == 0 ? 0x7F : (0x3F >> extra);
        int i = 1;
        // The terminating zero fails this test too, so a sequence cut short at the end is not read
        // past.
        for (; i <= extra && (p[i] & 0xC0) == 0x80; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        if (i <= extra) {
            // Resumes at the byte that broke the sequence, as it may start a character: in E2 82
            // 41 the first two bytes are dropped and the 41 still gives "A".
            p += i;
            continue;
        }
        p += extra + 1;
        NativeEvent character = base;
        character.kind = NATIVE_CHARACTER;
        character.key = static_cast<int32_t>(code);
        gPending.push_back(character);
    }
}

bool TranslateWindowEvent(const SDL_WindowEvent& window, NativeEvent& out)
{
    out.window = window.windowID;
    switch (window.event) {
    // SDL follows this with SDL_WINDOWEVENT_RESIZED when the user or system did the resizing; that
    // one falls to the default, so one change is not reported twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = NATIVE_SIZE;
        out.x = window.data1;
        out.y = window.data2;
        return true;
    case SDL_WINDOWEVENT_MOVED:
        out.kind = NATIVE_MOVED;
        out.x = window.data1;
        out.y = window.data2;
        return true;
    case SDL_WINDOWEVENT_EXPOSED: out.kind = NATIVE_PAINT; return true;
    case SDL_WINDOWEVENT_CLOSE: out.kind = NATIVE_CLOSE; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = NATIVE_ACTIVATE; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = NATIVE_DEACTIVATE; return true;
    case SDL_WINDOWEVENT_LEAVE: out.kind = NATIVE_MOUSE_LEFT; return true;
    default: return false;
    }
}

// False for what windows do not need.
bool Translate(SDL_Event& sdl, NativeEvent& out)
{
    // False does not always mean nothing came of the event: typed text goes to gPending and still
    // returns false, so callers must look there next. On true the callers do not call
    // FreeEventData, so a case that returns true must itself free any string SDL handed over.
    switch (sdl.type) {
    case SDL_WINDOWEVENT:
        return TranslateWindowEvent(sdl.window, out);
    case SDL_MOUSEMOTION:
        out.kind = NATIVE_MOUSE_MOVED;
        out.window = sdl.motion.windowID;
        out.x = sdl.motion.x;
        out.y = sdl.motion.y;
        out.modifiers = ModifierBits(SDL_GetModState());
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? NATIVE_MOUSE_DOWN : NATIVE_MOUSE_UP;
        out.window = sdl.button.windowID;
        out.x = sdl.button.x;
        out.y = sdl.button.y;
        out.button = Button(sdl.button.button);
        out.modifiers = ModifierBits(SDL_GetModState());
        // Button gives 0 for buttons other than left, right and middle, and their events are
        // dropped.
        return out.button != 0;
    case SDL_MOUSEWHEEL: {
        out.kind = NATIVE_MOUSE_WHEEL;
        out.window = sdl.wheel.windowID;
        float notches = sdl.wheel.preciseY;
        // A flipped wheel reports the opposite sign, so it is turned back: -1 becomes 1.
        out.wheel = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
        int x = 0, y = 0;
        // The position is the mouse's at the time of translation, not one stored with the wheel
        // event.
        SDL_GetMouseState(&x, &y);
        out.x = x;
        out.y = y;
        out.modifiers = ModifierBits(SDL_GetModState());
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        out.kind = sdl.type == SDL_KEYDOWN ? NATIVE_KEY_DOWN : NATIVE_KEY_UP;
        out.window = sdl.key.windowID;
        out.key = sdl.key.keysym.sym;
        out.modifiers = ModifierBits(sdl.key.keysym.mod);
        const int32_t sym = sdl.key.keysym.sym;
        // Limited to printable ASCII, so Return or a function key gives no character here. Ctrl+S
        // gives the key-down first and then, from gPending, a character 115 with the same window
        // and modifiers.
        if (sdl.type == SDL_KEYDOWN && KeyGivesCharacter(sdl.key.keysym.mod) && sym >= 32 && sym < 127) {
            NativeEvent character = out;
            character.kind = NATIVE_CHARACTER;
            character.key = (sym >= 'A' && sym <= 'Z') ? sym + ('a' - 'A') : sym;
            gPending.push_back(character);
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        const Uint16 state = SDL_GetModState();
        // The key-down already gave the character of a key pressed with Ctrl or left Alt.
        if (KeyGivesCharacter(state))
            return false;
        NativeEvent base;
        base.window = sdl.text.windowID;
        base.modifiers = ModifierBits(state);
        QueueCharacters(sdl.text.text, base);
        return false;
    }
    case SDL_TEXTEDITING:
        out.kind = NATIVE_COMPOSITION;
        out.window = sdl.edit.windowID;
        out.text = sdl.edit.text;
        // For a composition, x carries the start position within the text, not a coordinate.
        out.x = sdl.edit.start;
        return true;
    case SDL_TEXTEDITING_EXT:
        out.kind = NATIVE_COMPOSITION;
        out.window = sdl.editExt.windowID;
        out.text = sdl.editExt.text ? sdl.editExt.text : "";
        out.x = sdl.editExt.start;
        SDL_free(sdl.editExt.text);
        // Cleared so that a later FreeEventData on this event could not free the text twice.
        sdl.editExt.text = nullptr;
        return true;
    case SDL_DROPFILE: {
        out.kind = NATIVE_DROP_FILE;
        out.window = sdl.drop.windowID;
        // The whole path, however long: a cut path would open another file or none.
        out.path = sdl.drop.file ? sdl.drop.file : "";
        SDL_free(sdl.drop.file);
        sdl.drop.file = nullptr;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        out.x = x;
        out.y = y;
        out.modifiers = ModifierBits(SDL_GetModState());
        return true;
    }
    default:
        return false;
    }
}

void FreeEventData(SDL_Event& sdl)
{
    // Frees what a discarded event owns. Posted records are left alone, as their memory belongs to
    // whoever posted them.
    if (sdl.type == gInjectedEventType)
        delete static_cast<NativeEvent*>(sdl.user.data1);
    else if (sdl.type == SDL_DROPFILE || sdl.type == SDL_DROPTEXT)
        SDL_free(sdl.drop.file);
    else if (sdl.type == SDL_TEXTEDITING_EXT)
        SDL_free(sdl.editExt.text);
}

// Injected events are copies on the heap; what SDL would drop on quitting is freed here.
void DropInjectedEvents()
{
    // Must run before SDL's event part quits, which empties the queue without knowing of these
    // heap copies.
    SDL_Event sdl;
    while (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, gInjectedEventType, gInjectedEventType) > 0)
        FreeEventData(sdl);
}

} // namespace

bool OpenEventQueue()
{
    // Opens are counted: each successful one needs its own CloseEventQueue, and a failed one
    // leaves the count as it was.
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0) {
        // The event subsystem needs no video driver: this works headless.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            return false;
        // Event numbers stay registered for the process; register ours once.
        if (gRecordEventType == static_cast<Uint32>(-1)) {
            // Reserves two consecutive numbers and returns the first: records take it, injected
            // events the next.
            gRecordEventType = SDL_RegisterEvents(2);
            if (gRecordEventType != static_cast<Uint32>(-1))
                gInjectedEventType = gRecordEventType + 1;
        }
        if (gRecordEventType == static_cast<Uint32>(-1)) {
            // Gives back the reference taken above, so a failed open leaves nothing running.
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
    // The last close also clears gPending, which no lock guards, so it belongs on the
    // user-interface thread. Records still queued are not handed back here; fetch them with
    // TakeQueuedRecord first.
    if (--gOpenCount == 0) {
        DropInjectedEvents();
        gPending.clear();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        // Nothing else of SDL may be left running: release its global state as well.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

bool PostRecord(void* record, uint32_t windowId)
{
    // Null is refused because TakeQueuedRecord returns null for "none left". Just the pointer
    // travels, so after a false return the record is still the caller's to free.
    if (!record)
        return false;
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gRecordEventType;
    // Window 0 makes GetEvent report an EVENT_RECORD; another number makes it a NATIVE_RECORD for
    // that window.
    event.user.windowID = windowId;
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
    // Queued behind what is already waiting; GetEvent returns 0 on reaching it.
    event.type = SDL_QUIT;
    event.user.code = code;
    return SDL_PushEvent(&event) == 1;
}

bool InjectNativeEvent(const NativeEvent& native)
{
    // Records must go through PostRecord. Injected events skip Translate, so an injected key-down
    // brings no character of its own.
    if (native.kind == NATIVE_RECORD || native.kind == NATIVE_NONE)
        return false;
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gOpenCount == 0)
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gInjectedEventType;
    event.user.data1 = new NativeEvent(native);
    if (SDL_PushEvent(&event) == 1)
        return true;
    // The queue did not take the copy, so nobody else would delete it.
    delete static_cast<NativeEvent*>(event.user.data1);
    return false;
}

bool EventWaiting()
{
    if (!QueueOpen())
        return false;
    if (!gPending.empty())
        return true;
    SDL_PumpEvents();
    // With no buffer SDL just counts. Events that Translate would discard count too, so true does
    // not promise a window event.
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

int GetEvent(Event* event)
{
    // Returns 1 for an event, 0 for quit, and -1 for a null argument, a closed queue or a failed
    // wait.
    if (!event || !QueueOpen())
        return -1;
    for (;;) {
        // Pending events go first, so a key's character follows its key-down ahead of any later
        // input.
        if (!gPending.empty()) {
            event->kind = EVENT_WINDOW;
            event->record = nullptr;
            event->native = std::move(gPending.front());
            gPending.pop_front();
            return 1;
        }
        SDL_Event sdl;
        if (SDL_WaitEvent(&sdl) == 0)
            return -1;
        if (sdl.type == SDL_QUIT)
            return 0;
        event->record = nullptr;
        // Translate sets just the fields its kind uses; without this reset the rest would keep
        // values from the previous event.
        event->native = NativeEvent();
        if (sdl.type == gRecordEventType) {
            if (sdl.user.windowID != 0) {
                event->kind = EVENT_WINDOW;
                event->native.kind = NATIVE_RECORD;
                event->native.window = sdl.user.windowID;
                event->native.record = sdl.user.data1;
            } else {
                event->kind = EVENT_RECORD;
                event->record = sdl.user.data1;
            }
            return 1;
        }
        if (sdl.type == gInjectedEventType) {
            NativeEvent* injected = static_cast<NativeEvent*>(sdl.user.data1);
            event->kind = EVENT_WINDOW;
            event->native = std::move(*injected);
            delete injected;
            return 1;
        }
        if (Translate(sdl, event->native)) {
            event->kind = EVENT_WINDOW;
            return 1;
        }
        // Text input gives its characters through the pending list; anything else is no
        // concern of windows.
        FreeEventData(sdl);
        if (!gPending.empty())
            continue;
        // Returned rather than waiting again, so the caller regains control after a discarded
        // event.
        event->kind = EVENT_OTHER;
        return 1;
    }
}

bool WaitForEvent()
{
    if (!QueueOpen())
        return false;
    if (!gPending.empty())
        return true;
    // A null event makes SDL wait without removing anything; GetEvent then fetches it.
    return SDL_WaitEvent(nullptr) == 1;
}

bool WaitForEventTimeout(int32_t milliseconds)
{
    if (!QueueOpen())
        return false;
    if (!gPending.empty())
        return true;
    // SDL takes -1 as waiting forever, so negative times become 0, a single check.
    return SDL_WaitEventTimeout(nullptr, milliseconds < 0 ? 0 : milliseconds) == 1;
}

bool TakeWindowEvent(Event* event)
{
    if (!event || !QueueOpen())
        return false;
    // Never waits, so SDL must gather new input first: SDL_PeepEvents looks only at what is
    // already queued.
    SDL_PumpEvents();
    for (;;) {
        event->kind = EVENT_WINDOW;
        event->record = nullptr;
        if (!gPending.empty()) {
            event->native = std::move(gPending.front());
            gPending.pop_front();
            return true;
        }
        // The system's own events lie below the registered ones; quit lies below them all.
        SDL_Event sdl;
        // Leaves quit and posted records, with a window or not, in the queue for GetEvent.
        // Injected events are looked for only once SDL's own range is empty, so the two kinds may
        // come out of their arrival order.
        if (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, SDL_QUIT + 1, SDL_USEREVENT - 1) <= 0 &&
            SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, gInjectedEventType, gInjectedEventType) <= 0)
            return false;
        event->native = NativeEvent();
        if (sdl.type == gInjectedEventType) {
            NativeEvent* injected = static_cast<NativeEvent*>(sdl.user.data1);
            event->native = std::move(*injected);
            delete injected;
            return true;
        }
        if (Translate(sdl, event->native))
            return true;
        // The next round hands out characters this event left in gPending, or tries the next
        // event.
        FreeEventData(sdl);
    }
}

void* TakeQueuedRecord()
{
    if (!QueueOpen())
        return nullptr;
    SDL_Event sdlEvent;
    // Everything ahead of the record is removed and freed, quit and input included, so this suits
    // clearing the queue before closing, not normal reading. Call it until it returns null; the
    // record's window number is not passed on.
    while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (sdlEvent.type == gRecordEventType)
            return sdlEvent.user.data1;
        FreeEventData(sdlEvent);
    }
    return nullptr;
}

} // namespace Platform

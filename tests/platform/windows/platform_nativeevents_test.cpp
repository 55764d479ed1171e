// What SDL reports becomes one native event record each: keys with their characters, typed
// text, buttons, the wheel, dropped files, window changes, records posted to a window.
#include "platform/windows/platform_events.h"
#include "platform/media/platform_beep.h"
#include "platform/windows/platform_keyboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace {

// Tests push raw SDL events, or post and inject through the platform calls, and then read the
// translated results back with Drain. SDL's queue and its modifier state are both global, so SetUp
// and TearDown reset them around each test.
class NativeEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::OpenEventQueue());
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        // Records left by a test are taken out without being read, as they may point at locals
        // that no longer exist.
        while (Platform::TakeQueuedRecord()) {
        }
        Platform::CloseEventQueue();
    }

    // Everything queued, as the window layer receives it.
    std::vector<Platform::NativeEvent> Drain()
    {
        std::vector<Platform::NativeEvent> events;
        // Asking first keeps GetEvent from waiting on an empty queue.
        while (Platform::EventWaiting()) {
            Platform::Event event;
            // Anything but 1 is the quit message or a failure, and both end the collection.
            if (Platform::GetEvent(&event) != 1)
                break;
            // A record posted without a window arrives as EVENT_RECORD and is left out. One posted
            // to a window comes as EVENT_WINDOW with the kind NATIVE_RECORD and is kept.
            if (event.kind == Platform::EVENT_WINDOW)
                events.push_back(event.native);
        }
        return events;
    }

    // SDL copies the event when it is pushed, so a local struct is enough. The window id 3 is what
    // the tests expect to find in the translated event.
    static void PushKey(SDL_Keycode key, Uint16 modifiers)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_KEYDOWN;
        event.key.windowID = 3;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }

    static void PushText(const char* text)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = 3;
        // The text sits in a small fixed array inside the event; SDL_strlcpy cuts longer input and
        // still ends it with a zero byte.
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        SDL_PushEvent(&event);
    }
};

} // namespace

// A key press can offer its character twice, once from the key and once from text input, and
// exactly one may come through. With Ctrl or the left Alt the key supplies it, otherwise text
// input does.
TEST_F(NativeEvents, EachCharacterArrivesOnceWhateverModifierIsHeld)
{
    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 modifiers;    // held while the key goes down and its text arrives
        const char* text;    // what text input reports for the key, if anything
        std::vector<int32_t> characters;
        // Shift counts 1, Ctrl 2 and Alt 4, so Ctrl+Shift is 3.
        int32_t bits;
    };
    const Case cases[] = {
        { "plain letter from text input", SDLK_a, KMOD_NONE, "a", { 'a' }, 0 },
        { "shifted letter from text input", SDLK_a, KMOD_LSHIFT, "A", { 'A' }, 1 },
        { "Ctrl+A from the key, lower-cased", SDLK_a, KMOD_LCTRL, nullptr, { 'a' }, 2 },
        { "Ctrl+Shift+A", SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, nullptr, { 'a' }, 3 },
        { "Ctrl+[", SDLK_LEFTBRACKET, KMOD_RCTRL, nullptr, { '[' }, 2 },
        { "Ctrl+]", SDLK_RIGHTBRACKET, KMOD_LCTRL, nullptr, { ']' }, 2 },
        // The left Alt's text is dropped: the key gives the character.
        { "left Alt+x", SDLK_x, KMOD_LALT, "x", { 'x' }, 4 },
        // The right Alt composes through text input.
        { "right Alt composes", SDLK_e, KMOD_RALT, "\xE2\x82\xAC", { 0x20AC }, 4 },
        { "Return gives no character", SDLK_RETURN, KMOD_NONE, nullptr, {}, 0 },
        { "Ctrl+Return gives no character", SDLK_RETURN, KMOD_LCTRL, nullptr, {}, 2 },
    };
    for (const Case& c : cases) {
        // An SDL text event has no modifier field, so the global state has to be set as well as
        // the one stored in the key event.
        SDL_SetModState(static_cast<SDL_Keymod>(c.modifiers));
        PushKey(c.key, c.modifiers);
        if (c.text)
            PushText(c.text);
        // Draining inside the loop keeps the events of one case from being counted in the next.
        std::vector<Platform::NativeEvent> events = Drain();
        ASSERT_FALSE(events.empty()) << c.name;
        EXPECT_EQ(events[0].kind, Platform::NATIVE_KEY_DOWN) << c.name;
        EXPECT_EQ(events[0].key, c.key) << c.name;
        EXPECT_EQ(events[0].window, 3u) << c.name;
        std::vector<int32_t> characters;
        // Event 0 is the key press itself; whatever follows must be a character, and its code
        // point is stored in the key field.
        for (size_t i = 1; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, Platform::NATIVE_CHARACTER) << c.name;
            EXPECT_EQ(events[i].modifiers, c.bits) << c.name;
            characters.push_back(events[i].key);
        }
        EXPECT_EQ(characters, c.characters) << c.name;
    }
}

TEST_F(NativeEvents, TypedTextArrivesAsOneCharacterPerCodePointAndBrokenBytesAreSkipped)
{
    // The text is UTF-8: C3 A9 decodes to 0xE9 and F0 9F 98 80 to 0x1F600, while FF can start no
    // sequence and is skipped without losing the c after it. The literal is split because b and c
    // are hex digits and would otherwise be read as part of the escape before them.
    PushText("a\xC3\xA9\xF0\x9F\x98\x80" "b\xFF" "c");
    std::vector<int32_t> characters;
    for (const Platform::NativeEvent& event : Drain())
        characters.push_back(event.key);
    EXPECT_EQ(characters, (std::vector<int32_t> { 'a', 0xE9, 0x1F600, 'b', 'c' }));
}

// Function keys count down from -20, so Fn has the code -19 - n: F12 gives -31 and F20 gives -39.
// The table ends there, and 0 means that a key has no code. SDL's key codes for F12 and F13 are
// not adjacent, so both sides of that gap are checked.
TEST_F(NativeEvents, KeysWithoutCharactersMapToTheFrameworkTable)
{
    struct Case {
        SDL_Keycode key;
        int32_t code;
    };
    const Case cases[] = {
        { SDLK_RETURN, -1 }, { SDLK_KP_ENTER, -1 }, { SDLK_ESCAPE, -2 }, { SDLK_TAB, -3 },
        { SDLK_BACKSPACE, -4 }, { SDLK_DELETE, -5 }, { SDLK_HOME, -6 }, { SDLK_END, -7 },
        { SDLK_PAGEUP, -8 }, { SDLK_PAGEDOWN, -9 }, { SDLK_LEFT, -10 }, { SDLK_UP, -11 },
        { SDLK_RIGHT, -12 }, { SDLK_DOWN, -13 }, { SDLK_F1, -20 }, { SDLK_F12, -31 },
        { SDLK_F13, -32 }, { SDLK_F20, -39 }, { SDLK_F21, 0 }, { SDLK_a, 0 }, { SDLK_INSERT, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::FrameworkKeyCode(c.key), c.code) << c.key;
    // FunctionKey goes from a number to an SDL key code, so the round trip for 20 must reach the
    // same -39. SDL has no key above F24, hence 0 for 25.
    EXPECT_EQ(Platform::FrameworkKeyCode(Platform::FunctionKey(20)), -39);
    EXPECT_EQ(Platform::FunctionKey(25), 0);
}

TEST_F(NativeEvents, ButtonsAreNumberedLeftOneRightTwoMiddleFour)
{
    // The numbers are separate bits and differ from SDL's own button order, in which the middle
    // button comes before the right one.
    const Uint8 buttons[] = { SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1 };
    for (Uint8 button : buttons) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = 5;
        event.button.button = button;
        event.button.x = 12;
        event.button.y = 34;
        SDL_PushEvent(&event);
    }
    std::vector<Platform::NativeEvent> events = Drain();
    // Four presses go in and three come out: the extra X1 button yields no event at all, not one
    // with button 0.
    ASSERT_EQ(events.size(), 3u) << "a button the framework has no number for is dropped";
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[1].button, 2);
    EXPECT_EQ(events[2].button, 4);
    EXPECT_EQ(events[0].kind, Platform::NATIVE_MOUSE_DOWN);
    EXPECT_EQ(events[0].x, 12);
    EXPECT_EQ(events[0].y, 34);
}

TEST_F(NativeEvents, OneWheelNotchIsADistanceOfOne)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 1;
    event.wheel.preciseY = 1.0f;
    SDL_PushEvent(&event);
    // A flipped wheel reports its values with the opposite sign, so -2 has to come out as a
    // distance of +2.
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    event.wheel.y = -2;
    event.wheel.preciseY = -2.0f;
    SDL_PushEvent(&event);
    std::vector<Platform::NativeEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Platform::NATIVE_MOUSE_WHEEL);
    EXPECT_FLOAT_EQ(events[0].wheel, 1.0f);
    EXPECT_FLOAT_EQ(events[1].wheel, 2.0f);
}

TEST_F(NativeEvents, ADroppedFileKeepsItsWholePathHoweverLong)
{
    std::string path = "/tmp";
    // Each round adds 26 characters to the first 4, so the loop stops at 420 and the full path has
    // 433, well past the size of common fixed path buffers.
    while (path.size() < 400)
        path += "/a folder with a long name";
    path += "/drawing.velm";
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_DROPFILE;
    event.drop.windowID = 2;
    // SDL leaves a dropped file name to the receiver to free, so the event needs its own
    // SDL_strdup copy and not a pointer into the local string.
    event.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&event);
    std::vector<Platform::NativeEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Platform::NATIVE_DROP_FILE);
    EXPECT_EQ(events[0].window, 2u);
    EXPECT_EQ(events[0].path, path);
}

// Each SDL window change must give exactly one native event, which is why the queue is drained
// after each push.
TEST_F(NativeEvents, WindowChangesBecomeTheirOwnKinds)
{
    struct Case {
        Uint8 sdl;
        Platform::NativeEventKind kind;
    };
    const Case cases[] = {
        { SDL_WINDOWEVENT_SIZE_CHANGED, Platform::NATIVE_SIZE },
        { SDL_WINDOWEVENT_EXPOSED, Platform::NATIVE_PAINT },
        { SDL_WINDOWEVENT_CLOSE, Platform::NATIVE_CLOSE },
        { SDL_WINDOWEVENT_FOCUS_GAINED, Platform::NATIVE_ACTIVATE },
        { SDL_WINDOWEVENT_FOCUS_LOST, Platform::NATIVE_DEACTIVATE },
        { SDL_WINDOWEVENT_LEAVE, Platform::NATIVE_MOUSE_LEFT },
    };
    for (const Case& c : cases) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = 9;
        event.window.event = c.sdl;
        event.window.data1 = 300;
        // With a height of 0 the size change must still be reported.
        event.window.data2 = 0;
        SDL_PushEvent(&event);
        std::vector<Platform::NativeEvent> events = Drain();
        ASSERT_EQ(events.size(), 1u) << int(c.sdl);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].window, 9u);
    }
}

TEST_F(NativeEvents, ARecordPostedToAWindowAndAnInjectedEventArriveAsThatWindowsEvents)
{
    int record = 0;
    // The second argument addresses the record to window 4, which turns it into a native event of
    // that window.
    ASSERT_TRUE(Platform::PostRecord(&record, 4));
    Platform::NativeEvent pen;
    pen.kind = Platform::NATIVE_PEN;
    pen.window = 4;
    pen.pressure = 512.0f;
    ASSERT_TRUE(Platform::InjectNativeEvent(pen));
    Platform::NativeEvent record2;
    record2.kind = Platform::NATIVE_RECORD;
    // A refused injection must also queue nothing; the count of two below confirms it.
    EXPECT_FALSE(Platform::InjectNativeEvent(record2)) << "records are posted, not injected";

    std::vector<Platform::NativeEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Platform::NATIVE_RECORD);
    EXPECT_EQ(events[0].window, 4u);
    // The same pointer comes back, so the record is handed over by address and not copied.
    EXPECT_EQ(events[0].record, &record);
    EXPECT_EQ(events[1].kind, Platform::NATIVE_PEN);
    EXPECT_FLOAT_EQ(events[1].pressure, 512.0f);
}

// Every injected event owns memory that someone has to free, whether it is read, skipped or left
// behind. The paints go in ahead of the record so that taking the record has to pass over them.
TEST_F(NativeEvents, InjectedEventsStillQueuedAtCloseAreFreed)
{
    Platform::NativeEvent paint;
    paint.kind = Platform::NATIVE_PAINT;
    paint.path = "kept on the heap until the queue closes";
    ASSERT_TRUE(Platform::InjectNativeEvent(paint));
    ASSERT_TRUE(Platform::InjectNativeEvent(paint));
    int record = 0;
    ASSERT_TRUE(Platform::PostRecord(&record, 1));
    // Draining records drops the injected events on the way; the sanitizer reports a leak.
    EXPECT_EQ(Platform::TakeQueuedRecord(), &record);
    // This one is never read by the test; the drain and close in TearDown have to free it.
    ASSERT_TRUE(Platform::InjectNativeEvent(paint));
}

TEST_F(NativeEvents, WaitingWithATimeoutEndsWhenNothingArrives)
{
    // Nothing is queued, so the call can only end by running out of time, and it must then answer
    // false.
    EXPECT_FALSE(Platform::WaitForEventTimeout(1));
    Platform::NativeEvent wake;
    wake.kind = Platform::NATIVE_WAKE;
    ASSERT_TRUE(Platform::InjectNativeEvent(wake));
    // The wake event is already queued, so the large limit is only an upper bound and not a real
    // delay.
    EXPECT_TRUE(Platform::WaitForEventTimeout(1000));
}

TEST_F(NativeEvents, AnInputMethodsCompositionArrivesWholeWithItsCursor)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = 6;
    SDL_strlcpy(event.edit.text, "\xE4\xB8\xAD", sizeof event.edit.text);
    // The cursor counts characters, not bytes: the text is one character of three bytes, and 1
    // places the cursor after it.
    event.edit.start = 1;
    SDL_PushEvent(&event);
    // A long composition comes on the heap; it is freed once read.
    std::string longText(100, 'k');
    SDL_zero(event);
    event.type = SDL_TEXTEDITING_EXT;
    event.editExt.windowID = 6;
    // A hundred characters do not fit the array inside a plain editing event, so the extended
    // event carries a pointer. The receiver frees it, which calls for an SDL_strdup copy.
    event.editExt.text = SDL_strdup(longText.c_str());
    event.editExt.start = 100;
    SDL_PushEvent(&event);
    std::vector<Platform::NativeEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Platform::NATIVE_COMPOSITION);
    EXPECT_EQ(events[0].window, 6u);
    EXPECT_EQ(events[0].text, "\xE4\xB8\xAD");
    EXPECT_EQ(events[0].x, 1);
    EXPECT_EQ(events[1].text, longText);
    EXPECT_EQ(events[1].x, 100);

    // One still queued when the queue closes is freed too (the sanitizer reports a leak).
    event.editExt.text = SDL_strdup("left");
    // The struct is reused, but with a new copy of the text: the earlier string was freed when
    // Drain read it.
    SDL_PushEvent(&event);
}

TEST_F(NativeEvents, TheTextInputRectangleIsKeptAndTheBeepGoesToItsHookWhenOneIsSet)
{
    Platform::SetTextInputRect(12, 30, 2, 14);
    int32_t x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(Platform::TextInputRect(&x, &y, &width, &height));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 14);

    // A static can be used without a capture, so the lambda below can still convert to a plain
    // function pointer.
    static int beeps = 0;
    Platform::SetBeepHook([] { ++beeps; });
    Platform::MessageBeep();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Platform::LastBeepSound(), Platform::BEEP_DEFAULT);
    Platform::MessageBeep(Platform::BEEP_EXCLAMATION);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Platform::LastBeepSound(), 48) << "the sound asked for is kept for the hooked beep too";
    // The hook is process-wide and would otherwise stay set for later tests.
    Platform::SetBeepHook(nullptr);
    // Without a window that has the keyboard the bell stays silent, and the sound is still kept.
    Platform::MessageBeep();
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Platform::LastBeepSound(), Platform::BEEP_DEFAULT);
}


// TakeWindowEvent reaches past entries it does not want and leaves them in place. The two events
// are injected last, behind two records and a quit message, and must still come out first and in
// their own order.
TEST_F(NativeEvents, WindowEventsCanBeTakenPastQueuedRecordsAndQuit)
{
    int first = 0;
    int second = 0;
    ASSERT_TRUE(Platform::PostRecord(&first));
    // A record addressed to a window still counts as a record here, so TakeWindowEvent passes over
    // it although GetEvent later delivers it as a native event.
    ASSERT_TRUE(Platform::PostRecord(&second, 3));
    ASSERT_TRUE(Platform::PostQuit(0));
    Platform::NativeEvent paint;
    paint.kind = Platform::NATIVE_PAINT;
    paint.window = 3;
    Platform::NativeEvent key;
    key.kind = Platform::NATIVE_KEY_DOWN;
    key.key = 'a';
    ASSERT_TRUE(Platform::InjectNativeEvent(paint));
    ASSERT_TRUE(Platform::InjectNativeEvent(key));

    Platform::Event event;
    ASSERT_TRUE(Platform::TakeWindowEvent(&event));
    EXPECT_EQ(event.kind, Platform::EVENT_WINDOW);
    EXPECT_EQ(event.native.kind, Platform::NATIVE_PAINT);
    ASSERT_TRUE(Platform::TakeWindowEvent(&event));
    EXPECT_EQ(event.native.kind, Platform::NATIVE_KEY_DOWN);
    EXPECT_FALSE(Platform::TakeWindowEvent(&event)) << "only records and quit are left";

    // They wait in their order.
    ASSERT_EQ(Platform::GetEvent(&event), 1);
    EXPECT_EQ(event.kind, Platform::EVENT_RECORD);
    EXPECT_EQ(event.record, &first);
    ASSERT_EQ(Platform::GetEvent(&event), 1);
    EXPECT_EQ(event.native.kind, Platform::NATIVE_RECORD);
    EXPECT_EQ(event.native.record, &second);
    EXPECT_EQ(Platform::GetEvent(&event), 0) << "the quit message";
}

// The window procedure's input: double clicks, event records, presses, moves, releases, the
// wheel, dropped files and keys, each routed through the layer stack.
#include "tests/framework/gui/windowtestsupport.h"

#include "framework/core/application/qv_framework.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/shellstate.h"
#include "platform/windows/platform_cursor.h"
#include "platform/windows/platform_keyboard.h"

using namespace windowtest;

namespace {

// Shared fixture for the input tests: probe layers write the calls they receive into fLog, and a
// test sends events to a window and then reads the log back. The lookup here goes by the kind of
// call alone and not by layer, so the latest press counts whichever layer took it.
class WindowInput : public WindowTest {
protected:
    // The "doubleclick" value of the last press and the last release that reached a layer.
    std::string LastValue(const char* what) const
    {
        // The walk runs from the newest entry back, because a log with several presses must answer
        // with the last one.
        for (auto call = fLog.rbegin(); call != fLog.rend(); ++call) {
            if (call->what == what)
                return call->doubleClick;
        }
        return "";
    }
};

} // namespace

// Presses once, waits, presses again and compares the doubleclick value of the second press. The
// release follows each press with no time passing, so the pause is the whole gap between the two
// presses.
TEST_F(WindowInput, DoubleClicksFollowTimeDistanceAndTheLayerPressed)
{
    struct Case {
        const char* name;
        float pause;          // seconds between the presses
        int32_t dx;           // distance of the second press
        // Puts a popup over the base layer, clicks it and removes it again before the second
        // press.
        bool otherLayerBetween;
        const char* second;
    };
    // The rows close in on the limits: 0.4 s with 2 px still counts, while 3 px at the same pause,
    // or 0.5 s at no distance, does not. The last row is well inside both limits with 0.2 s and 0
    // px, so only the press on another layer can turn it to FALSE.
    const Case cases[] = {
        { "0.4 s and 2 px apart", 0.4f, 2, false, "TRUE" },
        { "3 px apart", 0.4f, 3, false, "FALSE" },
        { "0.5 s apart", 0.5f, 0, false, "FALSE" },
        { "another top layer pressed between", 0.2f, 0, true, "FALSE" },
    };
    for (const Case& c : cases) {
        // Each case needs its own window. No time passes between the last press of one case and
        // the first press of the next, so press data shared between windows could make that first
        // press a double click.
        QV_Wnd* window = MakeWindow();
        ProbeLayer* base = new ProbeLayer(&fLog, "base", QV_Rect(0, 0, 199, 149));
        window->AddLayer(base);
        fLog.clear();
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 50, 50));
        EXPECT_EQ(LastValue("down"), "FALSE") << c.name << ": the first press of a window";
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 50, 50));
        if (c.otherLayerBetween) {
            ProbeLayer* popup = new ProbeLayer(&fLog, "popup", QV_Rect(0, 0, 99, 99));
            // The popup's frame covers 50,50, so it takes the next press instead of the base
            // layer, though the point is the same.
            window->AddLayer(popup);
            window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 50, 50));
            window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 50, 50));
            window->RemoveLayer(popup);
            // RemoveLayer hands the popup back to the caller, so it is deleted here. With it gone
            // the base layer is on top again and receives the second press.
            delete popup;
        }
        Advance(c.pause);
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 50 + c.dx, 50));
        EXPECT_EQ(LastValue("down"), c.second) << c.name;
        window->DestroyWindow();
    }
}

// A release counts as a double click when its press did and it follows soon and close by. The
// distance is measured from that press, not from the first click.
TEST_F(WindowInput, AReleaseSoonAfterADoubleClickPressIsADoubleClickToo)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "base", QV_Rect(0, 0, 199, 149)));
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 50, 50));
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 50, 50));
    EXPECT_EQ(LastValue("up"), "FALSE") << "the press was no double click";
    Advance(0.1f);
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 51, 50));
    // The release checked next takes its value from this press, so the test stops here if the
    // press is not a double click.
    ASSERT_EQ(LastValue("down"), "TRUE");
    Advance(0.3f);
    // One pixel right and one down from the press at 51,50, after 0.3 s, is still near enough.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 52, 51));
    EXPECT_EQ(LastValue("up"), "TRUE");
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 52, 51));
    Advance(0.3f);
    // The pause is 0.3 s as before, but the pointer has gone from 52 to 55 since the press.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 55, 51));
    EXPECT_EQ(LastValue("up"), "FALSE") << "3 px from the press";
}

// Each call carries two positions: x and y relative to the layer's frame, and where in client
// coordinates. A press at 30,40 on a layer starting at 20,10 therefore gives 10,30 beside an
// unchanged 30,40.
TEST_F(WindowInput, RecordsKeepClientCoordinatesWhileLayersGetTheirOwn)
{
    QV_Wnd* window = MakeWindow();
    // Set after the window: without a pen device the first window clears the flag.
    SetTabletPresent(true);
    window->AddLayer(new ProbeLayer(&fLog, "panel", QV_Rect(20, 10, 119, 109)));
    // The pen event comes first because it sets the pressure that later presses and moves report;
    // 512 comes out as 0.5 below.
    Platform::NativeEvent pen;
    pen.kind = Platform::NATIVE_PEN;
    pen.pressure = 512.0f;
    window->WindowProcedure(pen);
    // Empties the log so that the positions used below start at the first button press.
    fLog.clear();

    const int32_t buttons[] = { Platform::NATIVE_BUTTON_LEFT, Platform::NATIVE_BUTTON_RIGHT,
                                Platform::NATIVE_BUTTON_MIDDLE };
    for (int32_t button : buttons) {
        // The press and its release differ in position and modifiers, so a value carried over from
        // the press would show up in the release.
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 30, 40, button, MODIFIER_SHIFT | MODIFIER_ALT));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 31, 41, button, MODIFIER_CONTROL));
    }
    Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 25, 15, 0, MODIFIER_CONTROL);
    wheel.wheel = 1.0f;
    window->WindowProcedure(wheel);
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 26, 16, 0, 0));

    std::vector<Call> input = Input();
    // Three buttons with a press and a release each, plus the wheel and the move, make 8. The test
    // must stop on any other count, since the entries are read by index.
    ASSERT_EQ(input.size(), 8u);
    // The layer sees the left, right and middle buttons as separate bits.
    const int32_t expectedButtons[] = { 1, 2, 4 };
    for (int i = 0; i < 3; ++i) {
        // The press of button i sits at 2i and its release right after it, so the middle button
        // has entries 4 and 5, and the wheel and the move follow at 6 and 7.
        const Call& down = input[2 * i];
        const Call& up = input[2 * i + 1];
        EXPECT_EQ(down.what, "down");
        EXPECT_EQ(down.button, expectedButtons[i]);
        EXPECT_EQ(down.x, 10);
        EXPECT_EQ(down.y, 30);
        EXPECT_EQ(down.where, QV_Point(30, 40));
        // Shift is 1 and Alt is 4, which add up to 5; Control alone is 2.
        EXPECT_EQ(down.modifiers, 5);
        EXPECT_FLOAT_EQ(down.pressure, 0.5f);
        EXPECT_EQ(up.what, "up");
        EXPECT_EQ(up.button, expectedButtons[i]);
        EXPECT_EQ(up.where, QV_Point(31, 41));
        EXPECT_EQ(up.modifiers, 2);
        EXPECT_FLOAT_EQ(up.pressure, 0.0f) << "every release carries pressure 0";
    }
    EXPECT_EQ(input[6].what, "wheel");
    EXPECT_FLOAT_EQ(input[6].wheel, 1.0f);
    EXPECT_EQ(input[6].x, 5);
    EXPECT_EQ(input[6].where, QV_Point(25, 15));
    EXPECT_EQ(input[6].modifiers, 2);
    EXPECT_EQ(input[7].what, "moved");
    EXPECT_FLOAT_EQ(input[7].pressure, 0.5f);
    // The pressure and the tablet flag outlive the window, so they are put back for the tests that
    // run later.
    PenPressure = 0.0f;
    SetTabletPresent(false);
}

// The first press lands in the top layer, which captures the mouse. The second misses it: the top
// layer is told of a press outside, then the layer below that holds the point gets an ordinary
// press and the capture.
TEST_F(WindowInput, APressInsideTheTopLayerCapturesItAndOneOutsideSearchesDownwards)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "base", QV_Rect(0, 0, 199, 149)));
    window->AddLayer(new ProbeLayer(&fLog, "menu", QV_Rect(10, 10, 59, 59)));
    fLog.clear();

    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 30));
    EXPECT_EQ(window->CapturedLayer(), window->TopLayer());
    // Ends the capture, so the next press starts without a captured layer.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20, 30));
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 100, 120));
    // LayerAt counts from the top, so index 1 is the base layer although it was added first.
    EXPECT_EQ(window->CapturedLayer(), window->LayerAt(1));

    std::vector<Call> input = Input();
    ASSERT_EQ(input.size(), 4u);
    EXPECT_EQ(input[0].layer + " " + input[0].what, "menu down");
    EXPECT_EQ(QV_Point(input[0].x, input[0].y), QV_Point(10, 20));
    // Entry 1 is the release and is not looked at here. The outside press still comes in the
    // menu's own coordinates: 100,120 less 10,10 is 90,110.
    EXPECT_EQ(input[2].layer + " " + input[2].what, "menu outside");
    EXPECT_EQ(QV_Point(input[2].x, input[2].y), QV_Point(90, 110));
    EXPECT_EQ(input[3].layer + " " + input[3].what, "base down");
    EXPECT_EQ(QV_Point(input[3].x, input[3].y), QV_Point(100, 120));
}

// A press in an owned window first sends its owner a press and a release at -100,-100, a point
// outside its layers. This lets an open menu close before the owned window handles the real press.
TEST_F(WindowInput, APressIntoAnOwnedWindowFirstClicksFarOutsideInTheOwner)
{
    QV_Wnd* owner = MakeWindow();
    owner->AddLayer(new ProbeLayer(&fLog, "main", QV_Rect(0, 0, 199, 149)));
    ProbeLayer* menu = new ProbeLayer(&fLog, "menu", QV_Rect(10, 10, 59, 59));
    menu->fPopup = true;
    // A menu closes itself on a press outside it.
    menu->fOnDown = [owner](ProbeLayer& self) { owner->RemoveLayer(&self); };
    owner->AddLayer(menu);
    QV_Wnd* palette = MakeWindow(5, owner);
    palette->AddLayer(new ProbeLayer(&fLog, "palette", QV_Rect(0, 0, 199, 149)));
    fLog.clear();

    palette->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 5, 6));
    std::vector<Call> input = Input();
    ASSERT_EQ(input.size(), 3u);
    EXPECT_EQ(input[0].layer + " " + input[0].what, "menu outside");
    // The menu's frame starts at 10,10, so -100,-100 becomes -110,-110 for it.
    EXPECT_EQ(QV_Point(input[0].x, input[0].y), QV_Point(-110, -110));
    EXPECT_EQ(owner->CountLayers(), 1) << "the menu is gone before the palette handles the press";
    // The menu removed itself during the press, so the release finds the main layer on top. That
    // layer starts at 0,0 and sees -100,-100 unchanged.
    EXPECT_EQ(input[1].layer + " " + input[1].what, "main up");
    EXPECT_EQ(QV_Point(input[1].x, input[1].y), QV_Point(-100, -100));
    EXPECT_EQ(input[1].button, 1);
    EXPECT_EQ(input[1].modifiers, 0);
    EXPECT_EQ(input[2].layer + " " + input[2].what, "palette down");
    // The menu took itself out of the owner, so the test has to delete it.
    delete menu;
}

// A move travels down from the top, also through layers that do not hold the point, and ends at
// the first one that does. A captured layer gets the move first and is not given it again on the
// way down.
TEST_F(WindowInput, MovesGoToTheCapturedLayerThenDownToTheFirstLayerHoldingThePoint)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149)));
    window->AddLayer(new ProbeLayer(&fLog, "middle", QV_Rect(0, 0, 99, 99)));
    window->AddLayer(new ProbeLayer(&fLog, "top", QV_Rect(150, 100, 179, 129)));
    fLog.clear();

    // Nothing captured: top and middle (which holds the point) get it, bottom does not.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 50, 50));
    // Captured by the top layer: its moves arrive outside its frame too, once.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 160, 110));
    // The point is outside both top and middle, so the walk reaches the bottom layer. Top,
    // starting at 150,100, sees it as -30,20.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 120, 120));
    std::vector<std::string> seen;
    for (const Call& call : Input())
        seen.push_back(call.layer + " " + call.what + " " + std::to_string(call.x) + "," + std::to_string(call.y));
    EXPECT_EQ(seen, (std::vector<std::string> { "top moved -100,-50", "middle moved 50,50", "top down 10,10",
                                                "top moved -30,20", "middle moved 120,120", "bottom moved 120,120" }));
}

// The press at 10,10 misses the top layer and is captured by the bottom one, so the release at
// 110,105 goes to the bottom layer although the pointer is over the top.
TEST_F(WindowInput, TheReleaseGoesToTheCapturedLayerElseTheTopAndADragMarkDropsOnTheTop)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149)));
    window->AddLayer(new ProbeLayer(&fLog, "top", QV_Rect(100, 100, 149, 139)));
    fLog.clear();

    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 10, 10));
    // The mark must be set while the button is down, because the next release is what delivers it.
    window->SetDrag(77);
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 110, 105));
    EXPECT_EQ(window->CapturedLayer(), nullptr);
    // Nothing captured now: a release goes to the top layer.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 5, 5));
    std::vector<std::string> seen;
    // A drop entry holds the drag mark in its button field, so the number is added to the text for
    // drops alone.
    for (const Call& call : Input())
        seen.push_back(call.layer + " " + call.what + " " + std::to_string(call.x) + "," + std::to_string(call.y) +
                       (call.what == "dropped" ? " " + std::to_string(call.button) : ""));
    // The captured layer gets its release before the drop reaches the top layer, in that layer's
    // coordinates: 110,105 less 100,100 is 10,5. The two releases together give a single drop.
    EXPECT_EQ(seen, (std::vector<std::string> { "top outside -90,-90", "bottom down 10,10", "bottom up 110,105",
                                                "top dropped 10,5 77", "top up -95,-95" }));
}

// The point 20,30 lies in middle and bottom but not in top. The wheel passes through top and ends
// at middle, while the dropped file skips top and goes straight to middle.
TEST_F(WindowInput, TheWheelGoesDownToTheFirstLayerHoldingThePointAndFilesToThatLayerOnly)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149)));
    window->AddLayer(new ProbeLayer(&fLog, "middle", QV_Rect(0, 0, 99, 99)));
    window->AddLayer(new ProbeLayer(&fLog, "top", QV_Rect(150, 100, 179, 129)));
    fLog.clear();
    Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 20, 30);
    wheel.wheel = -2.0f;
    window->WindowProcedure(wheel);
    Platform::NativeEvent drop = Mouse(Platform::NATIVE_DROP_FILE, 20, 30, 0, MODIFIER_SHIFT);
    // 400 characters is more than the Windows MAX_PATH of 260, so a buffer of that size on the way
    // would fail the length check below.
    drop.path = std::string(400, 'p');
    window->WindowProcedure(drop);
    std::vector<std::string> seen;
    for (const Call& call : Input())
        seen.push_back(call.layer + " " + call.what);
    EXPECT_EQ(seen, (std::vector<std::string> { "top wheel", "middle wheel", "middle file" }));
    EXPECT_EQ(Input().back().text.size(), 400u) << "the whole path arrives";
    EXPECT_EQ(Input().back().modifiers, 1);
}

// For key calls the log keeps the key code in x. Ordinary characters keep their character code, as
// with q at 113 even under Shift, while the function key and Return arrive as negative codes.
TEST_F(WindowInput, KeysArriveWithTheFrameworkCodes)
{
    QV_Wnd* window = MakeWindow();
    window->AddLayer(new ProbeLayer(&fLog, "base", QV_Rect(0, 0, 199, 149)));
    fLog.clear();
    // Ctrl+A as the platform gives it, and as a control character.
    window->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, 'a', MODIFIER_CONTROL));
    window->WindowProcedure(Key(Platform::NATIVE_CHARACTER, 'a', MODIFIER_CONTROL));
    window->WindowProcedure(Key(Platform::NATIVE_CHARACTER, 1, MODIFIER_CONTROL));
    // Control character 27 is turned back into the key held with Ctrl: 27 plus 64 is 91, the left
    // bracket.
    window->WindowProcedure(Key(Platform::NATIVE_CHARACTER, 27, MODIFIER_CONTROL));
    window->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, Platform::FunctionKey(20)));
    window->WindowProcedure(Key(Platform::NATIVE_KEY_UP, Platform::FunctionKey(20)));
    window->WindowProcedure(Key(Platform::NATIVE_KEY_UP, 'q', MODIFIER_SHIFT));
    window->WindowProcedure(Key(Platform::NATIVE_KEY_DOWN, Platform::PLATFORM_KEY_RETURN));
    std::vector<std::string> seen;
    for (const Call& call : Input())
        seen.push_back(call.what + " " + std::to_string(call.x) + " " + std::to_string(call.modifiers));
    // Three events stand for Ctrl+A but two entries of 97 come out, so one of them reaches no
    // layer. This is why eight events leave seven entries.
    EXPECT_EQ(seen, (std::vector<std::string> { "keydown 97 2", "keydown 97 2", "keydown 91 2", "keydown -39 0",
                                                "keyup -39 0", "keyup 113 1", "keydown -1 0" }));
}

// The palette's own top layer handles a key first; whether the owner sees it afterwards depends on
// the focus view, the key, and whether a popup closed on it.
TEST_F(WindowInput, APaletteWithAFocusViewPassesOnlyShortcutsToItsOwner)
{
    struct Case {
        const char* name;
        bool focusView;
        int32_t key;
        int32_t modifiers;
        // Adds a popup that removes itself on the key, which uses the key up.
        bool closesPopup;
        bool ownerGetsIt;
    };
    // Ctrl+C and the plain k appear both with and without a focus view, so the pairs show that the
    // focus view is what holds them back. Ctrl+S would go on with a focus view, and other keys go
    // on without one, but not when it has just closed a popup.
    const Case cases[] = {
        { "Ctrl+C stays with the palette", true, 'c', MODIFIER_CONTROL, false, false },
        { "Ctrl+S goes on to the owner", true, 's', MODIFIER_CONTROL, false, true },
        { "Alt+F4 goes on to the owner", true, KEY_F4, MODIFIER_ALT, false, true },
        { "a plain key stays with the focus view", true, 'k', 0, false, false },
        { "without a focus view every key goes on", false, 'k', 0, false, true },
        { "without a focus view Ctrl+C goes on too", false, 'c', MODIFIER_CONTROL, false, true },
        { "a key that closed a popup does not", false, 's', MODIFIER_CONTROL, true, false },
    };
    for (const Case& c : cases) {
        // The owner's layer writes to a log of its own, so its keys can be told from the
        // palette's. The layer keeps a pointer to this local, so the owner must be destroyed
        // before the pass ends.
        std::vector<Call> ownerLog;
        QV_Wnd* owner = MakeWindow();
        owner->AddLayer(new ProbeLayer(&ownerLog, "main", QV_Rect(0, 0, 199, 149)));
        QV_Wnd* palette = MakeWindow(5, owner);
        ProbeLayer* content = new ProbeLayer(&fLog, "palette", QV_Rect(0, 0, 199, 149));
        if (c.focusView)
            content->GiveAViewTheFocus();
        palette->AddLayer(content);
        ProbeLayer* popup = nullptr;
        if (c.closesPopup) {
            popup = new ProbeLayer(&fLog, "popup", QV_Rect(0, 0, 49, 49));
            popup->fPopup = true;
            popup->fOnKey = [palette](ProbeLayer& self) { palette->RemoveLayer(&self); };
            palette->AddLayer(popup);
        }
        fLog.clear();
        ownerLog.clear();
        // The key goes in directly and not through WindowProcedure, so the table holds framework
        // codes such as KEY_F4.
        palette->KeyDown(c.key, c.modifiers);
        // Once the popup has gone the release is an ordinary key for the palette.
        if (!c.closesPopup)
            palette->KeyUp(c.key, c.modifiers);
        int ownerKeys = 0;
        for (const Call& call : ownerLog)
            ownerKeys += call.what == "keydown" || call.what == "keyup";
        // A key that goes on is counted twice, once for the press and once for the release.
        EXPECT_EQ(ownerKeys, c.ownerGetsIt ? 2 : 0) << c.name;
        EXPECT_FALSE(Input().empty()) << c.name << ": the palette's top layer always gets the key first";
        palette->DestroyWindow();
        owner->DestroyWindow();
        // The popup has left the palette by now, so destroying the window did not delete it. In
        // the other cases the pointer is null and the delete does nothing.
        delete popup;
    }
}

// Neither layer is given a focus view, a state in which a kind 5 palette passes its keys on. The
// difference between the two windows therefore comes from their kind: 2 keeps the key, 6 hands it
// to the owner.
TEST_F(WindowInput, AMainWindowPassesNoKeysOnAndAKindSixPaletteIsAKindFive)
{
    std::vector<Call> ownerLog;
    QV_Wnd* owner = MakeWindow();
    owner->AddLayer(new ProbeLayer(&ownerLog, "main", QV_Rect(0, 0, 199, 149)));
    QV_Wnd* dialog = MakeWindow(2, owner);
    dialog->AddLayer(new ProbeLayer(&fLog, "dialog", QV_Rect(0, 0, 199, 149)));
    ownerLog.clear();
    dialog->KeyDown('s', MODIFIER_CONTROL);
    EXPECT_TRUE(ownerLog.empty()) << "only palettes pass keys on";
    QV_Wnd* toolWindow = MakeWindow(6, owner);
    toolWindow->AddLayer(new ProbeLayer(&fLog, "tool", QV_Rect(0, 0, 199, 149)));
    toolWindow->KeyDown('s', MODIFIER_CONTROL);
    // Only a press was sent, so one entry is expected; the log was not cleared since the dialog's
    // key, which left nothing in it.
    EXPECT_EQ(ownerLog.size(), 1u);
}

// Runs the same steps with cursors enabled and disabled. The enabled pass shows that these steps
// do lead to show calls, which gives the unchanged count of the disabled pass its meaning.
TEST_F(WindowInput, WithDisableCursorsSetNoPathShowsACursor)
{
    std::vector<uint8_t> pixels(32 * 32 * 4, 0xFF);
    QV_PixelBuffer picture;
    picture.pixels = pixels.data();
    picture.width = picture.height = 32;
    picture.depth = 32;
    picture.bytesPerPixel = 4;
    // A row is 32 pixels of 4 bytes, 128 bytes, and 32 such rows fill the 4096 byte buffer
    // exactly.
    picture.rowBytes = 32 * 4;
    QV_Cursor cursor(picture, 1, 1);

    for (bool disabled : { false, true }) {
        DisableCursors = disabled;
        QV_Wnd* window = MakeWindow();
        window->AddLayer(new ProbeLayer(&fLog, "base", QV_Rect(0, 0, 199, 149)));
        // The counter is a running total, so each pass compares with its value after the window
        // and layer were set up.
        const int32_t before = Platform::ShowCursorCalls();
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 10, 10));
        window->SetCursor(&cursor);
        window->UpdateCursor();
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 10, 10));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 10, 10));
        Platform::NativeEvent left;
        left.kind = Platform::NATIVE_MOUSE_LEFT;
        window->WindowProcedure(left);
        // Moves back in after the leave event, so that coming back to the window is covered as
        // well.
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 12, 10));
        if (disabled)
            EXPECT_EQ(Platform::ShowCursorCalls(), before);
        else
            EXPECT_GE(Platform::ShowCursorCalls(), before + 3);
        window->DestroyWindow();
    }
    // The loop ends with the global flag set, and later tests would run with cursors disabled if
    // it stayed so.
    DisableCursors = false;
}

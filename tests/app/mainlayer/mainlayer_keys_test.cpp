// The main layer's keys: the space-bar tap and hold, tool shortcut letters, the playback, view,
// timeline and style keys, key events for the active tool, the script reload and the actions
// a key inserts while playing.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/canvas/canvasview.h"
#include "app/dialogs/textdlog.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/k_brush.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/modalanswer.h"
#include "tests/app/mainlayer/toolscriptrun.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;
using test::ToolScriptRun;
using test::VectorLayerWithPoints;

// These are bit flags, so a case can ask for two keys at once, as kCtrl | kAlt does.
constexpr int32_t kShift = MODIFIER_SHIFT;
constexpr int32_t kCtrl = MODIFIER_CONTROL;
constexpr int32_t kAlt = MODIFIER_ALT;
// The function key codes are taken to run on without a gap, so F13 lies 12 past F1 and F14 13 past
// it.
constexpr int32_t kF13 = KEY_F1 + 12;
constexpr int32_t kF14 = KEY_F1 + 13;

// Gives 0 for an empty list. The tests compare the result with 1 or 0, so a command sent twice
// fails just as a missing one does.
int32_t Count(const std::vector<int32_t>& list, int32_t code)
{
    return static_cast<int32_t>(std::count(list.begin(), list.end(), code));
}

// The active view must be a CanvasView. For another kind of view the cast gives null, and the
// result is dereferenced without a check.
CanvasView& Canvas(MainLayer& layer)
{
    return *dynamic_cast<CanvasView*>(layer.fActiveView);
}

// What the tool's key hook changes: "f" moves the document to frame 7, "l" makes the other
// layer current.
KavoDoc* gHookDocument = nullptr;
// Both pointers are globals because a Lua C function gets nothing but the interpreter. While they
// are null the hook changes nothing. The test that sets them must clear them before its document
// goes away.
KavoLayer* gHookLayer = nullptr;

// Takes the key code as its first Lua argument and returns 0, which tells Lua there are no
// results. The codes compared are those of the small letters: 102 for "f" and 108 for "l".
int ToolKeyHook(lua_State* interpreter)
{
    const int code = static_cast<int>(lua_tointeger(interpreter, 1));
    if (code == 'f' && gHookDocument)
        gHookDocument->SetCurFrame(7);
    if (code == 'l' && gHookDocument && gHookLayer)
        gHookDocument->SetSelLayer(gHookLayer);
    return 0;
}

// A tap on release sends 1104 and the tool hears nothing; otherwise the tool gets a single space
// event and 1104 stays out. The two Pen rows at 0.9 and 1.0 seconds enclose the limit: 1.0 already
// counts as a hold. At frame 0 even a short press goes to the point and shape tools in the table,
// while Pen still plays there.
TEST_F(ToolScriptRun, ASpaceTapPlaysAndAHoldGivesTheToolOneSpaceEventOnRelease)
{
    const struct {
        const char* tool;
        int32_t frame;
        float seconds;
        bool plays;
    } cases[] = {
        { "QV_TranslatePoints", 5, 0.3f, true },  { "QV_TranslatePoints", 0, 0.3f, false },
        { "QV_AddPoint", 0, 0.3f, false },        { "QV_CreateShape", 0, 0.3f, false },
        { "QV_BindPoints", 0, 0.3f, false },      { "Pen", 0, 0.3f, true },
        { "QV_TranslatePoints", 5, 1.5f, false }, { "Pen", 5, 1.0f, false },
        { "Pen", 5, 0.9f, true },
    };
    RunApp([&](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.tool) + " at " + std::to_string(c.frame) + " for " + std::to_string(c.seconds));
            layer.ActivateTool(Tool(app, c.tool));
            doc->SetCurFrame(c.frame);
            // The result is dropped on purpose: whatever activating the tool and setting the frame
            // logged must not show up in the comparison after the key.
            TakeLog(app);
            layer.fReceived.clear();
            layer.KeyDown(' ', 0);
            EXPECT_TRUE(layer.fSpaceDown);
            // The time is split so that a repeat falls in the middle. With 1.5 seconds the parts
            // are 0.75 each: if the repeat restarted the watch, the release would see 0.75, take
            // it for a tap and play.
            Advance(c.seconds / 2.0f);
            // The key repeats while it is held; the watch keeps its start.
            layer.KeyDown(' ', 0);
            Advance(c.seconds / 2.0f);
            layer.KeyUp(' ', 0);
            EXPECT_EQ(Count(layer.fReceived, 1104), c.plays ? 1 : 0);
            // The hold leaves one line although KeyDown was called twice, so neither the press nor
            // its repeat reaches the tool by itself. The line holds the tool's name, the key code
            // 32 and three modifier digits.
            EXPECT_EQ(TakeLog(app), c.plays ? std::vector<std::string> {}
                                            : std::vector<std::string> { std::string(c.tool) + " 32 000" });
            // The release has to clear both the flag and the watch, or the next row would be taken
            // for a repeat of this press.
            EXPECT_FALSE(layer.fSpaceDown);
            EXPECT_FALSE(layer.fSpaceWatch.fRunning);
            // The next press would only stop it.
            layer.SendWhat(1103);
        }
    });
}

// Two ways a short press can fail to start playback: it was used up by stopping, or a mouse press
// came in between. Pen at frame 5 is chosen so that the same press would otherwise play.
TEST_F(ToolScriptRun, ASpacePressWhilePlayingOnlyStopsAndAMousePressEndsTheTap)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.ActivateTool(Tool(app, "Pen"));
        window.document->SetCurFrame(5);
        TakeLog(app);
        // The flag is set by hand and no playback is started, so KeyDown sees only the state it
        // tests for.
        layer.fPlaying = true;
        layer.fReceived.clear();
        layer.KeyDown(' ', 0);
        // Calling front() on an empty vector is undefined, so the test has to stop here if nothing
        // was received.
        ASSERT_FALSE(layer.fReceived.empty());
        EXPECT_EQ(layer.fReceived.front(), 1103);
        EXPECT_EQ(Count(layer.fReceived, 1104), 0);
        EXPECT_FALSE(layer.fPlaying);
        EXPECT_TRUE(layer.fSpaceDown);
        // The stopping press does not start the watch. That is how the release can tell it from a
        // tap.
        EXPECT_FALSE(layer.fSpaceWatch.fRunning);
        // Keeps the release below in the stopped state even if the expectation above has failed.
        layer.fPlaying = false;
        // 0.2 seconds is well inside the tap limit, so the missing 1104 comes from the stopping
        // press and not from the length of the hold.
        Advance(0.2f);
        layer.KeyUp(' ', 0);
        EXPECT_EQ(Count(layer.fReceived, 1104), 0) << "the release does nothing";
        EXPECT_TRUE(TakeLog(app).empty());
        EXPECT_FALSE(layer.fSpaceDown);

        // A press on the layer (here the status bar) between press and release.
        layer.KeyDown(' ', 0);
        const QV_Rect bar = layer.fStatusBar->Frame();
        QV_Message event;
        layer.MouseDown(bar.left + 2, bar.top + 2, MOUSE_BUTTON_LEFT, 0, &event);
        layer.MouseUp(bar.left + 2, bar.top + 2, MOUSE_BUTTON_LEFT, 0, &event);
        Advance(0.2f);
        layer.KeyUp(' ', 0);
        // The list was last cleared before the first press, so this zero covers both releases. The
        // empty log adds that the interrupted tap is not handed to the tool as a space event
        // either.
        EXPECT_EQ(Count(layer.fReceived, 1104), 0);
        EXPECT_TRUE(TakeLog(app).empty());
    });
}

// Each row is checked against the whole set of commands, so a key that sends its neighbour's
// command fails too. Shift+Left, for example, must give 1101 once and neither 1100 nor 1102.
TEST_F(ToolScriptRun, PlaybackViewAndSelectionKeysSendTheirCommands)
{
    // A command of 0 means that none of the listed commands may be sent. The last three rows show
    // that modifiers must match exactly: Left with Ctrl and Alt sends 1100, but with Ctrl alone it
    // sends none of them.
    const struct {
        int32_t key;
        int32_t modifiers;
        int32_t command;
    } cases[] = {
        { KEY_F5, 0, 3136 },         { KEY_TAB, 0, 3146 },          { KEY_RETURN, 0, 3144 },
        { KEY_LEFT, 0, 1102 },       { KEY_LEFT, kShift, 1101 },    { KEY_LEFT, kCtrl | kAlt, 1100 },
        { KEY_RIGHT, 0, 1105 },      { KEY_RIGHT, kShift, 1106 },   { KEY_RIGHT, kCtrl | kAlt, 1107 },
        { KEY_F5, kShift, 0 },       { KEY_LEFT, kCtrl, 0 },        { KEY_RIGHT, kAlt, 0 },
    };
    RunApp([&](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.ActivateTool(Tool(app, "Pen"));
        const std::vector<int32_t> commands = { 3136, 3146, 3144, 1100, 1101, 1102, 1105, 1106, 1107 };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.modifiers));
            layer.fReceived.clear();
            TakeLog(app);
            layer.KeyDown(c.key, c.modifiers);
            for (int32_t command : commands)
                EXPECT_EQ(Count(layer.fReceived, command), command == c.command ? 1 : 0) << command;
            // Rows without a command are left out, because there the key is free to go on to the
            // tool and be logged.
            if (c.command) {
                EXPECT_TRUE(TakeLog(app).empty()) << "the key ends there";
            }
        }
        // Without a document the stepping keys send nothing.
        KavoDoc* document = layer.fDocument;
        // Only the layer's pointer is taken away; the document itself lives on in the window. The
        // pointer is put back below so that the rest of the run finds the layer as it was.
        layer.fDocument = nullptr;
        layer.fReceived.clear();
        layer.KeyDown(KEY_LEFT, 0);
        EXPECT_EQ(Count(layer.fReceived, 1102), 0);
        layer.fDocument = document;
    });
}

// The keys are followed to three receivers: the timeline's command list, the style palette's width
// field and the canvas view's rotation and zoom. The values build on each other within each part,
// so the order of the key calls matters.
TEST_F(ToolScriptRun, TimelineStyleAndViewKeysReachTheirPalettesAndTheView)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.ActivateTool(Tool(app, "Pen"));
        TimelineWnd* timeline = window.timelinePanel;
        StyleWnd* style = window.stylePanel;
        ASSERT_NE(timeline, nullptr);
        ASSERT_NE(style, nullptr);
        const struct {
            int32_t key;
            int32_t modifiers;
            int32_t command;
        } timelineCases[] = { { 'c', kAlt, 3140 }, { 'C', kAlt, 3140 }, { 'v', kAlt, 3141 },
                              { 'V', kAlt, 3141 }, { KEY_DELETE, kAlt, 3142 }, { KEY_BACKSPACE, kAlt, 3142 } };
        for (const auto& c : timelineCases) {
            timeline->fReceived.clear();
            TakeLog(app);
            layer.KeyDown(c.key, c.modifiers);
            // The whole list is compared, not just a count, so the key may send the timeline
            // nothing besides its one command.
            EXPECT_EQ(timeline->fReceived, (std::vector<int32_t> { c.command })) << c.key;
            EXPECT_TRUE(TakeLog(app).empty()) << c.key;
        }
        // These keys arrive as plain keys in fKeys and not as commands, and they must keep the
        // order in which they were pressed.
        timeline->fKeys.clear();
        for (int32_t key : { KEY_PAGEDOWN, KEY_PAGEUP, KEY_END })
            layer.KeyDown(key, 0);
        EXPECT_EQ(timeline->fKeys, (std::vector<int32_t> { KEY_PAGEDOWN, KEY_PAGEUP, KEY_END }));

        // The palette shows the defaults for new shapes, 10 pixels wide.
        ASSERT_NE(window.document, nullptr);
        // The line width is stored as a fraction of the document's height. With a height of 480,
        // 10 pixels are 10 / 480, or about 0.0208. The field shows pixels again only after
        // UpdateControls.
        StyleWnd::DefaultShape().fMyStyle.fLineWidth = 10.0f / static_cast<float>(window.document->Height());
        style->UpdateControls();
        ASSERT_FLOAT_EQ(style->fWidthField->FloatValue(), 10.0f);
        // Ctrl+] is a command of its own, which refreshes the palettes.
        layer.KeyDown(']', kCtrl);
        EXPECT_FLOAT_EQ(style->fWidthField->FloatValue(), 10.0f) << "not with Ctrl";
        layer.KeyDown('[', 0);
        layer.KeyDown('[', kShift);
        layer.KeyDown(']', 0);
        // The width goes 10, 9, 8 and back to 9. The second step down was pressed with Shift,
        // which makes no difference to it.
        EXPECT_FLOAT_EQ(style->fWidthField->FloatValue(), 9.0f) << "two steps down, one up";

        CanvasView& canvas = Canvas(layer);
        // Alt+F14 adds 0.08726647 radians, which is 5 degrees, and Alt+F13 takes it away. The
        // angle runs from 0.5 to 0.5873, back to 0.5 and on to 0.4127.
        canvas.SetRotation(0.5f);
        layer.KeyDown(kF14, kAlt);
        EXPECT_FLOAT_EQ(canvas.Rotation(), 0.5f + 0.08726647f);
        layer.KeyDown(kF13, kAlt);
        layer.KeyDown(kF13, kAlt);
        EXPECT_FLOAT_EQ(canvas.Rotation(), 0.5f - 0.08726647f);
        // Minus halves the zoom and equals doubles it: 2 becomes 1, then 2 and 4.
        canvas.SetZoom(2.0f);
        layer.KeyDown('-', kCtrl);
        EXPECT_FLOAT_EQ(canvas.Zoom(), 1.0f);
        layer.KeyDown('=', kCtrl);
        layer.KeyDown('=', kCtrl);
        EXPECT_FLOAT_EQ(canvas.Zoom(), 4.0f);
        // Endless halving stays at the smallest zoom the view draws.
        for (int32_t i = 0; i < 200; ++i)
            layer.KeyDown('-', kCtrl);
        // Without a lower limit, 200 halvings from 4 would give about 2.5e-60, which a float can
        // only hold as 0.
        EXPECT_FLOAT_EQ(canvas.Zoom(), CanvasView::kMinZoom);
    });
}

TEST_F(ToolScriptRun, HomeAndEscapeResetTheViewToTheCameraAllPointsOrTheSelectedOnes)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // Points at x = 0, 0.1, 0.2 and 0.3, the first two selected.
        VectorLayerWithPoints(*window.document, 4, 2);
        layer.ActivateTool(Tool(app, "Pen"));
        // The pan is the negative centre of the points shown. All four points span 0 to 0.3, so
        // their centre 0.15 gives -0.15; the two selected ones span 0 to 0.1 and give -0.05. Home
        // ignores the points and returns to 0.
        const struct {
            int32_t key;
            int32_t modifiers;
            float panX;
        } cases[] = { { KEY_HOME, 0, 0.0f }, { KEY_ESCAPE, 0, -0.15f }, { KEY_ESCAPE, kShift, -0.05f } };
        CanvasView& canvas = Canvas(layer);
        for (const auto& c : cases) {
            // Every case starts from a far pan and a turned view, so none can pass on what the
            // case before it left behind.
            canvas.SetPan(QV_Vector2(5.0f, 5.0f));
            canvas.SetRotation(1.0f);
            layer.KeyDown(c.key, c.modifiers);
            EXPECT_NEAR(canvas.Pan().x, c.panX, 1e-4f) << c.key << " " << c.modifiers;
            EXPECT_FLOAT_EQ(canvas.Rotation(), 0.0f);
        }
    });
}

TEST_F(ToolScriptRun, AShortcutLetterActivatesTheFirstEnabledToolOrRunsAButton)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ToolWnd* palette = window.toolPanel;
        // The rows run one after another on the same layer, and active names the tool expected
        // after the key. Shift+P therefore has to bring Pen back from Other, and the rows after it
        // must leave Pen alone until the plain "t". A toLayer of 0 means that no palette command
        // is expected at the layer.
        const struct {
            int32_t key;
            int32_t modifiers;
            const char* active;
            int32_t toLayer;
            // The key is the menu shortcut of Insert Text, whose dialog is cancelled.
            bool insertsText = false;
        } cases[] = {
            { 'p', 0, "Pen", 0 },
            // Off comes first with "o" but is disabled; Other's "O" was listed in capitals.
            { 'o', 0, "Other", 0 },
            { 'P', kShift, "Pen", 0 },
            { 'c', 0, "Pen", 3600 + ShownIndex(app, "Clear") },
            { 't', kCtrl, "Pen", 0, true },
            { 't', kAlt, "Pen", 0 },
            { 'x', 0, "Pen", 0 },
            { 't', 0, "QV_TranslatePoints", 0 },
        };
        layer.ActivateTool(Tool(app, "Pen"));
        // Declared outside the loop because the loop keeps a pointer to an answer that this object
        // handed out.
        test::ModalAnswers answers;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " with " + std::to_string(c.modifiers));
            layer.fReceived.clear();
            palette->fToolCommands.clear();
            // The answer has to be ready before the key is pressed, since the dialog opens while
            // KeyDown is still running.
            test::ModalAnswer* insertText =
                c.insertsText ? &answers.Answer<TextDlog>(window, [](TextDlog&) { return MSG_CANCEL; }) : nullptr;
            layer.KeyDown(c.key, c.modifiers);
            if (insertText) {
                EXPECT_TRUE(insertText->fShown);
            }
            EXPECT_EQ(layer.fActiveTool, Tool(app, c.active));
            EXPECT_EQ(Count(layer.fReceived, c.toLayer), c.toLayer ? 1 : 0);
            // Rows that end on Pen are skipped: some of them, like "x", press a key that activates
            // nothing, so they have no common command to expect. For the others the command is
            // 3600 plus the tool's place in the palette.
            if (layer.fActiveTool != Tool(app, "Pen")) {
                EXPECT_EQ(palette->fToolCommands, (std::vector<int32_t> { 3600 + ShownIndex(app, c.active) }));
            }
        }
        // Once enabled, the first tool with the letter wins.
        RunLua(app, "OffEnabled = true");
        // This is the same key that chose Other in the table. The script variable alone changes
        // the outcome, so whether a tool is enabled is asked when the key comes and not once at
        // loading.
        layer.KeyDown('o', 0);
        EXPECT_EQ(layer.fActiveTool, Tool(app, "Off"));
    });
}

TEST_F(ToolScriptRun, WhileAnOptionFieldHasTheFocusLettersTypeIntoItAndReturnGoesBackToTheCanvas)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.ActivateTool(Tool(app, "Pen"));
        auto* field = dynamic_cast<QV_TextControl*>(layer.fToolOptions->ChildAt(0));
        ASSERT_NE(field, nullptr);
        layer.SetFocusView(field);
        ASSERT_EQ(layer.FocusView(), field);
        field->SetValue("");
        TakeLog(app);
        // Without the focus, "o" and "t" would switch tools, as the shortcut test shows. Here they
        // have to end up in the field as text.
        for (int32_t key : { 'o', 't', '5' })
            layer.KeyDown(key, 0);
        EXPECT_STREQ(field->Value(), "ot5");
        EXPECT_EQ(layer.fActiveTool, Tool(app, "Pen")) << "no shortcut letter was taken";
        EXPECT_TRUE(TakeLog(app).empty()) << "the tool saw none of them";
        layer.KeyDown(KEY_RETURN, 0);
        EXPECT_EQ(layer.FocusView(), layer.fViews[0]);
        // Return has already moved the focus to the canvas, so the field needs it again before
        // Escape can be tried.
        layer.SetFocusView(field);
        layer.KeyDown(KEY_ESCAPE, 0);
        EXPECT_EQ(layer.FocusView(), layer.fViews[0]);
    });
}

// The tool's script calls the registered hook, which changes the document in the middle of the key
// event. The layer has to notice the new frame or current layer afterwards and send the matching
// update.
TEST_F(ToolScriptRun, OtherKeysReachTheToolWithTheirFlagsAndTheUpdatesForWhatItChanged)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        KavoLayer* first = doc->fSelLayer;
        gHookLayer = VectorLayerWithPoints(*doc, 0, 0);
        // The first layer is made current again so that "l" really switches to another one.
        doc->SetSelLayer(first);
        gHookDocument = doc;
        lua_register(app.scriptManager->Interpreter(), "ToolKeyHook", ToolKeyHook);
        layer.ActivateTool(Tool(app, "Pen"));
        // A logged line is the tool's name, the key code and one digit for each modifier. "K" with
        // Shift gives 75 and 100; all three modifiers give 111.
        const struct {
            int32_t key;
            int32_t modifiers;
            std::string logged;
            bool layerChanged;
            bool frameChanged;
        } cases[] = {
            { 'k', 0, "Pen 107 000", false, false },
            { 'K', kShift, "Pen 75 100", false, false },
            { KEY_DOWN, kShift | kCtrl | kAlt, "Pen -13 111", false, false },
            { 'f', 0, "Pen 102 000", false, true },
            { 'l', 0, "Pen 108 000", true, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.logged);
            // Starting at frame 0 makes "f" a real change from 0 to 7. The current layer is not
            // set back, so a row placed after "l" would start with the other layer current.
            doc->SetCurFrame(0);
            layer.fReceived.clear();
            TakeLog(app);
            layer.KeyDown(c.key, c.modifiers);
            EXPECT_EQ(TakeLog(app), (std::vector<std::string> { c.logged }));
            // 1006 updates the views (the layer hears 1000); the main window's 1005 reaches
            // the layer as a changed document.
            EXPECT_GE(Count(layer.fReceived, 1000), 1);
            EXPECT_EQ(Count(layer.fReceived, 1005), c.layerChanged ? 1 : 0);
            EXPECT_EQ(Count(layer.fReceived, 1004), c.frameChanged ? 1 : 0);
        }
        // Removing the Lua global first means no later key can reach the hook. The two pointers
        // outlive this run and would dangle if they were left set.
        lua_pushnil(app.scriptManager->Interpreter());
        lua_setglobal(app.scriptManager->Interpreter(), "ToolKeyHook");
        gHookDocument = nullptr;
        gHookLayer = nullptr;
    });
}

// A key is withheld only if four things meet: the setting is on, the frame is not 0, the key
// erases and the tool is a drawing tool. After the two withheld rows, each row breaks one of
// these, and then the tool hears the key.
TEST_F(ToolScriptRun, EraseKeysAreWithheldFromDrawingToolsAwayFromFrameZero)
{
    const struct {
        const char* tool;
        int32_t key;
        int32_t frame;
        bool disabled;
        bool passed;
    } cases[] = {
        { "Pen", KEY_DELETE, 12, true, false },          { "Pen", KEY_BACKSPACE, 12, true, false },
        { "Pen", KEY_DELETE, 0, true, true },            { "Pen", KEY_DELETE, 12, false, true },
        { "QV_VideoTracking", KEY_DELETE, 12, true, true }, { "Pen", 'k', 12, true, true },
    };
    RunApp([&](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.key) + " at " + std::to_string(c.frame));
            KavoGlobals::DisableDrawingToolsNonZero = c.disabled;
            layer.ActivateTool(Tool(app, c.tool));
            window.document->SetCurFrame(c.frame);
            TakeLog(app);
            layer.KeyDown(c.key, 0);
            EXPECT_EQ(TakeLog(app).size(), c.passed ? 1u : 0u);
        }
        // The setting is global to the process, so it has to be switched off again for the tests
        // that follow.
        KavoGlobals::DisableDrawingToolsNonZero = false;
    });
}

TEST_F(ToolScriptRun, CtrlCombinationsReachTheMenuShortcuts)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        VectorLayerWithPoints(*window.document, 3, 0);
        layer.ActivateTool(Tool(app, "Pen"));
        layer.fReceived.clear();
        layer.KeyDown('a', kCtrl);
        EXPECT_EQ(Count(layer.fReceived, 3143), 1) << "Select All";
    });
}

// After the reload the old tool records, the palette and the current brushes are replaced, so
// pointers taken before the key may not be used for them. The test looks each one up again and
// compares it with what the window holds.
TEST_F(ToolScriptRun, AltF5ReloadsTheScriptsAndBrushesAndTheWindowsToolIsTheNewRecord)
{
    {
        // The brush picture must be on disk before RunApp, because the run expects it in the brush
        // list from the start. Allocate and GetPixelBuffer return 0 on success.
        QV_BaseImage picture;
        ASSERT_EQ(picture.Allocate(4, 4, 32), 0);
        QV_PixelBuffer pixels;
        ASSERT_EQ(picture.GetPixelBuffer(pixels), 0);
        ASSERT_TRUE(WritePngImage((fRoot + "/program/brushes/dab.png").c_str(), pixels));
    }
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ASSERT_EQ(BrushList().CountItems(), 1);
        auto* oldBrush = static_cast<K_Brush*>(BrushList().ItemAt(0));
        layer.SelectToolByName("Pen");
        ASSERT_EQ(window.currentTool, Tool(app, "Pen"));
        layer.SetViewLayout(2);
        // The bits are set first so that their clearing can be seen. Of 0x601 only 0x001 may
        // survive the reload; in the views 0x201 likewise comes down to 0x001.
        KavoGlobals::QualityFlags |= 0x601;
        for (int32_t i = 0; i < 2; ++i)
            layer.fViews[i]->SetQualityFlags(0x201);
        ToolWnd* palette = window.toolPanel;
        ASSERT_NE(palette, nullptr);
        // Kept as a plain value because the palette is built again by the reload, and its old
        // pointer can't be asked afterwards.
        const bool docked = palette->DockLayer() == &layer;
        RunLua(app, "ReloadMark = true");

        layer.fReceived.clear();
        layer.KeyDown(KEY_F5, kAlt);
        EXPECT_EQ(KavoGlobals::QualityFlags & 0x601, 0x001);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(layer.fViews[i]->QualityFlags() & 0x201, 0x001) << i;
        // The layer is left without an active tool, while the window keeps its choice of Pen. The
        // two come together again only with the new document below.
        EXPECT_EQ(layer.fActiveTool, nullptr);
        EXPECT_EQ(layer.fToolOptions, nullptr);
        ASSERT_NE(Tool(app, "Pen"), nullptr) << "loaded again";
        EXPECT_EQ(window.currentTool, Tool(app, "Pen")) << "the window's tool is the reloaded record";
        // The cleared brush is kept for the styles that still point at it.
        ASSERT_EQ(BrushList().CountItems(), 1);
        // The old brush still exists, so the new one can't have been given the same address and
        // the comparison is reliable. Its name is read next for the same reason.
        EXPECT_NE(BrushList().ItemAt(0), oldBrush);
        EXPECT_STREQ(oldBrush->fName.Buffer(), "dab.png");
        ASSERT_NE(window.toolPanel, nullptr) << "closed and built again";
        EXPECT_EQ(window.toolPanel->DockLayer() == &layer, docked);

        // A new document activates the window's tool again.
        window.document->fDirty = false;
        Send(window, 3110);
        ASSERT_NE(window.document, nullptr);
        // The layer is read from the window again and not through the reference above, which was
        // taken before the new document.
        EXPECT_EQ(window.mainLayer->fActiveTool, Tool(app, "Pen"));
    });
}

TEST_F(ToolScriptRun, WhilePlayingAnActionsShortcutLetterInsertsItAtTheFrame)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        KavoLayer* current = doc->fSelLayer;
        ASSERT_NE(current, nullptr);
        // While the pose "Wave" is active, the key at frame 3 goes into that action. The empty
        // name then returns to the layer's own timeline, which is where the insertion at frame 9
        // has to appear.
        current->ActivatePose("Wave", true);
        current->fTranslation.SetValue(3, QV_Vector3(0.5f, 0.0f, 0.0f));
        current->ActivatePose("", false);
        ASSERT_EQ(current->CountActions(), 1);
        // The shortcut is stored as a capital while the test types "w", so the match must ignore
        // case.
        current->actionKeys[0] = 'W';
        doc->SetCurFrame(9);
        layer.fPlaying = true;
        layer.fReceived.clear();
        EXPECT_FALSE(layer.KeyTriggersAction('q'));
        layer.KeyDown('w', 0);
        EXPECT_TRUE(current->fTranslation.HasKey(9)) << "the action at the frame";
        EXPECT_EQ(Count(layer.fReceived, 1103), 0) << "the key is swallowed: playback goes on";
        layer.KeyDown('q', 0);
        EXPECT_EQ(Count(layer.fReceived, 1103), 1) << "any other key stops playback";
        // The flag was set by hand, so it is also taken back by hand before the run ends.
        layer.fPlaying = false;
    });
}

} // namespace

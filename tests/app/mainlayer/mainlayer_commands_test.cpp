// The main layer's command entry: what reaches the main window, what needs a document, the
// undo level every changing command leaves, the refusals while the window is busy, the
// preferences and refresh messages and the tool strip's commands.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/canvas/canvasview.h"
#include "app/dialogs/genericprogress.h"
#include "app/dialogs/prefsdlog.h"
#include "app/dialogs/textdlog.h"
#include "app/mainlayer/statusbar.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/windows/platform_events.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::MainLayerCommands;
using test::SavedText;
using test::TestKavo;

// Codes the layer handles itself pile up in fReceived, so an empty list after a command is the
// sign that the code was passed on. The list is cleared first because the document set-up may have
// left codes in it.
TEST_F(MainLayerCommands, TheLayerKeepsItsCommandsAndPassesEveryOtherNumberOn)
{
    WithDocument([](MainLayer& layer, CommandDocument&, KavoWnd& window) {
        // 1001 belongs to the main window, which redraws the views.
        layer.fReceived.clear();
        // The view is optional here: without one the count falls back to 0 and the redraw check
        // below is skipped, leaving only the empty list to judge by.
        const int32_t redraws = layer.fActiveView ? layer.fActiveView->fRedraws : 0;
        Command(layer, 1001);
        EXPECT_TRUE(layer.fReceived.empty());
        if (layer.fActiveView) {
            EXPECT_EQ(layer.fActiveView->fRedraws, redraws + 1);
        }
        // A number nobody knows goes on as well, and the layer keeps only the last 256 codes.
        Command(layer, 4242);
        EXPECT_TRUE(layer.fReceived.empty());
        // 300 sends go past the limit on purpose. The check is on the length of the list alone,
        // which must stop at kMaxReceived however many codes follow.
        for (int32_t i = 0; i < 300; ++i)
            Command(layer, 1102);
        EXPECT_EQ(layer.fReceived.size(), MainLayer::kMaxReceived);
        (void)window;
    });
}

// Two rounds: first neither document nor view, then a document that has no layers while the view
// is still null. Getting through each loop without a crash is part of what is tested, beside the
// checks on alerts, undo and the dirty flag.
TEST_F(MainLayerCommands, CommandsNeedingADocumentLayerOrViewDoNothingWithoutIt)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* shown = layer.Document();
        KavoView* view = layer.fActiveView;
        const bool grid = KavoGlobals::GridOn;
        // 3151 needs GridOn before it changes anything, as its row in the undo table shows. With
        // the grid on, only the missing document or layer can be what stops it.
        KavoGlobals::GridOn = true;
        layer.SetDocument(nullptr);
        layer.fActiveView = nullptr;
        for (int32_t what : { 3137, 3138, 3139, 3140, 3141, 3143, 3144, 3145, 3146, 3150, 3151, 3152, 3154, 3156,
                              3161, 3162, 3163, 3164, 3165, 3170, 3173, 3176, 3177, 3178, 3179, 3180, 3182, 3194, 3195,
                              3201, 3202, 3203, 3204, 3205, 3207, 3209, 3211, 3216 })
            Command(layer, what);
        // A command that lacks its document has to give up before it puts a question to the user,
        // so the count of alerts stays at zero after the whole list.
        EXPECT_EQ(test::ShellAlerts::Current().shown.size(), 0u) << "nothing asked";

        // A document without a current layer.
        KavoDoc empty;
        layer.SetDocument(&empty);
        for (int32_t what : { 3141, 3151, 3163, 3173, 3177, 3201, 3203, 3204, 3205, 3211, 3216 })
            Command(layer, what);
        // Preparing undo before looking for the current layer would show up here as an undoable
        // document, and marking the change too early as a dirty one.
        EXPECT_FALSE(empty.IsUndoable());
        EXPECT_FALSE(empty.fDirty);
        // The layer was given the address of a local document, so the real view and document go
        // back before that local is destroyed. GridOn is global and would carry over into later
        // tests.
        layer.fActiveView = view;
        layer.SetDocument(shown);
        KavoGlobals::GridOn = grid;
    });
}

// Every command that prepares undo leaves one new level, and undoing it gives the layer back as
// it was.
TEST_F(MainLayerCommands, EveryChangingCommandLeavesOneUndoLevelThatGivesTheLayerBack)
{
    // Installed once the application has installed its own.
    static const auto standIn = [](const char*, const char*, ShapeBuildOptions* options, int32_t, bool, bool, bool,
                                   bool, int32_t, ProgressCallback) {
        // Two points are added to the mesh named in the options, enough for 3150 to change the
        // layer without real text being turned into outlines.
        CommandDocument::AddCurve(*options->fMesh, { { 5, 5 }, { 6, 5 } }, false);
    };
    WithDocument([this](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        VectorImporters::TextToShapes = standIn;
        KavoDoc& doc = fixture.doc;
        // 3140 is sent once with points 0 and 1 selected, ahead of the table and outside its
        // checks, so no undo level is expected of it in this test.
        fixture.SelectPoints({ 0, 1 });
        Command(layer, 3140);
        // Each row gives the command, the layer to make current, the frame and a preparation that
        // gives the command something to change. Rows run in order on one document, so a later row
        // starts from what the earlier preparations left. The preparations go through the fixture
        // when they are called, not when the table is built, because the layers are looked up
        // again after each undo.
        const struct {
            int32_t what;
            const char* layer;
            int32_t frame;
            std::function<void()> before;
        } cases[] = {
            { 3141, "vector", 0, [] {} },
            { 3150, "vector", 0, [&] { fAnswers.Answer<TextDlog>(window, [](TextDlog&) { return MSG_OK; }); } },
            { 3151, "vector", 4, [] { KavoGlobals::GridOn = true; } },
            { 3152, "vector", 0, [&] { fixture.Mesh().GetPoint(0)->fWidth.SetValue(0, 0.5f); } },
            { 3152, "vector", 6, [] {} },
            { 3154, "vector", 3, [] {} },
            { 3155, "vector", 3, [] {} },
            { 3156, "vector", 0, [&] { fixture.Mesh().GetShape(1)->fSelected = true; } },
            { 3157, "vector", 0, [&] { fixture.Mesh().GetShape(1)->fSelected = true; } },
            { 3158, "vector", 0, [&] { fixture.Mesh().GetShape(1)->fSelected = true; } },
            { 3159, "vector", 0, [&] { fixture.Mesh().GetShape(1)->fSelected = true; } },
            { 3161, "vector", 0, [&] { fixture.Mesh().GetShape(2)->fSelected = true; } },
            { 3162, "vector", 0, [&] { fixture.Mesh().GetShape(2)->fHidden = true; } },
            { 3163, "vector", 12, [] {} },
            { 3164, "vector", 7, [&] { fixture.Mesh().GetPoint(1)->SetPos(QV_Vector2(4, 4), 7); } },
            { 3165, "vector", 7, [&] { fixture.Mesh().GetPoint(2)->SetPos(QV_Vector2(4, 4), 7); } },
            { 3170, "vector", 0, [] {} },
            { 3172, "vector", 0, [&] { fixture.Mesh().GetPoint(0)->fParent = 1; } },
            { 3173, "vector", 0, [&] { fixture.vector->SetLayerParentBone(1); } },
            { 3174, "vector", 0, [] {} },
            { 3177, "bones", 12, [] {} },
            { 3178, "bones", 12, [&] { fixture.Skeleton().GetBone(1)->fSelected = true; } },
            { 3179, "bones", 12, [&] { fixture.Skeleton().GetBone(2)->fAnimAngle.SetValue(12, 1.0f); } },
            { 3201, "vector", 0, [&] { fixture.vector->fRotationZ.SetValue(9, 1.0f); } },
            { 3203, "vector", 5, [&] { fixture.vector->fRotationZ.SetValue(9, 1.0f); } },
            { 3204, "vector", 12, [] {} },
            { 3205, "vector", 3, [] {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("command " + std::to_string(c.what) + " at frame " + std::to_string(c.frame));
            KavoLayer* current = std::string(c.layer) == "bones" ? static_cast<KavoLayer*>(fixture.bones)
                                                                 : static_cast<KavoLayer*>(fixture.vector);
            // Layer and frame are set before the preparation runs, and the text is saved after it.
            // What the preparation changed is therefore part of the state undo has to return to,
            // not part of what the command did.
            doc.SetSelLayer(current);
            doc.SetCurFrame(c.frame);
            c.before();
            const std::string text = SavedText(*current);
            const int32_t levels = doc.fUndoLevel;
            // Cleared so that a true value afterwards can only come from this command and not from
            // the row before it.
            doc.fDirty = false;
            Command(layer, c.what);
            // Exactly one level more: a command that prepared undo twice would give levels + 2,
            // and the single Undo below would then stop halfway.
            EXPECT_EQ(doc.fUndoLevel, levels + 1);
            EXPECT_TRUE(doc.fDirty);
            // The texts are long: only whether they match is shown.
            EXPECT_TRUE(SavedText(*current) != text) << "the command changed nothing";
            doc.Undo();
            // Undo may put other layer objects in place of the old ones, so the fixture finds its
            // layers again and the current one is read back from the document. The pointer held
            // before the undo is not used after it.
            fixture.FindLayers();
            current = doc.fSelLayer;
            EXPECT_TRUE(SavedText(*current) == text) << "undo gave another layer";
        }
    });
    VectorImporters::TextToShapes = nullptr;
}

// The timing offset of 2 makes the layer's own frame differ from the document's frame 10. The key
// is looked up through CurFrame() of the layer, so a key placed at the document's frame would be
// missed.
TEST_F(MainLayerCommands, RestartingTheAudioTrackKeysZeroOnTheJumpChannelAtTheLayersFrame)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        auto* audio = new AudioLayer;
        fixture.doc.AddLayer(audio);
        fixture.doc.SetSelLayer(audio);
        audio->SetTimingOffset(2);
        fixture.doc.SetCurFrame(10);
        const std::string text = SavedText(*audio);
        Command(layer, 3216);
        // The document starts without undo levels, so the command's single level reads as 1 and
        // the Undo below takes it back to 0.
        EXPECT_EQ(fixture.doc.fUndoLevel, 1);
        EXPECT_TRUE(audio->fJumpToFrame.HasKey(audio->CurFrame()));
        EXPECT_EQ(audio->fJumpToFrame.GetValue(audio->CurFrame()), 0.0f);
        fixture.doc.Undo();
        EXPECT_TRUE(SavedText(*audio) == text);
        // A vector layer has no soundtrack to restart.
        fixture.doc.SetSelLayer(fixture.vector);
        // The level staying at 0 shows that the kind of layer is checked before undo is prepared,
        // not after.
        Command(layer, 3216);
        EXPECT_EQ(fixture.doc.fUndoLevel, 0);
    });
}

TEST_F(MainLayerCommands, InsertTextBuildsTheShapesWithTheWindowBusyAndItsLockLetGo)
{
    struct Seen {
        bool called = false;
        bool busy = false;
        bool locked = true;
        std::string panel;
        int32_t levels = -1;
        int32_t frame = -1;
        std::string text;
        bool refused = false;
    };
    static Seen seen;
    static KavoWnd* shownWindow = nullptr;
    static KavoDoc* filled = nullptr;
    // A static outlives the test body, so it is set back by hand in case the test is run again in
    // the same process.
    seen = Seen();
    // Installed once the application has installed its own.
    static const auto standIn = [](const char* text, const char*, ShapeBuildOptions* options, int32_t, bool, bool,
                                   bool, bool, int32_t, ProgressCallback) {
        seen.called = true;
        seen.busy = shownWindow->busy;
        seen.locked = shownWindow->IsLockedByCurrentThread();
        // Without a panel the title is stored as an empty text, so its absence fails the later
        // comparison instead of reading through a null pointer.
        seen.panel = GenericProgress::Current() ? GenericProgress::Current()->Title().Buffer() : "";
        seen.levels = filled->fUndoLevel;
        seen.frame = options->fFrame;
        seen.text = text;
        // What the panel lets through meanwhile: closing, undoing and quitting are refused.
        KavoDoc* before = shownWindow->document;
        // Three ways in are tried while the window is busy: 3110 through the main window, 3137
        // through the main layer, and the question whether the window may close.
        test::MainWindowRun::Send(*shownWindow, 3110);
        shownWindow->mainLayer->SendWhat(3137);
        const bool closes = shownWindow->CanClose();
        // A single flag stands for all three refusals: the same document is still open, the undo
        // level has not moved and CanClose said no.
        seen.refused = shownWindow->document == before && filled->fUndoLevel == seen.levels && !closes;
        CommandDocument::AddCurve(*options->fMesh, { { 5, 5 }, { 6, 5 } }, false);
    };
    test::WriteDocument(File("a.velm"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        VectorImporters::TextToShapes = standIn;
        Send(window, 3111, File("a.velm").c_str());
        ASSERT_NE(window.document, nullptr);
        shownWindow = &window;
        filled = window.document;
        KavoDoc& doc = *window.document;
        MainLayer& layer = *window.mainLayer;
        KavoLayer* drawn = doc.Layer(0);
        doc.SetSelLayer(drawn);
        // A frame other than 0 is chosen so that the value seen in the options must have come from
        // the document and not from a default.
        doc.SetCurFrame(3);
        KavoGlobals::InsertText_Text = "Hi";
        K_Mesh& mesh = static_cast<MeshLayer*>(drawn)->Mesh();
        const int32_t points = mesh.GetNumPoints();

        // Cancelled: nothing.
        fAnswers.Answer<TextDlog>(window, [](TextDlog&) { return MSG_CANCEL; });
        Command(layer, 3150);
        // Cancelling has to come before both steps, the undo level and the building. A level left
        // behind here would give the user an undo that changes nothing.
        EXPECT_FALSE(seen.called);
        EXPECT_EQ(doc.fUndoLevel, 0);

        fAnswers.Answer<TextDlog>(window, [](TextDlog&) { return MSG_OK; });
        window.Lock();
        Command(layer, 3150);
        EXPECT_TRUE(window.IsLockedByCurrentThread()) << "taken back";
        window.ReleaseLock();
        EXPECT_TRUE(seen.called);
        EXPECT_TRUE(seen.busy);
        EXPECT_FALSE(seen.locked);
        EXPECT_EQ(seen.panel, "Insert Text");
        EXPECT_EQ(seen.levels, 1) << "undo prepared before the shapes";
        EXPECT_EQ(seen.frame, 3);
        EXPECT_EQ(seen.text, "Hi");
        EXPECT_TRUE(seen.refused);
        EXPECT_FALSE(window.busy);
        EXPECT_EQ(GenericProgress::Current(), nullptr) << "the panel is gone";
        EXPECT_EQ(mesh.GetNumPoints(), points + 2);
        EXPECT_EQ(window.document, filled);
    });
    VectorImporters::TextToShapes = nullptr;
    KavoGlobals::InsertText_Text = "";
}

// The setting is switched on in the first round and off in the second, so the bar is moved at
// least once whatever the starting value was, and both positions are checked.
TEST_F(MainLayerCommands, PreferencesOpenOnTheTabAskedForAndMoveTheStatusBar)
{
    WithDocument([this](MainLayer& layer, CommandDocument&, KavoWnd& window) {
        StatusBar& bar = *layer.fStatusBar;
        const int32_t height = bar.Height();
        for (const bool top : { true, false }) {
            SCOPED_TRACE(top ? "to the top" : "to the bottom");
            int32_t shownTab = -1;
            // This runs while the dialog is open. It notes the tab that was showing before it
            // touches a box; shownTab starts at -1, so a dialog that never opened cannot pass for
            // tab 2.
            test::ModalAnswer& shown = fAnswers.Answer<PrefsDlog>(window, [&shownTab, top](PrefsDlog& dialog) {
                shownTab = dialog.Tabs()->Selected();
                dialog.OptionBox(6)->SetValue(top);
                return MSG_OK;
            });
            const int32_t updates = window.layerPanel ? window.layerPanel->fUpdates : 0;
            layer.fReceived.clear();
            QV_Message message(-1010);
            message.Set("ActivateTab", 2);
            layer.DispatchMessage(&message);
            EXPECT_TRUE(shown.fShown);
            EXPECT_EQ(shownTab, 2);
            EXPECT_EQ(KavoGlobals::TopStatusBar, top) << "taken from the status bar box";
            EXPECT_EQ(layer.fActivateTab, 2);
            EXPECT_EQ(bar.Height(), height);
            // Frame edges are inclusive, so touching neighbours differ by 1: a tool strip ending
            // at row 29 puts the bar's top at 30, and the layer's last row is Height() - 1.
            if (top)
                EXPECT_EQ(bar.Frame().top, layer.fToolStrip->Frame().bottom + 1);
            else
                EXPECT_EQ(bar.Frame().bottom, layer.Height() - 1);
            // The flag has to change with the position, otherwise the bar would sit right now but
            // follow the wrong edge at the next resize.
            EXPECT_NE(bar.FollowFlags() & (top ? QV_View::FOLLOW_TOP : QV_View::FOLLOW_BOTTOM), 0);
            if (window.layerPanel) {
                EXPECT_GT(window.layerPanel->fUpdates, updates) << "1006 went out";
            }
        }
    });
}

TEST_F(MainLayerCommands, RefreshingTheControlsFocusesTheActiveViewAndOnlyTheOthersRedrawOn1002)
{
    WithDocument([](MainLayer& layer, CommandDocument&, KavoWnd& window) {
        layer.SetViewLayout(4);
        ASSERT_NE(layer.fActiveView, nullptr);
        // Focus is taken away first, so that finding it on the active view afterwards is the work
        // of 1000.
        layer.SetFocusView(nullptr);
        ASSERT_NE(window.stylePanel, nullptr);
        const int32_t styleUpdates = window.stylePanel->fUpdates;
        Command(layer, 1000);
        EXPECT_EQ(layer.FocusView(), layer.fActiveView);
        EXPECT_EQ(window.stylePanel->fUpdates, styleUpdates + 1);
        // Counted after 1000 has run, so redraws it may have caused are not put down to 1002. With
        // view 0 active the four counts should rise by 0, 1, 1 and 1.
        std::vector<int32_t> before;
        for (KavoView* view : layer.fViews)
            before.push_back(view->fRedraws);
        Command(layer, 1002);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(layer.fViews[i]->fRedraws, before[i] + (layer.fViews[i] == layer.fActiveView ? 0 : 1)) << i;
    });
}

TEST_F(MainLayerCommands, BeginnersModeTogglesAndDocksTheToolsPaletteLeftAndTop)
{
    WithDocument([](MainLayer& layer, CommandDocument&, KavoWnd& window) {
        const bool mode = KavoGlobals::BeginnerMode;
        ASSERT_NE(window.toolPanel, nullptr);
        // The first round starts from a floating palette and switches the mode, the second finds
        // the palette docked and switches it back. Docking has to give the same place and the same
        // tool both times.
        for (const bool floating : { true, false }) {
            SCOPED_TRACE(floating ? "floating palette" : "docked palette");
            if (floating)
                window.toolPanel->Float();
            // With no tool active beforehand, the layer tool found at the end must have been
            // chosen by the command.
            layer.ActivateTool(nullptr);
            Command(layer, 3010);
            EXPECT_EQ(KavoGlobals::BeginnerMode, floating ? !mode : mode);
            EXPECT_EQ(layer.fBeginnerBox->Value(), KavoGlobals::BeginnerMode);
            EXPECT_EQ(window.toolPanel->DockLayer(), &layer);
            EXPECT_EQ(window.toolPanel->FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
            EXPECT_EQ(ActiveToolName(layer), "QV_TranslateLayer");
        }
        // Without a tools palette only the mode changes.
        ToolWnd* tools = window.toolPanel;
        // The pointer is taken away for the length of one command and put back straight after it.
        // This is the third switch, so the mode ends as the opposite of where it began.
        window.toolPanel = nullptr;
        layer.ActivateTool(nullptr);
        Command(layer, 3010);
        window.toolPanel = tools;
        EXPECT_EQ(KavoGlobals::BeginnerMode, !mode);
        EXPECT_EQ(ActiveToolName(layer), "");
    });
}

TEST_F(MainLayerCommands, ResetToolResetsTheActiveToolAndResetAllToolsEveryLoadedOne)
{
    WithDocument([this](MainLayer& layer, CommandDocument&, KavoWnd&) {
        layer.ActivateTool(nullptr);
        // Taking the log also empties it, so what earlier steps wrote does not get into the
        // comparison.
        TakeLog(*fApp);
        Command(layer, 3008);
        // 3008 has no tool to reset and adds nothing, so both entries in the log below come from
        // 3009.
        Command(layer, 3009);
        EXPECT_EQ(TakeLog(*fApp), (std::vector<std::string> { "reset Other", "reset QV_TranslateBone" }))
            << "without an active tool no widgets are updated";
        layer.ActivateTool(Tool(*fApp, "Other"));
        TakeLog(*fApp);
        Command(layer, 3008);
        EXPECT_EQ(TakeLog(*fApp), (std::vector<std::string> { "reset Other", "widgets Other" }));
        Command(layer, 3009);
        // The widgets are updated once, for the active tool, after the last reset, and not once
        // for each tool.
        EXPECT_EQ(TakeLog(*fApp),
                  (std::vector<std::string> { "reset Other", "reset QV_TranslateBone", "widgets Other" }));
    });
}

TEST_F(MainLayerCommands, ClearHandsDeleteToTheActiveTool)
{
    WithDocument([this](MainLayer& layer, CommandDocument&, KavoWnd&) {
        ToolScript* pen = Tool(*fApp, "Pen");
        ASSERT_NE(pen, nullptr);
        layer.ActivateTool(pen);
        TakeLog(*fApp);
        Command(layer, 3142);
        const std::vector<std::string> log = TakeLog(*fApp);
        ASSERT_EQ(log.size(), 1u);
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // beginning of the entry. The middle of it is left open and only the last four characters
        // are compared next.
        EXPECT_EQ(log[0].rfind("Pen ", 0), 0u) << log[0];
        EXPECT_EQ(log[0].substr(log[0].size() - 4), " 000") << "no modifiers";
    });
}

} // namespace

// While the letters are built the panel holds back a queued close and drops a key press: the
// document being filled stays, and the close comes once the insertion is over.
TEST_F(MainLayerCommands, AQueuedCloseWaitsForTheTextInsertionAndKeysAreDropped)
{
    static KavoWnd* shownWindow = nullptr;
    static KavoDoc* filled = nullptr;
    static bool intact = false;
    static const auto standIn = [](const char*, const char*, ShapeBuildOptions* options, int32_t, bool, bool, bool,
                                   bool, int32_t, ProgressCallback progress) {
        // The close is queued, not sent, so it has to be held back by whoever reads the queue
        // while the letters are built. The key press is queued behind it.
        ASSERT_TRUE(QV_Wnd::PostRecord(shownWindow->NativeId(), new QV_Message(3110)));
        Platform::NativeEvent key;
        key.kind = Platform::NATIVE_KEY_DOWN;
        key.key = 'x';
        key.window = shownWindow->NativeId();
        ASSERT_TRUE(Platform::InjectNativeEvent(key));
        // Five reports, at 0, 0.25, 0.5, 0.75 and 1, give the panel its chances to deal with the
        // two queued events before the result is looked at.
        for (int i = 0; i <= 4; ++i)
            progress(false, 0.25f * static_cast<float>(i));
        CommandDocument::AddCurve(*options->fMesh, { { 5, 5 }, { 6, 5 } }, false);
        // Looked at before the final call with true, while the panel still has to be there. A
        // close that had slipped through would have changed the window's document by now.
        intact = shownWindow->document == filled && GenericProgress::Current() != nullptr;
        progress(true, 1.0f);
    };
    test::WriteDocument(File("a.velm"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        VectorImporters::TextToShapes = standIn;
        Send(window, 3111, File("a.velm").c_str());
        ASSERT_NE(window.document, nullptr);
        shownWindow = &window;
        filled = window.document;
        window.document->SetSelLayer(window.document->Layer(0));
        KavoGlobals::InsertText_Text = "Hi";
        fAnswers.Answer<TextDlog>(window, [](TextDlog&) { return MSG_OK; });
        Command(*window.mainLayer, 3150);
        EXPECT_TRUE(intact) << "the close waited";
        EXPECT_EQ(window.document, filled);
        ASSERT_TRUE(Platform::EventWaiting()) << "the close is still queued";
        Platform::Event event;
        ASSERT_EQ(Platform::GetEvent(&event), 1);
        ASSERT_EQ(event.native.kind, Platform::NATIVE_RECORD) << "the key went before it";
        // The event was taken off the queue by hand, so the test also does the rest: it reads the
        // message from the record, dispatches it and deletes it.
        auto* close = static_cast<QV_Message*>(event.native.record);
        EXPECT_EQ(close->fWhat, 3110);
        // Handled now, the close goes through.
        EXPECT_FALSE(window.busy);
        window.DispatchMessage(close);
        delete close;
        EXPECT_NE(window.document, filled) << "closed afterwards";
    });
    VectorImporters::TextToShapes = nullptr;
    KavoGlobals::InsertText_Text = "";
}

// The main layer's document, its active tool with the option row, and the tools shown for it.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainlayer/toolscriptrun.h"

namespace {

using test::TestKavo;
using test::ToolScriptRun;

// Whether the codes appear in this order in the list, others between them allowed.
bool InOrder(const std::vector<int32_t>& list, const std::vector<int32_t>& codes)
{
    // The search position only moves forward, so each code has to be found behind the match of the
    // one before it. The codes 1005, 1000, 1004 are found in 1005, 1000, 1006, 1004 because 1006
    // is skipped, but not in 1005, 1004, 1000. No codes at all count as in order.
    auto at = list.begin();
    for (int32_t code : codes) {
        at = std::find(at, list.end(), code);
        if (at == list.end())
            return false;
        // Stepping past the match makes a code that is asked for twice need two entries in the
        // list.
        ++at;
    }
    return true;
}

// Copies the strip's child pointers in their order at the time of the call. Activating a tool
// changes the strip, so a test has to take a new copy after each ActivateTool before it looks at
// the children.
std::vector<QV_View*> StripChildren(MainLayer& layer)
{
    std::vector<QV_View*> children;
    for (int32_t i = 0; i < layer.fToolStrip->CountChildren(); ++i)
        children.push_back(layer.fToolStrip->ChildAt(i));
    return children;
}

TEST_F(ToolScriptRun, SetDocumentLaysOutOneViewAndPlaysToTheEndFrameOrElseTheLastKey)
{
    // An end frame above zero wins even when keys lie behind it: 12 with a key at 48 plays to 12.
    // Zero or a negative end frame falls back to the last key, so -3 with a key at 30 plays to 30.
    // A last key of 0 means that no key is set.
    const struct {
        int32_t endFrame;
        int32_t lastKey;
        int32_t playEnd;
    } cases[] = { { 240, 0, 240 }, { 12, 48, 12 }, { 0, 48, 48 }, { -3, 30, 30 } };
    RunApp([&](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.endFrame);
            auto doc = std::make_unique<KavoDoc>();
            doc->SetEndFrame(c.endFrame);
            if (c.lastKey)
                doc->fCameraRoll.SetValue(c.lastKey, 1.0f);
            // Four views, a last frame of 9 and active physics are set up as old state to be
            // replaced. Without them the checks for one view, frame 0 and no physics could pass
            // although SetDocument had reset nothing.
            layer.SetViewLayout(4);
            layer.fLastFrame = 9;
            layer.fPhysicsActive = true;
            // Changing the view layout may send messages too, so the list is emptied right before
            // the call under test.
            layer.fReceived.clear();
            layer.SetDocument(doc.get());
            EXPECT_EQ(layer.fPlayEnd, c.playEnd);
            EXPECT_EQ(layer.fViewCount, 1);
            ASSERT_NE(layer.fViews[0], nullptr);
            EXPECT_EQ(layer.fViews[1], nullptr);
            EXPECT_EQ(layer.fViews[0]->fDocument, doc.get());
            EXPECT_EQ(layer.fActiveView, layer.fViews[0]);
            EXPECT_EQ(layer.fLastFrame, 0);
            EXPECT_FALSE(layer.fPhysicsActive);
            EXPECT_FLOAT_EQ(layer.fMeasuredFps, doc->Fps());
            // The document changed (1005), then 1006 updated the views (the layer hears 1000)
            // and 1004 brought the frame up to date.
            EXPECT_TRUE(InOrder(layer.fReceived, { 1005, 1000, 1004 })) << testing::PrintToString(layer.fReceived);
            // InOrder allows other codes after the last match, so this adds that nothing follows
            // 1004.
            EXPECT_EQ(layer.fReceived.back(), 1004);
        }
        layer.SetDocument(window.document);
    });
}

TEST_F(ToolScriptRun, ResetToolStateDetachesTheDocumentRemovesTheViewsAndStopsTheSound)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // Two views, both status texts and a voice in the player give the reset something to
        // remove for each check below.
        layer.SetViewLayout(2);
        layer.fStatusBar->fHelpText = "help";
        layer.fStatusBar->SetInfoText("info");
        QV_SoundFile sound;
        layer.SoundPlayer()->AddVoice(&sound, 0.0, 0);
        // CountViews also counts children that are not document views. Taking off the two views of
        // the layout leaves the number that has to survive the reset.
        const int32_t othersViews = layer.CountViews() - 2;
        layer.fReceived.clear();
        layer.ResetToolState();
        EXPECT_EQ(layer.fDocument, nullptr);
        // The play end without a document is 1, not 0.
        EXPECT_EQ(layer.fPlayEnd, 1);
        EXPECT_EQ(layer.fActiveView, nullptr);
        for (KavoView* view : layer.fViews)
            EXPECT_EQ(view, nullptr);
        EXPECT_EQ(layer.CountViews(), othersViews);
        EXPECT_STREQ(layer.fStatusBar->fHelpText.Buffer(), "");
        EXPECT_STREQ(layer.fStatusBar->fInfoText.Buffer(), "");
        EXPECT_EQ(layer.SoundPlayer()->CountVoices(), 0);
        EXPECT_TRUE(InOrder(layer.fReceived, { 1103, 1000 })) << "playback stops, then the views update";
        // Without a document only the views go, and 1000 is sent all the same.
        layer.fReceived.clear();
        layer.ResetToolState();
        EXPECT_EQ(layer.fReceived.back(), 1000);
        // The reset left the layer without a document, so the window's own one is put back before
        // the run ends.
        layer.SetDocument(window.document);
    });
}

TEST_F(ToolScriptRun, ActivatingAToolShowsItsHelpGivesEveryViewItAndBuildsItsOptionRow)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ToolScript* pen = Tool(app, "Pen");
        // Tool gives null for a name that is not among the shown tools, and ActivateTool takes
        // null as "no tool". Stopping here keeps a missing Pen from being tested as that other
        // case.
        ASSERT_NE(pen, nullptr);
        layer.SetViewLayout(2);
        layer.ActivateTool(pen);
        EXPECT_EQ(layer.fActiveTool, pen);
        EXPECT_STREQ(layer.fStatusBar->fHelpText.Buffer(), "Pen help");
        EXPECT_STREQ(window.document->fCurrentTool.Buffer(), "Pen");
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(layer.fViews[i]->fTool, pen) << i;
            EXPECT_EQ(layer.fViews[i]->Cursor(), nullptr) << "the arrow for a tool without a cursor";
        }
        EXPECT_EQ(layer.FocusView(), layer.fActiveView);

        // The strip keeps its three, then the option row the tool's DoLayout filled.
        std::vector<QV_View*> children = StripChildren(layer);
        ASSERT_EQ(children.size(), 4u);
        EXPECT_EQ(std::vector<QV_View*>(children.begin(), children.begin() + 3),
                  (std::vector<QV_View*> { layer.fLibraryButton, layer.fWizardButton, layer.fBeginnerBox }));
        QV_LayoutView* row = layer.fToolOptions;
        ASSERT_EQ(children[3], row);
        ASSERT_EQ(row->CountChildren(), 2);
        EXPECT_EQ(row->Frame().left, 8);
        // The row is centred in the strip and raised by one pixel, with rounding only at the end.
        // A strip 41 high and a row 20 high give 20.5 - 10 - 1 = 9.5, which rounds to 10, while
        // whole-number division would give 9.
        const double top = layer.fToolStrip->Height() / 2.0 - row->Height() / 2.0 - 1.0;
        EXPECT_EQ(row->Frame().top, static_cast<int32_t>(std::lround(top)));
        auto* field = dynamic_cast<QV_TextControl*>(row->ChildAt(0));
        ASSERT_NE(field, nullptr);
        // The option widgets get consecutive messages in the order of the row: -10000 for the
        // first and -9999 for the second.
        EXPECT_EQ(field->fMessage, -10000);
        // The tool's widgets reach the layer, which hands them to the tool.
        layer.fReceived.clear();
        field->SendWhat(field->fMessage);
        // The cast relies on the second widget of the Pen's row being a button, so a change to the
        // order in the script's DoLayout has to be followed here.
        static_cast<QV_Button*>(row->ChildAt(1))->SendWhat(-9999);
        EXPECT_EQ(layer.fReceived, (std::vector<int32_t> { -10000, -9999 }));

        // A tool with a large picture and a cursor but no DoLayout: the picture, then an empty row.
        ToolScript* other = Tool(app, "Other");
        // Picture and cursor have to be in place before ActivateTool, which reads them to build
        // the strip and to set the views' cursors. The height of 16 comes back in the centring
        // check below.
        ASSERT_EQ(other->fLargeIcon.Allocate(20, 16, 32), 0);
        other->fCursor = new QV_Cursor(other->fLargeIcon, 0, 0);
        layer.ActivateTool(other);
        children = StripChildren(layer);
        // Five children are the three fixed ones, the picture and the row. The Pen's own row must
        // be gone, or there would be six.
        ASSERT_EQ(children.size(), 5u);
        auto* picture = dynamic_cast<QV_StaticPicture*>(children[3]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->fImage, &other->fLargeIcon);
        EXPECT_EQ(picture->Frame().left, 8);
        // Whole-number division drops a half pixel here, unlike the rounding for the option row: a
        // strip 41 high puts the picture at 12.
        EXPECT_EQ(picture->Frame().top, (layer.fToolStrip->Height() - 16) / 2);
        ASSERT_EQ(children[4], layer.fToolOptions);
        EXPECT_EQ(layer.fToolOptions->CountChildren(), 0);
        // With a picture the row starts 8 behind the picture's right edge; without one it stands
        // at 8 itself.
        EXPECT_EQ(layer.fToolOptions->Frame().left, picture->Frame().right + 8);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(layer.fViews[i]->Cursor(), other->fCursor) << i;

        // None: no help, no tool name, no row.
        layer.ActivateTool(nullptr);
        EXPECT_EQ(layer.fActiveTool, nullptr);
        EXPECT_STREQ(layer.fStatusBar->fHelpText.Buffer(), "");
        EXPECT_STREQ(window.document->fCurrentTool.Buffer(), "");
        // Back to three children means that the picture was removed together with the row.
        EXPECT_EQ(StripChildren(layer).size(), 3u);
        EXPECT_EQ(layer.fToolOptions, nullptr);
        EXPECT_EQ(layer.fViews[0]->fTool, nullptr);
    });
}

TEST_F(ToolScriptRun, InBeginnerModeAToolThatIsNoBeginnerScriptChangesNothing)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        ASSERT_TRUE(KavoGlobals::BeginnerMode);
        MainLayer& layer = *window.mainLayer;
        ToolScript* pen = Tool(app, "Pen");
        layer.ActivateTool(pen);
        // The copy holds the child pointers, so the later comparison covers which widgets stand in
        // the strip and in what order, not just how many there are.
        const std::vector<QV_View*> before = StripChildren(layer);
        layer.ActivateTool(Tool(app, "Expert"));
        EXPECT_EQ(layer.fActiveTool, pen);
        EXPECT_STREQ(layer.fStatusBar->fHelpText.Buffer(), "Pen help");
        EXPECT_STREQ(window.document->fCurrentTool.Buffer(), "Pen");
        EXPECT_EQ(StripChildren(layer), before);
        EXPECT_EQ(layer.fViews[0]->fTool, pen);

        // The same call succeeds once the mode is off, which shows that the mode held the tool
        // back and not the tool itself.
        KavoGlobals::BeginnerMode = false;
        layer.ActivateTool(Tool(app, "Expert"));
        EXPECT_EQ(layer.fActiveTool, Tool(app, "Expert"));
        // The flag is global and outlives this run, so it is switched back on; this test itself
        // starts by requiring it.
        KavoGlobals::BeginnerMode = true;
    });
}

TEST_F(ToolScriptRun, SelectToolByNameActivatesTheFirstEnabledToolOrRunsAButton)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ToolWnd* palette = window.toolPanel;
        ASSERT_NE(palette, nullptr);
        ToolScript* pen = Tool(app, "Pen");
        // A command is 3600 plus the tool's index among the shown tools, so index 2 gives 3602,
        // and 0 stands for no command. The rows share one layer and build on each other: Pen comes
        // first because the rows after it expect it to stay active, and the tracking tool comes
        // last because it replaces Pen. The row "pen" shows that case matters.
        const struct {
            const char* name;
            int32_t toPalette;
            int32_t toLayer;
            ToolScript* active;
        } cases[] = {
            { "Pen", 3600 + ShownIndex(app, "Pen"), 0, pen },
            { "Off", 0, 0, pen },
            { "Clear", 0, 3600 + ShownIndex(app, "Clear"), pen },
            { "Expert", 0, 0, pen },
            { "pen", 0, 0, pen },
            { "Nothing", 0, 0, pen },
            { "QV_VideoTracking", 3600 + ShownIndex(app, "QV_VideoTracking"), 0, Tool(app, "QV_VideoTracking") },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            palette->fToolCommands.clear();
            layer.fReceived.clear();
            layer.SelectToolByName(c.name);
            EXPECT_EQ(palette->fToolCommands, c.toPalette ? std::vector<int32_t> { c.toPalette } : std::vector<int32_t> {});
            // The layer may receive other messages as well, so only the expected code is counted.
            // When none is expected, the code 0 is counted and must be absent.
            EXPECT_EQ(std::count(layer.fReceived.begin(), layer.fReceived.end(), c.toLayer), c.toLayer ? 1 : 0);
            EXPECT_EQ(layer.fActiveTool, c.active);
            EXPECT_EQ(window.currentTool, c.active) << "the palette's button makes it the window's tool";
        }

        // Without a tools palette the tool is activated directly; without a document nothing is.
        window.toolPanel = nullptr;
        // The last row left the tracking tool active, so finding Pen afterwards is a real change.
        layer.SelectToolByName("Pen");
        EXPECT_EQ(layer.fActiveTool, pen);
        window.toolPanel = palette;
        KavoDoc* document = layer.fDocument;
        // Only the pointer is cleared, not the whole tool state as ResetToolState would do, so Pen
        // is still active and can be seen to stay.
        layer.fDocument = nullptr;
        layer.SelectToolByName("QV_TranslatePoints");
        EXPECT_EQ(layer.fActiveTool, pen);
        layer.fDocument = document;
    });
}

TEST_F(ToolScriptRun, ReselectToolRebuildsThePaletteWhenTheShownToolsChangeAndActivatesTheToolAgain)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        KavoGlobals::BeginnerMode = false;
        MainLayer& layer = *window.mainLayer;
        ToolWnd* palette = window.toolPanel;
        ASSERT_NE(palette, nullptr);
        // Turning beginner mode off can change which tools are shown. This first call lets the
        // palette take up that change, so that the next one finds an unchanged list.
        layer.ReselectTool();
        ToolScript* pen = Tool(app, "Pen");
        layer.ActivateTool(pen);

        // Unchanged tools: no 1007, no layout, the tool again through the palette.
        const int32_t layouts = palette->fLayouts;
        // The timeline panel serves as the listener for 1007: its count shows whether the message
        // went out to the window's panels.
        window.timelinePanel->fReceived.clear();
        palette->fToolCommands.clear();
        layer.ReselectTool();
        EXPECT_EQ(palette->fLayouts, layouts);
        EXPECT_EQ(std::count(window.timelinePanel->fReceived.begin(), window.timelinePanel->fReceived.end(), 1007), 0);
        EXPECT_EQ(palette->fToolCommands, (std::vector<int32_t> { 3600 + ShownIndex(app, "Pen") }));

        // A tool that stops being relevant changes the list.
        test::ToolScriptRun::RunLua(app, "function Other:IsRelevant() return false end");
        palette->fToolCommands.clear();
        layer.ReselectTool();
        EXPECT_EQ(Tool(app, "Other"), nullptr) << "no longer shown";
        EXPECT_EQ(palette->fLayouts, layouts + 1);
        EXPECT_EQ(std::count(window.timelinePanel->fReceived.begin(), window.timelinePanel->fReceived.end(), 1007), 1);
        // ShownIndex is asked after the rebuild, so it counts in the shorter list. If Other stood
        // before Pen, Pen moves from, say, 3603 to 3602, and a command with the old index would
        // pick another tool.
        EXPECT_EQ(palette->fToolCommands, (std::vector<int32_t> { 3600 + ShownIndex(app, "Pen") }))
            << "its index in the new list";
        EXPECT_EQ(layer.fActiveTool, pen);

        // A disabled tool is not activated again; without a palette the tool is activated directly.
        layer.ActivateTool(Tool(app, "Off"));
        // Cleared after the direct activation, so that only commands sent by ReselectTool could
        // show up.
        palette->fToolCommands.clear();
        layer.ReselectTool();
        EXPECT_TRUE(palette->fToolCommands.empty());
        layer.ActivateTool(pen);
        window.toolPanel = nullptr;
        layer.fActiveTool = pen;
        // The active tool is Pen before and after the call and proves nothing. The emptied help
        // text does, since activation fills it again.
        layer.fStatusBar->fHelpText = "";
        layer.ReselectTool();
        EXPECT_STREQ(layer.fStatusBar->fHelpText.Buffer(), "Pen help") << "activated again";
        window.toolPanel = palette;
        KavoGlobals::BeginnerMode = true;
    });
}

} // namespace

// The main layer's View and Animation commands: the active canvas's resets and outside views,
// the editor's switches, clearing and resetting animation with their questions, the layer's
// start time, the key dialogs and muting.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/canvas/canvasview.h"
#include "app/dialogs/poseblenddlog.h"
#include "app/dialogs/scalekeysdlog.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::MainLayerCommands;

// The angles in the table below are in radians, as fractions or multiples of this half turn.
constexpr float kPi = 3.14159265358979f;

TEST_F(MainLayerCommands, TheOutsideViewsTakeTheirOrbitAnglesWithPanZeroAndZoomOne)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        // The layer holds its active view as a KavoView; the pan, zoom, rotation and redraw count
        // used here are reached through CanvasView.
        auto* view = dynamic_cast<CanvasView*>(layer.fActiveView);
        ASSERT_NE(view, nullptr);
        // Four of the views keep the tilt at zero and differ by quarter turns of the pan: 0, half
        // pi, pi and minus half pi. The other two tilt a quarter turn either way and share a pan
        // of pi.
        const struct {
            int32_t what;
            float tilt;
            float pan;
        } cases[] = {
            { 3182, 0.0f, 0.0f },       { 3183, -kPi / 2.0f, kPi }, { 3184, 0.0f, kPi / 2.0f },
            { 3185, 0.0f, kPi },        { 3186, kPi / 2.0f, kPi },  { 3187, 0.0f, -kPi / 2.0f },
        };
        KavoDoc& doc = fixture.doc;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Pan, zoom and rotation are moved off their neutral values for each row. Otherwise
            // the values left by the row before would satisfy the checks without the command doing
            // anything.
            view->SetPan(QV_Vector2(3.0f, 4.0f));
            view->SetZoom(2.5f);
            view->SetRotation(1.0f);
            const int32_t redraws = view->fRedraws;
            Command(layer, c.what);
            EXPECT_TRUE(doc.IsOutsideViewEnabled());
            // The angles are kept per view of the document, so they are read at the index of its
            // current view.
            EXPECT_FLOAT_EQ(doc.fOutsideTilt[doc.fCurView], c.tilt);
            EXPECT_FLOAT_EQ(doc.fOutsidePan[doc.fCurView], c.pan);
            EXPECT_FLOAT_EQ(view->Pan().x, 0.0f);
            EXPECT_FLOAT_EQ(view->Pan().y, 0.0f);
            EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
            EXPECT_FLOAT_EQ(view->Rotation(), 0.0f);
            EXPECT_GT(view->fRedraws, redraws);
        }
        // Reset leaves the outside view for the camera frame.
        for (const int32_t what : { 3180, 3181 }) {
            // Each round enters an outside view anew, because the reset in the round before has
            // already left it.
            Command(layer, 3185);
            view->SetRotation(1.0f);
            Command(layer, what);
            EXPECT_FALSE(doc.IsOutsideViewEnabled()) << what;
            EXPECT_FLOAT_EQ(view->Rotation(), 0.0f) << what;
        }
    });
}

TEST_F(MainLayerCommands, TheViewSwitchesToggleTheirSettingsAndTheViewsFlags)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        // Each row pairs a command with the global setting it switches, so one loop can test them
        // all through the pointer.
        const struct {
            int32_t what;
            bool* flag;
        } switches[] = {
            { 3188, &KavoGlobals::GridOn },        { 3190, &KavoGlobals::GridSnapping },
            { 3191, &KavoGlobals::NTSCSafe },      { 3192, &KavoGlobals::HideOffscreen },
            { 3175, &KavoGlobals::HideControlledBones }, { 3200, &KavoGlobals::FrameSkipping },
            { 3214, &KavoGlobals::MuteSoundtrack },
        };
        for (const auto& s : switches) {
            SCOPED_TRACE(s.what);
            // The starting value is read instead of assumed, and the command is sent twice, so
            // every setting ends as it began and the order of the rows does not matter.
            const bool before = *s.flag;
            Command(layer, s.what);
            EXPECT_EQ(*s.flag, !before);
            Command(layer, s.what);
            EXPECT_EQ(*s.flag, before);
        }
        // The Animation menu's check follows frame skipping.
        Command(layer, 3200);
        int32_t index = -1;
        QV_Menu* menu = test::MenuHolding(layer.fMenuBar, 3200, index);
        ASSERT_NE(menu, nullptr);
        // The command was sent an odd number of times since the loop, so the check mark has to
        // match the new value, whichever it is.
        EXPECT_EQ(menu->IsCheckedAt(index), KavoGlobals::FrameSkipping);

        // Choosing the tracing picture is the main window's: it asks for the file.
        test::ShellDialogs::Current().requests.clear();
        Command(layer, 3193);
        ASSERT_EQ(test::ShellDialogs::Current().requests.size(), 1u);
        EXPECT_EQ(test::ShellDialogs::Current().requests[0].title, "Select Tracing Image");

        KavoView& view = *layer.fActiveView;
        const bool tracing = view.IsTracingOn();
        Command(layer, 3194);
        EXPECT_EQ(view.IsTracingOn(), !tracing);
        // No stereo separation: stereo stays off.
        fixture.doc.SetStereoSeparation(0.0f);
        Command(layer, 3195);
        EXPECT_FALSE(view.IsStereoOn());
        // The command that had no effect at a separation of 0 now switches stereo on, and a second
        // time off again.
        fixture.doc.SetStereoSeparation(0.05f);
        Command(layer, 3195);
        EXPECT_TRUE(view.IsStereoOn());
        Command(layer, 3195);
        EXPECT_FALSE(view.IsStereoOn());

        // Without an active view the view's own commands do nothing.
        KavoView* active = layer.fActiveView;
        // Only the layer's pointer is cleared. The view itself lives on and is kept in a local, so
        // its state can still be checked and the pointer restored.
        layer.fActiveView = nullptr;
        Command(layer, 3194);
        Command(layer, 3185);
        // Tracing was switched once further up, so the opposite of the first value is the
        // unchanged state here.
        EXPECT_EQ(active->IsTracingOn(), !tracing);
        EXPECT_FALSE(fixture.doc.IsOutsideViewEnabled());
        layer.fActiveView = active;
    });
}

TEST_F(MainLayerCommands, ClearingAGroupAsksAboutItsSubLayersAndClearsWithOrWithoutThem)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        // The answer is the index of the button, 0 for Yes and 1 for No. Command 3201 clears and
        // 3203 resets; the group itself is changed with either answer, and only the sub-layer
        // depends on it.
        const struct {
            int32_t what;
            int answer;
            bool childCleared;  // or reset
            const char* message;
            const char* detail;
        } cases[] = {
            { 3201, 0, true, "The selected layer may contain sub-layers.", "Do you want to clear the sub-layers too?" },
            { 3201, 1, false, "The selected layer may contain sub-layers.", "Do you want to clear the sub-layers too?" },
            { 3203, 0, true, "The selected layer may contain sub-layers.",
              "/Windows/MainLayer/ResetAllChennels2=Do you want to reset the sub-layers too?" },
            { 3203, 1, false, "The selected layer may contain sub-layers.",
              "/Windows/MainLayer/ResetAllChennels2=Do you want to reset the sub-layers too?" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.what) + (c.answer == 0 ? " yes" : " no"));
            // Each row gets its own document, since the commands change keys and the undo level is
            // expected to be exactly 1 afterwards.
            CommandDocument fresh;
            layer.SetDocument(&fresh.doc);
            // Group and sub-layer get the same key at frame 9, so the two can be compared after
            // the command.
            fresh.group->fRotationZ.SetValue(9, 1.0f);
            fresh.vector->fRotationZ.SetValue(9, 1.0f);
            // Frame 4 has no key yet, so a key found there later was set by the reset.
            fresh.doc.SetCurFrame(4);
            fresh.doc.SetSelLayer(fresh.group);
            test::ShellAlerts& alerts = test::ShellAlerts::Current();
            alerts.shown.clear();
            alerts.answers = { c.answer };
            Command(layer, c.what);
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].kind, 1);
            EXPECT_EQ(alerts.shown[0].message, c.message);
            EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string> { "Yes", "No" }));
            // One undo step covers the whole command, also when the sub-layers are included.
            EXPECT_EQ(fresh.doc.fUndoLevel, 1);
            // Clearing drops the key; resetting keys the frame-0 value at the layer's frame.
            auto done = [&c](AnimVal& channel) {
                // The && belongs to the second branch only: for 3201 the missing key at 9 is
                // enough, while for 3203 the key at 4 and its value of 0 are both needed.
                return c.what == 3201 ? !channel.HasKey(9) : channel.HasKey(4) && channel.GetValue(4) == 0.0f;
            };
            EXPECT_TRUE(done(fresh.group->fRotationZ));
            EXPECT_EQ(done(fresh.vector->fRotationZ), c.childCleared);
            // A detail that starts with a slash has the form key=text, and only the text behind
            // the equals sign is expected in the alert.
            if (std::string(c.detail).find('/') == 0) {
                // The literal text of the key, typing error included, is looked up and shown.
                EXPECT_EQ(alerts.shown[0].detail, "Do you want to reset the sub-layers too?");
            } else {
                EXPECT_EQ(alerts.shown[0].detail, c.detail);
            }
            // The row's document goes away at the end of this pass, so the layer is moved off it
            // first.
            layer.SetDocument(&fixture.doc);
        }
        // A vector layer has no sub-layers to ask about.
        test::ShellAlerts::Current().shown.clear();
        fixture.vector->fRotationZ.SetValue(9, 1.0f);
        Command(layer, 3201);
        EXPECT_TRUE(test::ShellAlerts::Current().shown.empty());
        EXPECT_FALSE(fixture.vector->fRotationZ.HasKey(9));
    });
}

// Both spellings of the key stand in the table with different texts, so the detail in the alert
// tells which one was looked up.
TEST_F(MainLayerCommands, TheResetKeyOfTheDialogIsReadFromTheStringTableAsWritten)
{
    // A table that names the misspelt key shows that exactly that key is looked up.
    test::WriteFile(fRoot + "/program/Resources/Strings/Strings.EN.txt",
                    "/Strings/OK=OK\n/Windows/MainLayer/ResetAllChennels2=Auch Unterebenen?\n"
                    "/Windows/MainLayer/ResetAllChannels2=Wrong key\n");
    // The table is written before WithDocument, so that it is in place when the command looks up
    // its texts.
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        fixture.doc.SetSelLayer(fixture.group);
        test::ShellAlerts::Current().shown.clear();
        Command(layer, 3203);
        ASSERT_EQ(test::ShellAlerts::Current().shown.size(), 1u);
        EXPECT_EQ(test::ShellAlerts::Current().shown[0].detail, "Auch Unterebenen?");
    });
}

TEST_F(MainLayerCommands, ClearingTheDocumentAsksAndOnlyYesForgetsTheHistory)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        KavoDoc& doc = fixture.doc;
        fixture.vector->fRotationZ.SetValue(9, 1.0f);
        // Two steps of history and a cleared dirty flag are the state that No must leave alone and
        // Yes must change.
        doc.PrepUndo(fixture.vector);
        doc.PrepUndo(fixture.vector);
        doc.fDirty = false;
        test::ShellAlerts& alerts = test::ShellAlerts::Current();
        alerts.shown.clear();
        // No is tested first because it leaves keys and history as they are, and the Yes that
        // follows can use the same document.
        alerts.answers = { 1 };
        Command(layer, 3202);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, "Are you sure you want to clear all animation from the document?");
        EXPECT_EQ(alerts.shown[0].detail, "This action cannot be undone.");
        EXPECT_EQ(doc.fUndoLevel, 2);
        EXPECT_TRUE(fixture.vector->fRotationZ.HasKey(9));
        EXPECT_FALSE(doc.fDirty);

        alerts.answers = { 0 };
        Command(layer, 3202);
        // The level falls from 2 to 0 instead of rising to 3: the command adds no step of its own
        // and drops the earlier ones.
        EXPECT_EQ(doc.fUndoLevel, 0);
        EXPECT_FALSE(doc.IsUndoable());
        EXPECT_FALSE(fixture.vector->fRotationZ.HasKey(9));
        EXPECT_TRUE(doc.fDirty);
    });
}

TEST_F(MainLayerCommands, TheLayerStartTimeMakesTheLayersFrameOneFallOnTheCurrentFrame)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd&) {
        fixture.bones->SetTimingOffset(5);
        // The offset is 1 minus the parent's offset minus the frame: at frame 12, 1 - 5 - 12 =
        // -16. Frame 0 is treated as frame 1, so both give 1 - 5 - 1 = -5. Frame 12 stands between
        // them, so the second -5 has to be worked out again and cannot be left over from the
        // first.
        const struct {
            int32_t frame;
            int32_t offset;
        } cases[] = { { 0, -5 }, { 12, 1 - 5 - 12 }, { 1, -5 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.frame);
            fixture.doc.SetCurFrame(c.frame);
            Command(layer, 3204);
            EXPECT_EQ(fixture.vector->TimingOffset(), c.offset);
        }
        // A layer at the top has no parent offset.
        fixture.doc.SetSelLayer(fixture.group);
        // With no parent offset to take away, frame 12 gives 1 - 12 = -11.
        fixture.doc.SetCurFrame(12);
        Command(layer, 3204);
        EXPECT_EQ(fixture.group->TimingOffset(), -11);
    });
}

TEST_F(MainLayerCommands, TheKeyDialogsLeaveTheDocumentOnCancelAndShowTheFramesOnOk)
{
    WithDocument([this](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        fixture.doc.SetCurFrame(7);
        for (const int32_t what : { 3207, 3208, 3210, 3176, 3211, 3153 }) {
            for (const int32_t answer : { MSG_CANCEL, MSG_OK }) {
                SCOPED_TRACE(std::to_string(what) + (answer == MSG_OK ? " OK" : " Cancel"));
                // The answer has to be registered before the command, since the dialog opens and
                // is ended while the command runs.
                test::ModalAnswer& shown = fAnswers.Answer(window, answer);
                const int32_t updates = window.layerPanel ? window.layerPanel->fUpdates : 0;
                Command(layer, what);
                EXPECT_TRUE(shown.fShown);
                EXPECT_EQ(fixture.doc.CurFrame(), 7);
                // OK shows the result; Nudge and Random Line Width update either way.
                const bool updated = answer == MSG_OK || what == 3211 || what == 3153;
                if (window.layerPanel) {
                    // Comparing with the expected flag tests both directions: an update must come
                    // where one is due, and must not come on Cancel for the other dialogs.
                    EXPECT_EQ(window.layerPanel->fUpdates > updates, updated);
                }
            }
        }
        // Select All Keyframes is the timeline's.
        ASSERT_NE(window.timelinePanel, nullptr);
        window.timelinePanel->fReceived.clear();
        Command(layer, 3206);
        // The whole list is compared, so the timeline has to receive 3206 once and nothing else.
        EXPECT_EQ(window.timelinePanel->fReceived, std::vector<int32_t> { 3206 });

        // Blend Morphs needs two entries to show anything.
        int32_t entries = 0;
        {
            // This dialog is never shown; it is built only to count its entries and deleted again.
            // The check below makes sure that the document really has fewer than two, or the
            // command would rightly open the dialog.
            auto* probe = new PoseBlendDlog(&fixture.doc, &window);
            entries = probe->CountEntries();
            delete probe;
        }
        ASSERT_LT(entries, 2);
        test::ModalAnswer& unseen = fAnswers.Answer(window, MSG_OK);
        Command(layer, 3209);
        EXPECT_FALSE(unseen.fShown);
        // The answer left waiting ends the next dialog instead.
        Command(layer, 3207);
        EXPECT_TRUE(unseen.fShown);
    });
}

} // namespace

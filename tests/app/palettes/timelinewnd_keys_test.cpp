// The timeline's keyframe menu on a fixture document: modes set through the active action with
// one undo level, keys added on every sub-channel, the noisy and cycle dialogs it opens, and
// where layer and camera keys land in the cache.
#include <vector>

#include "app/dialogs/interpdlogs.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/channels/interpsetting.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/timelinefixture.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;

// The setting starts zeroed, so a field that GetKeyInterp does not fill reads as zero and not as
// leftover memory.
InterpSetting KeyInterp(AnimVal& channel, int32_t frame)
{
    InterpSetting setting {};
    channel.GetKeyInterp(frame, setting);
    return setting;
}

// A layer key's cell is its channel frame minus the timing offset: 20 - (-5) = 25 at first, then
// 20 - 5 = 15. The row with id 10100 holds camera keys, which ignore the offset.
TEST_F(MainWindowRun, TimelineLayerKeysShiftByTheTimingOffsetAndCameraKeysDoNot)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000, 10100 }));
        fixture.layer->SetTimingOffset(-5);
        for (int32_t row : { 0, 1 }) {
            fixture.layer->Keys(row).SetValue(0, 1);
            fixture.layer->Keys(row).SetValue(20, 2);
        }
        TimelineWnd timeline(&window, &fixture.document);
        EXPECT_TRUE(timeline.Cache().Flags(0, 25) & KEY_EXISTS) << "layer key at channel frame 20";
        EXPECT_FALSE(timeline.Cache().Flags(0, 20) & KEY_EXISTS);
        EXPECT_TRUE(timeline.Cache().Flags(1, 20) & KEY_EXISTS) << "camera keys stay at their frame";
        EXPECT_FALSE(timeline.Cache().Flags(1, 25) & KEY_EXISTS);

        fixture.layer->SetTimingOffset(5);
        // The offset was changed directly on the layer, so the timeline needs this message before
        // its cells follow.
        Post(timeline, 1006);
        EXPECT_TRUE(timeline.Cache().Flags(0, 15) & KEY_EXISTS);
        // Here the cell would be 0 - 5 = -5, so the key is left out and not moved to the first
        // cell.
        EXPECT_EQ(timeline.Cache().Flags(0, 0), 0) << "the frame-0 key would fall below cell 0";
        EXPECT_TRUE(timeline.IsRowShown(0)) << "the row keeps counting both keys";
    });
}

TEST_F(MainWindowRun, TimelineModesGoIntoTheActiveActionWithOneUndoLevel)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        AnimVal& keys = fixture.layer->Keys(0);
        keys.SetValue(0, 0);
        keys.SetValue(10, 1);
        // From here on SetValue writes the action's keys: the channel's own lie at 0 and 10, the
        // action's at 0 and 4. The differing frames tell the two sets apart below.
        keys.ActivateAction("walk");
        keys.SetValue(0, 5);
        keys.SetValue(4, 6);
        TimelineWnd timeline(&window, &fixture.document);
        ASSERT_TRUE(timeline.Cache().Flags(0, 4) & KEY_EXISTS) << "the action's keys are shown";
        // Setting keys directly opens no undo level, so the single level found later comes from
        // the menu command.
        ASSERT_FALSE(fixture.document.IsUndoable());

        Post(timeline, 3206);
        // Emptied after the selection, so the list compared below holds just what the mode command
        // sends.
        timeline.fSent.clear();
        Post(timeline, 7027);
        EXPECT_EQ(keys.ActiveAction()->GetKeyInterpMode(4), INTERP_STEP);
        EXPECT_EQ(timeline.Cache().Mode(0, 4), INTERP_STEP);
        // The action's mode has to be read before this call; afterwards the same channel calls
        // reach the channel's own keys.
        keys.ClearActiveAction();
        EXPECT_NE(keys.GetKeyInterpMode(10), INTERP_STEP) << "the channel's own keys are left";
        EXPECT_EQ(timeline.fSent, (std::vector<int32_t> { 1001, 1000 }));
        EXPECT_TRUE(fixture.document.IsUndoable());
        fixture.document.Undo();
        EXPECT_FALSE(fixture.document.IsUndoable()) << "one level";
    });
}

TEST_F(MainWindowRun, TimelineAddKeyframeKeysEverySubChannelWithItsOwnValue)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        std::vector<RowsLayer::Group> groups = Ids({ 10000 });
        groups[0].subChannels = 2;
        Fixture fixture(groups);
        // The end values 20 and -40 make the two curves differ at frame 5; on a straight line they
        // would be 5 and -10. A key written with the other sub-channel's value would therefore be
        // noticed.
        for (int32_t sub : { 0, 1 }) {
            fixture.layer->Keys(0, sub).SetValue(0, 0);
            fixture.layer->Keys(0, sub).SetValue(20, sub == 0 ? 20.0f : -40.0f);
        }
        TimelineWnd timeline(&window, &fixture.document);
        // Read before the command, because the new key must freeze the value each curve already
        // had at frame 5.
        const float before[2] = { fixture.layer->Keys(0, 0).GetValue(5), fixture.layer->Keys(0, 1).GetValue(5) };
        ASSERT_NE(before[0], before[1]);
        // The command takes its target from these two fields, so they are set before it is posted.
        timeline.fMenuRow = 0;
        timeline.fMenuFrame = 5;
        Post(timeline, 7023);
        for (int32_t sub : { 0, 1 }) {
            EXPECT_TRUE(fixture.layer->Keys(0, sub).HasKey(5)) << sub;
            EXPECT_FLOAT_EQ(fixture.layer->Keys(0, sub).GetValue(5), before[sub]) << sub;
        }
        EXPECT_TRUE(fixture.document.IsUndoable());

        // The fixture has a single row, so 7 is out of range. The count stays at three keys: 0, 5
        // and 20.
        timeline.fMenuRow = 7;
        Post(timeline, 7023);
        EXPECT_EQ(fixture.layer->Keys(0, 0).CountKeys(), 3) << "a row beyond the rows adds nothing";
    });
}

// The dialogs the menu opens, answered inside their modal loop.
TEST_F(MainWindowRun, TimelineNoisyAndCycleDialogsStartFromTheKeysAndApplyOnOK)
{
    // Declared outside the app run and captured by reference, so it outlives the dialogs it
    // answers.
    test::ModalAnswers answers;
    RunApp([&answers](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000, 10001 }));
        fixture.layer->SetTimingOffset(4);
        for (int32_t row : { 0, 1 }) {
            fixture.layer->Keys(row).SetValue(0, 0);
            fixture.layer->Keys(row).SetValue(20, 1);
        }
        TimelineWnd timeline(&window, &fixture.document);
        AnimVal& first = fixture.layer->Keys(0);

        // Keys that are not all noisy: the defaults, and OK stores the reciprocal of the scale.
        float shownAmplitude = 0;
        float shownScale = 0;
        // Registered before the message that opens the dialog: the dialog runs inside Post, which
        // does not return until it has been answered. The values shown are copied out and checked
        // afterwards.
        answers.Answer<NoiseDlog>(window, [&](NoiseDlog& dialog) {
            shownAmplitude = dialog.fAmplitudeField->FloatValue();
            shownScale = dialog.fScaleField->FloatValue();
            return MSG_OK;
        });
        // Selects both rows, so OK makes the keys of row 1 noisy as well, and row 0 enters the
        // next step with b = 0.5.
        Post(timeline, 3206);
        Post(timeline, 7028);
        EXPECT_FLOAT_EQ(shownAmplitude, 0.1f);
        EXPECT_FLOAT_EQ(shownScale, 2.0f);
        EXPECT_EQ(KeyInterp(first, 20).interpMode, INTERP_NOISY);
        EXPECT_FLOAT_EQ(KeyInterp(first, 20).val1, 0.1f);
        // The scale of 2 is stored as 1 / 2.
        EXPECT_FLOAT_EQ(KeyInterp(first, 20).val2, 0.5f);

        // Noisy keys with b = 0.5 and 0.25 show the scale 1 / 0.375; Cancel keeps the keys.
        for (int32_t frame : { 0, 20 })
            fixture.layer->Keys(1).SetKeyInterp(frame, INTERP_NOISY, 0.1f, 0.25f);
        answers.Answer<NoiseDlog>(window, [&](NoiseDlog& dialog) {
            shownScale = dialog.fScaleField->FloatValue();
            return MSG_CANCEL;
        });
        Post(timeline, 3206);
        Post(timeline, 7028);
        // The stored values are averaged first and then inverted: (0.5 + 0.25) / 2 = 0.375, shown
        // as about 2.67. Averaging the scales 2 and 4 would show 3.
        EXPECT_NEAR(shownScale, 1.0f / 0.375f, 1e-3f);
        EXPECT_FLOAT_EQ(KeyInterp(fixture.layer->Keys(1), 20).val2, 0.25f);

        // The cycle dialog opens absolute with 1; relative 12 and absolute 10 come back as the
        // two values, the absolute target moved into the layer's time.
        struct Case {
            bool relative;
            const char* typed;
            int32_t answer;
            int32_t mode;
            // Expected val1 and val2: a relative cycle fills a, an absolute one fills b, and the
            // unused one is -1.
            float a, b;
        };
        // The order matters, since the cancelled third case expects what the second left behind.
        // Typing an absolute 10 stores 10 + 4 = 14 because of the timing offset set above.
        const Case cases[] = {
            { true, "12", MSG_OK, INTERP_CYCLE, 12.0f, -1.0f },
            { false, "10", MSG_OK, INTERP_CYCLE, -1.0f, 14.0f },
            { true, "3", MSG_CANCEL, INTERP_CYCLE, -1.0f, 14.0f },
        };
        for (const Case& c : cases) {
            // Reset for each case, so a dialog that never opens fails the check and does not pass
            // on the previous result.
            bool openedAbsoluteWithOne = false;
            answers.Answer<CycleDlog>(window, [&](CycleDlog& dialog) {
                // Holds in the third case too, when the key already stores 14: the dialog does not
                // start from the key's own cycle.
                openedAbsoluteWithOne = dialog.fAbsolute->Value() && dialog.fValueField->IntValue() == 1;
                // Both buttons are set, so exactly one is on whether or not setting one changes
                // the other.
                dialog.fRelative->SetValue(c.relative);
                dialog.fAbsolute->SetValue(!c.relative);
                dialog.fValueField->SetValue(c.typed);
                return c.answer;
            });
            Post(timeline, 3206);
            Post(timeline, 7029);
            EXPECT_TRUE(openedAbsoluteWithOne) << c.typed;
            const InterpSetting setting = KeyInterp(first, 20);
            EXPECT_EQ(setting.interpMode, c.mode) << c.typed;
            EXPECT_FLOAT_EQ(setting.val1, c.a) << c.typed;
            EXPECT_FLOAT_EQ(setting.val2, c.b) << c.typed;
        }
    });
}

} // namespace

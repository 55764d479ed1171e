// The main layer's frame fields, stepping commands and what follows a change of frame.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"

namespace {

using test::CommandDocument;
using test::CountOf;
using test::MainLayerCommands;

// The timecode switch is global. It is saved before a test changes it and restored in TearDown,
// which also runs when an ASSERT ends a test early, so later tests do not inherit it.
class FrameCommands : public MainLayerCommands {
protected:
    void SetUp() override
    {
        MainLayerCommands::SetUp();
        fSmpte = KavoGlobals::UseSMPTE;
    }
    void TearDown() override
    {
        KavoGlobals::UseSMPTE = fSmpte;
        MainLayerCommands::TearDown();
    }
    bool fSmpte = false;
};

TEST_F(FrameCommands, TheFrameFieldsAreClampedAndReadAsTimecodes)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        KavoDoc& doc = fixture.doc;
        ASSERT_NE(layer.fFrameField, nullptr);
        ASSERT_NE(layer.fEndFrameField, nullptr);
        // A value outside the range is brought to its nearest end: 5000 becomes 3000 and -3
        // becomes 0. The timecode stands for one second and no frames, which is frame 24 at the
        // document's 24 frames a second.
        const struct {
            const char* text;
            bool smpte;
            int32_t frame;
        } frames[] = { { "5000", false, 3000 }, { "-3", false, 0 }, { "17", false, 17 }, { "00:00:01:00", true, 24 } };
        for (const auto& c : frames) {
            SCOPED_TRACE(c.text);
            // The switch is set before the command, which reads the field's text as a plain number
            // or as a timecode depending on it.
            KavoGlobals::UseSMPTE = c.smpte;
            layer.fFrameField->SetValue(c.text);
            const size_t mark = layer.fReceived.size();
            Command(layer, 3001);
            EXPECT_EQ(doc.CurFrame(), c.frame);
            const std::vector<int32_t> sent = ReceivedSince(layer, mark);
            // The size is asserted before the list is indexed. The first entry is 3001 itself and
            // the second must be 1004, so the frame change is announced before anything else.
            ASSERT_GE(sent.size(), 3u);
            EXPECT_EQ(sent[1], 1004);
            // The move from 17 to 24 neither leaves nor reaches frame 0, so the 1000 expected
            // there does not depend on such a change.
            EXPECT_GE(CountOf(sent, 1000), 1);
        }

        // The last row left timecodes on, while the end frames below are plain numbers.
        KavoGlobals::UseSMPTE = false;
        doc.SetStartFrame(12);
        // 1006 reaches the main window, which updates the palettes.
        TimelineWnd* timeline = window.timelinePanel;
        // With the start at 12, an end of 5 is raised to 12, 4000 is lowered to 3000 and 48 is
        // kept.
        const struct {
            const char* text;
            int32_t end;
        } ends[] = { { "5", 12 }, { "4000", 3000 }, { "48", 48 } };
        for (const auto& c : ends) {
            SCOPED_TRACE(c.text);
            layer.fEndFrameField->SetValue(c.text);
            timeline->fReceived.clear();
            const size_t mark = layer.fReceived.size();
            Command(layer, 3002);
            EXPECT_EQ(doc.EndFrame(), c.end);
            const std::vector<int32_t> sent = ReceivedSince(layer, mark);
            EXPECT_EQ(CountOf(sent, 1004), 1);
            EXPECT_GE(CountOf(sent, 1000), 1);
            EXPECT_EQ(CountOf(timeline->fReceived, 1006), 1);
        }
    });
}

TEST_F(FrameCommands, AFrameChangeReachesTheTimelineTheFieldAndTheStatusBar)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        KavoDoc& doc = fixture.doc;
        TimelineWnd* timeline = window.timelinePanel;
        ASSERT_NE(timeline, nullptr);
        // The layer compares the new frame with fLastFrame, so this makes the first row, frame 12,
        // count as leaving frame 0.
        layer.fLastFrame = 0;
        const struct {
            int32_t frame;
            bool smpte;
            bool reselects;
            const char* field;
        } cases[] = {
            { 12, false, true, "12" }, { 13, false, false, "13" }, { 0, false, true, "0" }, { 24, true, true, nullptr }
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.frame);
            KavoGlobals::UseSMPTE = c.smpte;
            doc.SetCurFrame(c.frame);
            // The frame is already set when the mark is taken, so only what follows from 1004 is
            // counted.
            const size_t mark = layer.fReceived.size();
            Command(layer, 1004);
            const std::vector<int32_t> sent = ReceivedSince(layer, mark);
            EXPECT_EQ(CountOf(sent, 1000), c.reselects ? 1 : 0) << "only leaving or reaching frame 0 reselects";
            EXPECT_EQ(layer.fLastFrame, c.frame);
            EXPECT_EQ(timeline->ShownFrame(), c.frame);
            EXPECT_FALSE(timeline->fShownPlaying);
            QV_String timecode;
            doc.FrameToTimecode(c.frame, timecode);
            EXPECT_EQ(std::string(layer.fFrameField->Value()), c.field ? c.field : timecode.Buffer());
            // The status bar shows the frame number even in the row where the field shows a
            // timecode.
            EXPECT_EQ(std::string(layer.fStatusBar->fInfoText.Buffer()), "Frame: " + std::to_string(c.frame));
        }
        // While playing the bar shows the measured rate.
        KavoGlobals::UseSMPTE = false;
        layer.fPlaying = true;
        // The rate is rounded and not cut off: 23.6 reads as 24.
        layer.fMeasuredFps = 23.6f;
        Command(layer, 1004);
        layer.fPlaying = false;
        EXPECT_EQ(std::string(layer.fStatusBar->fInfoText.Buffer()), "24 fps");
        EXPECT_TRUE(timeline->fShownPlaying);
    });
}

TEST_F(FrameCommands, SteppingCommandsMoveTheFrameAndUpdateAllViewsAtTheEnds)
{
    WithDocument([](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        KavoDoc& doc = fixture.doc;
        TimelineWnd* timeline = window.timelinePanel;
        ASSERT_NE(timeline, nullptr);
        doc.SetEndFrame(40);
        // UpdateAllViews sends the timeline 1006 or 1007: how often it was reached.
        const auto updates = [&] { return CountOf(timeline->fReceived, 1006) + CountOf(timeline->fReceived, 1007); };
        // All views are updated when a step reaches or leaves frame 0, as in 1 to 0 and 0 to 1,
        // and when 1106 jumps from 3 to the end at 40. Steps from 5 to 4 or 1 to 2 send only 1004,
        // and stepping back at frame 0 sends nothing.
        const struct {
            int32_t command;
            int32_t from;
            int32_t to;
            bool updatesAll;
        } cases[] = {
            { 1101, 9, 0, true },  { 1102, 0, 0, false }, { 1102, 1, 0, true },  { 1102, 5, 4, false },
            { 1105, 0, 1, true },  { 1105, 1, 2, false }, { 1106, 3, 40, true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.command) + " from " + std::to_string(c.from));
            doc.SetCurFrame(c.from);
            timeline->fReceived.clear();
            const size_t mark = layer.fReceived.size();
            Command(layer, c.command);
            EXPECT_EQ(doc.CurFrame(), c.to);
            const std::vector<int32_t> sent = ReceivedSince(layer, mark);
            EXPECT_EQ(CountOf(sent, 1004), c.from == c.to ? 0 : 1);
            EXPECT_EQ(updates() > 0, c.updatesAll);
        }

        // An action's end is its duration.
        KavoLayer* current = doc.fSelLayer;
        current->ActivatePose("Wave", true);
        // The key at frame 7 gives the action its duration, so 1106 has to stop at 7 and not at
        // the document's end of 40.
        current->fTranslation.SetValue(7, QV_Vector3(0.5f, 0.0f, 0.0f));
        doc.SetCurFrame(2);
        Command(layer, 1106);
        EXPECT_EQ(doc.CurFrame(), 7);
        current->ActivatePose("", false);

        // The keyframe commands go to the timeline.
        timeline->fReceived.clear();
        // The layer passes both commands on, and each must reach the timeline exactly once.
        Command(layer, 1100);
        Command(layer, 1107);
        EXPECT_EQ(CountOf(timeline->fReceived, 1100), 1);
        EXPECT_EQ(CountOf(timeline->fReceived, 1107), 1);
    });
}

} // namespace

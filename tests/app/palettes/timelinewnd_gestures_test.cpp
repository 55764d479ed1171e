// Presses on the docked timeline outside the key drags: the play range and the document's frame
// range in the ruler, the layer-offset drag and scrubbing, the row-icon column, visibility
// clicks, the rubber band, the keyframe menu and the sequencer lanes.
#include <cstring>
#include <vector>

#include "app/mainlayer/mainlayer.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinegesturefixture.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;
using Codes = std::vector<int32_t>;

// One press in a ruler table. The button is handed to the stage as it is: in the cases below 1
// sets a start and 2 an end.
struct Press {
    int32_t button;
    int32_t frame;
};

// A value of -1 means not set. A press that would leave the start after the end keeps the new
// value and clears the other: start 50, then end 20, leaves -1 and 20. The same frame for both
// clears both, and frame 0 sets nothing.
TEST_F(MainWindowRun, TimelineRulerSetsThePlayRangeWithControl)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            std::vector<Press> presses;
            int32_t start;
            int32_t end;
        };
        const Case cases[] = {
            { "start then an end before it", { { 1, 50 }, { 2, 20 } }, -1, 20 },
            { "end then a start after it", { { 2, 30 }, { 1, 40 } }, 40, -1 },
            { "both", { { 1, 10 }, { 2, 30 } }, 10, 30 },
            { "the start's frame again", { { 1, 10 }, { 2, 10 } }, -1, -1 },
            { "the end's frame again", { { 2, 30 }, { 1, 30 } }, -1, -1 },
            { "below frame 1", { { 1, 0 } }, -1, -1 },
        };
        GestureStage stage(window);
        for (const Case& c : cases) {
            // The range is static and outlives the case, so it is cleared before the next presses.
            TimelineWnd::PlaybackRangeStart = TimelineWnd::PlaybackRangeEnd = -1;
            for (const Press& press : c.presses) {
                stage.Press(stage.X(press.frame), stage.RulerY(), press.button, MODIFIER_CONTROL);
                stage.Release(stage.X(press.frame), stage.RulerY(), press.button, MODIFIER_CONTROL);
            }
            EXPECT_EQ(TimelineWnd::PlaybackRangeStart, c.start) << c.what;
            EXPECT_EQ(TimelineWnd::PlaybackRangeEnd, c.end) << c.what;
            EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel) << c.what;
        }
    });
}

// A press that would cross the range sets the other end instead. With 5 to 48, an end at 2 lies
// before the start, so 2 becomes the start and 48 stays; a start at 60 becomes the end and 5
// stays.
TEST_F(MainWindowRun, TimelineRulerSetsTheDocumentRangeWithAlt)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            Press press;
            int32_t start;
            int32_t end;
        };
        const Case cases[] = {
            { "a new start", { 1, 10 }, 10, 48 },
            { "a new end", { 2, 30 }, 5, 30 },
            { "an end before the start moves the start", { 2, 2 }, 2, 48 },
            { "a start after the end moves the end", { 1, 60 }, 5, 60 },
        };
        GestureStage stage(window);
        for (const Case& c : cases) {
            stage.document.SetStartFrame(5);
            stage.document.SetEndFrame(48);
            // Both records are cleared right before the press, so that nothing from setting up the
            // range is counted.
            stage.document.fDirty = false;
            stage.timeline.fSent.clear();
            stage.Press(stage.X(c.press.frame), stage.RulerY(), c.press.button, MODIFIER_ALT);
            EXPECT_EQ(stage.document.StartFrame(), c.start) << c.what;
            EXPECT_EQ(stage.document.EndFrame(), c.end) << c.what;
            EXPECT_EQ(stage.timeline.EndFrame(), c.end) << c.what;
            EXPECT_TRUE(stage.document.fDirty) << c.what;
            // The check comes before the release, so the change and its single message belong to
            // the press.
            EXPECT_EQ(stage.timeline.fSent, Codes { 1000 }) << c.what;
            stage.Release(stage.X(c.press.frame), stage.RulerY(), c.press.button, MODIFIER_ALT);
        }
    });
}

// A key's cell is its channel frame minus the offset. Dragging from 10 to 14 lowers the offset by
// 4, and the key on channel frame 10 then shows at 10 + 4 = 14.
TEST_F(MainWindowRun, TimelineRulerDragsTheLayerOffsetWithTheRightButton)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        stage.Press(stage.X(10), stage.RulerY(), MOUSE_BUTTON_RIGHT);
        EXPECT_TRUE(stage.timeline.fDraggingOffset);
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel + 1) << "undo at the press";
        for (int32_t f = 11; f <= 14; ++f)
            stage.Move(stage.X(f), stage.RulerY());
        stage.Release(stage.X(14), stage.RulerY(), MOUSE_BUTTON_RIGHT);
        EXPECT_FALSE(stage.timeline.fDraggingOffset);
        EXPECT_EQ(stage.layer->TimingOffset(), -4) << "the keys follow the pointer";
        EXPECT_TRUE(stage.Exists(stage.translationRow, 14));
        EXPECT_TRUE(stage.UndoesToTheStart());

        // Not while an action is edited.
        stage.layer->ActivatePose("walk", true);
        stage.Rebuild();
        const int32_t level = stage.document.fUndoLevel;
        stage.Press(stage.X(10), stage.RulerY(), MOUSE_BUTTON_RIGHT);
        stage.Move(stage.X(14), stage.RulerY());
        stage.Release(stage.X(14), stage.RulerY(), MOUSE_BUTTON_RIGHT);
        EXPECT_EQ(stage.document.fUndoLevel, level);
        stage.layer->ActivatePose("", false);
        // The undo check above already brought the offset back to 0, so 0 here means that the
        // refused drag moved nothing.
        EXPECT_EQ(stage.layer->TimingOffset(), 0);
    });
}

// The scrub sends 1103 and 1004 at the press, 1004 for a new frame, then 1103, 1000 and 1001 at
// the release. The second move to 6 sends nothing, so the three moves add just two messages.
TEST_F(MainWindowRun, TimelineRulerScrubsTheCurrentFrameWithTheLeftButton)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        // The sound sits on a layer that is not selected during the scrub, so finding it in the
        // voice list proves that the soundtrack does not depend on the selection.
        auto* sound = new AudioLayer;
        FillSine(*(sound->fSound = new QV_SoundFile));
        stage.document.AddLayer(sound);
        stage.document.SetSelLayer(stage.layer);
        stage.Rebuild();
        window.mainLayer->fVoiceLayers.clear();

        stage.Press(stage.X(5), stage.RulerY());
        EXPECT_EQ(window.mainLayer->fVoiceLayers, std::vector<AudioLayer*> { sound }) << "the soundtrack is rebuilt";
        EXPECT_EQ(stage.document.CurFrame(), 5);
        EXPECT_EQ(stage.timeline.fSent, (Codes { 1103, 1004 }));
        stage.Move(stage.X(6), stage.RulerY());
        stage.Move(stage.X(6), stage.RulerY());
        stage.Move(stage.X(8), stage.RulerY());
        EXPECT_EQ(stage.document.CurFrame(), 8);
        stage.Release(stage.X(8), stage.RulerY());
        EXPECT_EQ(stage.timeline.fSent, (Codes { 1103, 1004, 1004, 1004, 1103, 1000, 1001 }));
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel);
    });
}

// An x of 5 falls in the icon column, left of the key area. One press selects the row's cells from
// 0 to the last, with or without keys, and a second one takes them out again.
TEST_F(MainWindowRun, TimelineRowIconSelectsOrDeselectsItsWholeRow)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        const int32_t row = stage.translationRow;
        const int32_t last = stage.timeline.Cache().Length() - 1;
        stage.Press(5, stage.Y(row));
        stage.Release(5, stage.Y(row));
        for (int32_t cell : { 0, 5, 10, last })
            EXPECT_TRUE(stage.Selected(row, cell)) << cell;
        EXPECT_FALSE(stage.Selected(stage.scaleRow, 0)) << "that row only";
        stage.Press(5, stage.Y(row));
        stage.Release(5, stage.Y(row));
        for (int32_t cell : { 0, 5, 10, last })
            EXPECT_FALSE(stage.Selected(row, cell)) << cell;

        // With no button held the column names the row under the pointer.
        stage.Move(5, stage.Y(stage.scaleRow));
        // Without this check an empty name would match an empty tip and prove nothing.
        ASSERT_FALSE(stage.timeline.Row(stage.scaleRow).name.IsEmpty());
        EXPECT_EQ(stage.timeline.RowNameTip().fText, stage.timeline.Row(stage.scaleRow).name);
        EXPECT_EQ(stage.timeline.RowNameTip().fWindow, &window);
    });
}

// The click writes a key with the opposite value at the cell, here false at 5 between the keys at
// 0 and 40. This happens at the press, so the keys and messages are checked before the release.
TEST_F(MainWindowRun, TimelineVisibilityClickTogglesTheFlagWithAKey)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        const int32_t row = stage.visibilityRow;
        ASSERT_TRUE(stage.timeline.IsRowShown(row));
        ASSERT_TRUE(stage.timeline.Row(row).clickToggles);
        stage.Press(stage.X(5), stage.Y(row));
        EXPECT_EQ(KeyFrames(stage.layer->fVisibility), (std::vector<int32_t> { 0, 5, 40 }));
        EXPECT_FALSE(stage.layer->fVisibility.GetValue(5));
        EXPECT_TRUE(stage.Exists(row, 5));
        EXPECT_EQ(stage.timeline.fSent, (Codes { 1001, 1000 }));
        stage.Release(stage.X(5), stage.Y(row));
        EXPECT_TRUE(stage.UndoesToTheStart());

        // On an audio layer the sound strip is measured again.
        auto* sound = new AudioLayer;
        sound->fVisibility.SetValue(40, true);
        stage.document.AddLayer(sound);
        stage.document.SetSelLayer(sound);
        stage.Rebuild();
        ASSERT_FALSE(stage.timeline.HasAudioLevels());
        // The sound is attached after Rebuild, while the levels are still missing, so finding them
        // after the click shows that the click measured them.
        FillSine(*(sound->fSound = new QV_SoundFile));
        const int32_t audioRow = RowOf(stage.timeline, 10012);
        stage.Click(audioRow, 30);
        EXPECT_FALSE(sound->fVisibility.GetValue(30));
        EXPECT_TRUE(stage.timeline.HasAudioLevels());
    });
}

// The palette's pixels in the layer's back image.
std::vector<uint8_t> Pixels(GestureStage& stage)
{
    // The bytes are gathered row by row, four to a pixel, without those beyond the image. An empty
    // result means that the buffer could not be had, which a caller has to rule out before
    // comparing. Two results can be compared just as long as the window keeps its place and size.
    QV_PixelBuffer pixels;
    std::vector<uint8_t> bytes;
    if (stage.timeline.FindLayer()->BackImage().GetPixelBuffer(pixels) != 0)
        return bytes;
    const QV_Rect frame = stage.timeline.WindowRect();
    for (int32_t y = frame.top; y <= frame.bottom; ++y) {
        for (int32_t x = frame.left; x <= frame.right; ++x) {
            if (pixels.Contains(x, y))
                bytes.insert(bytes.end(), pixels.PixelAt(x, y), pixels.PixelAt(x, y) + 4);
        }
    }
    return bytes;
}

// The band runs from cell 5 to 9, and cell 10, selected beforehand, lies just outside it. With
// shift that cell stays selected; without shift the band replaces the old selection.
TEST_F(MainWindowRun, TimelineRubberBandTogglesTheCellsItCoversAndLeavesNoTrace)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        for (bool shift : { true, false }) {
            GestureStage stage(window);
            const int32_t top = stage.translationRow;
            const int32_t bottom = stage.scaleRow;
            stage.Click(top, 10);
            stage.timeline.Render();
            const std::vector<uint8_t> before = Pixels(stage);
            ASSERT_FALSE(before.empty());
            const int32_t modifiers = shift ? MODIFIER_SHIFT : 0;
            stage.Press(stage.X(5), stage.Y(top), MOUSE_BUTTON_LEFT, modifiers);
            EXPECT_EQ(stage.timeline.CurrentGesture(), TimelineWnd::GESTURE_BAND);
            stage.Move(stage.X(9), stage.Y(bottom), modifiers);
            EXPECT_NE(Pixels(stage), before) << "the band shows";
            stage.Release(stage.X(9), stage.Y(bottom), MOUSE_BUTTON_LEFT, modifiers);
            for (int32_t row = 0; row < stage.timeline.RowCount(); ++row) {
                for (int32_t cell = 3; cell <= 11; ++cell) {
                    const bool inBand = (row == top || row == bottom) && cell >= 5 && cell <= 9;
                    const bool kept = shift && row == top && cell == 10;
                    EXPECT_EQ(stage.Selected(row, cell), inBand || kept) << row << ", " << cell << (shift ? " shift" : "");
                }
            }
            // The picture is compared for the shift run alone: without shift the key at 10 loses
            // its selection and may look different. The covered cells hold no keys in either row,
            // so selecting them does not alter the picture.
            if (shift) {
                stage.timeline.Render();
                EXPECT_EQ(Pixels(stage), before) << "drawn and erased by inversion";
            }
            EXPECT_EQ(stage.timeline.fSent.back(), 1001);
        }

        // Below the rows nothing is selected and nothing repaints: only inverting again erases.
        GestureStage stage(window);
        stage.timeline.Render();
        const std::vector<uint8_t> before = Pixels(stage);
        const int32_t low = stage.timeline.KeyAreaBottom() - 20;
        // The band has to start below the last row; over a row the release would select cells and
        // repaint, which could hide a band left behind.
        ASSERT_LT(stage.timeline.RowAtY(low), 0);
        stage.Press(stage.X(5), low);
        stage.Move(stage.X(9), low + 15);
        EXPECT_NE(Pixels(stage), before);
        stage.Release(stage.X(9), low + 15);
        EXPECT_EQ(Pixels(stage), before);
    });
}

Codes EnabledItems(const QV_Menu& menu)
{
    // Codes are gathered in menu order, and the caller compares them in that order. Entries with
    // code 0 are left out.
    Codes codes;
    for (int32_t i = 0; i < menu.CountItems(); ++i) {
        if (menu.CodeAt(i) != 0 && menu.IsEnabledAt(i))
            codes.push_back(menu.CodeAt(i));
    }
    return codes;
}

// A key of a vector channel offers the whole set and has a mode checked. Flag and text keys offer
// 7023, 7027 and 7029, and a cell without a key just 7023.
TEST_F(MainWindowRun, TimelineKeyframeMenuOffersWhatTheCellAllows)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        auto* texts = new RowsLayer(std::vector<RowsLayer::Group>{ { 10030 } });
        texts->fChannels[0][0] = RowsLayer::MakeChannel(CHANNEL_STRING);
        static_cast<AnimString&>(texts->Any(0)).SetValue(10, QV_String("b"));
        stage.document.AddLayer(texts);
        const Codes allModes { 7023, 7024, 7026, 7025, 7030, 7031, 7027, 7028, 7029 };
        struct Case {
            const char* what;
            KavoLayer* layer;
            int32_t id;
            int32_t frame;
            Codes enabled;
            bool checked;
        };
        const Case cases[] = {
            { "a key of a vector channel", stage.layer, 10000, 10, allModes, true },
            { "a key of a flag", stage.layer, 10012, 40, { 7023, 7027, 7029 }, false },
            { "a key of a text", texts, 10030, 10, { 7023, 7027, 7029 }, false },
            { "an empty cell", stage.layer, 10000, 5, { 7023 }, false },
        };
        QV_Menu& menu = *stage.timeline.KeyframeMenu();
        for (const Case& c : cases) {
            stage.document.SetSelLayer(c.layer);
            stage.Rebuild();
            const int32_t row = RowOf(stage.timeline, c.id);
            stage.Press(stage.X(c.frame), stage.Y(row), MOUSE_BUTTON_RIGHT);
            EXPECT_NE(menu.Window(), nullptr) << "shown: " << c.what;
            // The menu is closed before the release; its enabled and checked states can still be
            // read afterwards, as can the recorded row and frame.
            menu.Close();
            stage.Release(stage.X(c.frame), stage.Y(row), MOUSE_BUTTON_RIGHT);
            EXPECT_EQ(EnabledItems(menu), c.enabled) << c.what;
            EXPECT_EQ(menu.FirstCheckedMsg() != -1, c.checked) << c.what;
            EXPECT_EQ(stage.timeline.fMenuRow, row) << c.what;
            EXPECT_EQ(stage.timeline.fMenuFrame, c.frame) << c.what;
        }
    });
}

// Lanes follow the layer stack from the top down, so lane 0 is the stage's layer and lane 1 is
// document layer 0.
TEST_F(MainWindowRun, TimelineSequencerLanesSelectAndSlideTheirLayers)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        KavoLayer* below = stage.document.Layer(0);
        ASSERT_NE(below, stage.layer);
        stage.timeline.TabBar()->SelectTab(1);
        Post(stage.timeline, 7001);
        ASSERT_EQ(stage.timeline.Mode(), TimelineWnd::VIEW_SEQUENCER);
        // A lane is 32 pixels high and 16 more lead to its middle, so lane 1 is pressed 48 pixels
        // below FirstRowTop().
        auto laneY = [&](int32_t lane) { return stage.timeline.FirstRowTop() + 32 * lane + 16; };
        EXPECT_EQ(stage.timeline.SequencerLayerAtY(laneY(0)), stage.layer) << "the top of the stack first";
        EXPECT_EQ(stage.timeline.SequencerLayerAtY(laneY(1)), below);

        stage.timeline.fSent.clear();
        stage.Press(stage.X(10), laneY(1));
        EXPECT_EQ(stage.document.fSelLayer, below);
        EXPECT_EQ(stage.timeline.fSent, Codes { 1006 });
        stage.Release(stage.X(10), laneY(1));
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel) << "no move, no undo";

        stage.document.SetCurFrame(7);
        stage.Press(stage.X(10), laneY(0));
        EXPECT_EQ(stage.document.fSelLayer, stage.layer);
        // The pointer goes 4 frames to the right, so the offset ends at -4, as with the
        // right-button drag in the ruler. The dragging flag is read before the release, while the
        // gesture still runs.
        for (int32_t f = 11; f <= 14; ++f)
            stage.Move(stage.X(f), laneY(0));
        EXPECT_TRUE(stage.timeline.fDraggingLane);
        stage.Release(stage.X(14), laneY(0));
        EXPECT_EQ(stage.layer->TimingOffset(), -4);
        EXPECT_EQ(stage.layer->LocalFrame(), 7) << "at the same document frame";
        EXPECT_TRUE(stage.UndoesToTheStart());

        // Not while an action is edited.
        stage.layer->ActivatePose("walk", true);
        // The slide above was undone, so the offset is 0 again and the level is read anew; an
        // active pose then has to block the drag and leave both as they are.
        const int32_t level = stage.document.fUndoLevel;
        stage.Press(stage.X(10), laneY(0));
        stage.Move(stage.X(14), laneY(0));
        stage.Release(stage.X(14), laneY(0));
        EXPECT_EQ(stage.document.fUndoLevel, level);
        stage.layer->ActivatePose("", false);
        EXPECT_EQ(stage.layer->TimingOffset(), 0);
    });
}

} // namespace

// Dragging keys on the docked timeline: frame-by-frame moves that stop before unselected keys,
// refused jumps, frame-0 keys that stay, targets that travel with their keys, stretches about an
// anchor and the cycle-end drag, each with one undo level.
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinegesturefixture.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;
using Frames = std::vector<int32_t>;

// The pointer is moved one frame at a time, since a step is accepted or refused against the last
// accepted frame. With keys at 0, 10, 12 and 20 and the key at 10 held, 11 is free, 12 is taken by
// an unselected key and 13 lies beyond it.
TEST_F(MainWindowRun, TimelineKeyDragStopsBeforeAnUnselectedKeyAndRefusesJumpsOverIt)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        const int32_t row = stage.translationRow;
        ASSERT_TRUE(timeline.IsRowShown(row));

        stage.Press(stage.X(10), stage.Y(row));
        EXPECT_EQ(timeline.CurrentGesture(), TimelineWnd::GESTURE_KEYS);
        EXPECT_TRUE(stage.Selected(row, 10));
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel) << "no undo level at the press";
        stage.Move(stage.X(11), stage.Y(row));
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel + 1) << "undo at the first accepted step";
        // Frame 12 holds an unselected key, so this step is refused and the last gesture frame
        // stays at 11.
        stage.Move(stage.X(12), stage.Y(row));
        EXPECT_EQ(timeline.LastGestureFrame(), 11);
        stage.Release(stage.X(12), stage.Y(row));
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 11, 12, 20 }));
        EXPECT_TRUE(stage.Exists(row, 11) && !stage.Exists(row, 10)) << "the cache follows";
        EXPECT_TRUE(stage.Selected(row, 11)) << "the moved key stays selected";
        EXPECT_EQ(timeline.fSent.back(), 1001);
        EXPECT_TRUE(stage.UndoesToTheStart());

        // One jump over the key at 12 is refused; the next step is measured from 10 again.
        stage.Rebuild();
        stage.Press(stage.X(10), stage.Y(row));
        stage.Move(stage.X(13), stage.Y(row));
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 10, 12, 20 }));
        // Because the refused jump leaves the gesture frame at 10, the following move to 11 counts
        // as a single frame forward.
        EXPECT_EQ(timeline.LastGestureFrame(), 10);
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel) << "a refused step prepares no undo";
        stage.Move(stage.X(11), stage.Y(row));
        stage.Release(stage.X(11), stage.Y(row));
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 11, 12, 20 }));
        EXPECT_TRUE(stage.UndoesToTheStart());

        // A press and release without a move leaves the history alone.
        stage.Rebuild();
        stage.Click(row, 20);
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel);
    });
}

// Scale starts with keys at 0, 13, 14 and 22. The selected keys move by 3, so 14 becomes 17 and 22
// becomes 25, while frame 0 stays although it is selected and 13 stays because it is not.
TEST_F(MainWindowRun, TimelineKeyDragLeavesFrameZeroAndCarriesCycleAndPoseTargets)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        const int32_t scale = stage.scaleRow;
        ASSERT_TRUE(timeline.Cache().Flags(scale, 14) & KEY_POSE);
        // A pose counts its own frame: 3 frames from 14 cover 14, 15 and 16. A cycle counts back
        // from its key, 22 - 4 = 18.
        ASSERT_EQ(timeline.Cache().Target(scale, 14), 16) << "the pose of 3 frames ends at 16";
        ASSERT_EQ(timeline.Cache().Target(scale, 22), 18) << "the cycle goes 4 frames back";

        stage.Click(scale, 0);
        stage.Click(scale, 14, MODIFIER_SHIFT);
        stage.Click(scale, 22, MODIFIER_SHIFT);
        stage.Drag(scale, 22, 25);
        EXPECT_EQ(KeyFrames(stage.layer->fScale), (Frames { 0, 13, 17, 25 })) << "frame 0 and 13 stay";
        // Targets follow from the key's new frame and its unchanged length: 17 + 3 - 1 = 19 for
        // the pose and 25 - 4 = 21 for the cycle.
        EXPECT_EQ(timeline.Cache().Target(scale, 17), 19);
        EXPECT_EQ(timeline.Cache().Target(scale, 25), 21);
        EXPECT_EQ(InterpAt(stage.layer->fScale, 25).interpMode, INTERP_CYCLE);
        EXPECT_EQ(InterpAt(stage.layer->fScale, 17).interpMode, INTERP_POSE);
        EXPECT_TRUE(stage.UndoesToTheStart());
    });
}

// MoveSelectedKeys is called directly, without a pointer, so its own range check has to refuse the
// targets. The highest frame accepted here is Length() - 2; the last cell, the length itself and a
// huge number leave the channel as it was.
TEST_F(MainWindowRun, TimelineMovesStayInsideTheCache)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        const int32_t row = stage.translationRow;
        stage.Click(row, 20);
        // The bound is the cache as the step finds it (scrolling to the target may grow it).
        for (int32_t past : { 1, 0, -100 }) {
            // A value of 1 aims at the last cell and 0 at one past it; -100 is just a marker for
            // the huge target, not an offset.
            const int32_t to = past == -100 ? 2000000000 : timeline.Cache().Length() - past;
            timeline.MoveSelectedKeys(20, to);
            EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 10, 12, 20 })) << to;
            EXPECT_LE(timeline.Cache().Length(), TimelineKeyCache::kLargestLength);
        }
        const int32_t lastButOne = timeline.Cache().Length() - 2;
        timeline.MoveSelectedKeys(20, lastButOne);
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 10, 12, lastButOne }));
        EXPECT_TRUE(stage.Exists(row, lastButOne));
    });
}

// Keys at 10 (the anchor), 15 (a cycle of 4 frames back) and 20 (the dragged end), selected.
void SelectStretchKeys(GestureStage& stage)
{
    AnimVec3& keys = stage.layer->fTranslation;
    keys.DeleteKey(12);
    keys.SetValue(15, QV_Vector3(15.0f, 0.0f, 0.0f));
    keys.SetKeyInterp(15, INTERP_CYCLE, 4.0f, -1.0f);
    // The clicks below work on the cache, so it has to show the edited channel first. The saved
    // text is taken after the edits so that undo is compared with this layout.
    stage.Rebuild();
    stage.saved = test::SavedText(*stage.layer);
    const int32_t row = stage.translationRow;
    stage.Click(row, 10);
    stage.Click(row, 15, MODIFIER_SHIFT);
    stage.Click(row, 20, MODIFIER_SHIFT);
}

// The dragged end sets a factor about the key at 10. At 25 it is 15 / 10 = 1.5, so 15 shows at 10
// + 7.5 = 17.5, rounded to 18. At 30 it is 2, which gives 20 for the middle key. Positions come
// from the original frames: scaling the previewed 18 instead would give 21.
TEST_F(MainWindowRun, TimelineStretchPreviewsInTheCacheAndAppliesAtTheRelease)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        const int32_t row = stage.translationRow;
        SelectStretchKeys(stage);

        stage.Press(stage.X(20), stage.Y(row), MOUSE_BUTTON_LEFT, MODIFIER_ALT);
        ASSERT_EQ(timeline.CurrentGesture(), TimelineWnd::GESTURE_STRETCH);
        stage.Move(stage.X(25), stage.Y(row), MODIFIER_ALT);
        for (int32_t cell : { 10, 18, 25 })
            EXPECT_TRUE(stage.Selected(row, cell) && stage.Exists(row, cell)) << "preview at " << cell;
        EXPECT_FALSE(stage.Exists(row, 15)) << "the old cells are cleared";
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 10, 15, 20 })) << "the channel waits";
        stage.Move(stage.X(30), stage.Y(row), MODIFIER_ALT);
        stage.Release(stage.X(30), stage.Y(row), MOUSE_BUTTON_LEFT, MODIFIER_ALT);
        // Visited from the last key, so 15 can reach 20 after 20 went to 30.
        EXPECT_EQ(KeyFrames(stage.layer->fTranslation), (Frames { 0, 10, 20, 30 }));
        EXPECT_FLOAT_EQ(InterpAt(stage.layer->fTranslation, 20).val1, 8.0f) << "4 frames back become 8";
        for (int32_t cell : { 10, 20, 30 })
            EXPECT_FALSE(stage.Selected(row, cell)) << cell;
        EXPECT_TRUE(stage.UndoesToTheStart());
    });
}

// The factor is (11 - 10) / (20 - 10) = 0.1. The cycle's length is scaled by it too, 4 x 0.1 =
// 0.4, but a relative cycle has to go back at least one frame, so 1 is stored.
TEST_F(MainWindowRun, TimelineStretchShrinksCyclesToOneFrameAtLeast)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        const int32_t row = stage.translationRow;
        SelectStretchKeys(stage);
        // To one tenth: 15 goes to 11 (10.5 rounded away from zero), 20 cannot follow it.
        stage.Press(stage.X(20), stage.Y(row), MOUSE_BUTTON_LEFT, MODIFIER_ALT);
        stage.Move(stage.X(11), stage.Y(row), MODIFIER_ALT);
        stage.Release(stage.X(11), stage.Y(row), MOUSE_BUTTON_LEFT, MODIFIER_ALT);
        AnimVec3& keys = stage.layer->fTranslation;
        ASSERT_TRUE(keys.HasKey(11));
        EXPECT_FLOAT_EQ(InterpAt(keys, 11).val1, 1.0f) << "0.4 frames back is kept at 1";

        // An alt press and release without a move changes nothing.
        stage.Rebuild();
        const int32_t level = stage.document.fUndoLevel;
        stage.Click(row, 10);
        stage.Click(row, 20, MODIFIER_SHIFT);
        stage.Click(row, 20, MODIFIER_ALT);
        EXPECT_EQ(stage.document.fUndoLevel, level);
    });
}

// A relative cycle keeps its length in val1 and has -1 in val2; an absolute one is the reverse.
// Dragging three frames to the right shortens a relative cycle, 4 - 3 = 1, and moves an absolute
// target, 5 + 3 = 8.
TEST_F(MainWindowRun, TimelineCycleEndDragMovesTheTargetWithThePointer)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            float framesBack;
            float target;
            float framesBackAfter;
            float targetAfter;
            int32_t cachedTarget;
        };
        // The cache holds a relative target as a plain frame, 22 - 1 = 21, and an absolute one as
        // -10000 minus the frame, so 8 reads -10008. In the second row 2 - 3 would be -1, which is
        // held at 1.
        const Case cases[] = {
            { "relative, 4 back", 4.0f, -1.0f, 1.0f, -1.0f, 21 },
            { "relative, 2 back stops at 1", 2.0f, -1.0f, 1.0f, -1.0f, 21 },
            { "absolute at 5", -1.0f, 5.0f, -1.0f, 8.0f, -10008 },
        };
        GestureStage stage(window);
        const int32_t scale = stage.scaleRow;
        for (const Case& c : cases) {
            stage.layer->fScale.SetKeyInterp(22, INTERP_CYCLE, c.framesBack, c.target);
            stage.Rebuild();
            // The key's interpolation was just rewritten, so both the text and the undo level to
            // return to are taken again before the press.
            stage.saved = test::SavedText(*stage.layer);
            stage.undoLevel = stage.document.fUndoLevel;
            stage.Press(stage.X(22), stage.Y(scale), MOUSE_BUTTON_LEFT, MODIFIER_CONTROL);
            EXPECT_EQ(stage.timeline.CurrentGesture(), TimelineWnd::GESTURE_CYCLE_END) << c.what;
            EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel + 1) << "undo at the press: " << c.what;
            EXPECT_TRUE(stage.Selected(scale, 22)) << c.what;
            for (int32_t f = 23; f <= 25; ++f)
                stage.Move(stage.X(f), stage.Y(scale), MODIFIER_CONTROL);
            stage.Release(stage.X(25), stage.Y(scale), MOUSE_BUTTON_LEFT, MODIFIER_CONTROL);
            const InterpSetting after = InterpAt(stage.layer->fScale, 22);
            EXPECT_FLOAT_EQ(after.val1, c.framesBackAfter) << c.what;
            EXPECT_FLOAT_EQ(after.val2, c.targetAfter) << c.what;
            EXPECT_EQ(stage.timeline.Cache().Target(scale, 22), c.cachedTarget) << c.what;
            EXPECT_EQ(KeyFrames(stage.layer->fScale), (Frames { 0, 13, 14, 22 })) << "the key stays: " << c.what;
            EXPECT_TRUE(stage.UndoesToTheStart()) << c.what;
        }
    });
}

// Channel frames 10, 12 and 20 appear at cells 5, 7 and 15, while the key on channel frame 0 would
// be at cell -5, outside the cache.
TEST_F(MainWindowRun, TimelineEditsTheKeysOfAnOffsetLayerInItsOwnTime)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // Offsets of 2 for the group and 3 for the layer: channel frame = timeline frame + 5.
        KavoDoc& document = *window.document;
        auto* group = new GroupLayer;
        auto* layer = new MeshLayer;
        for (int32_t frame : { 10, 12, 20 })
            layer->fTranslation.SetValue(frame, QV_Vector3(static_cast<float>(frame), 0.0f, 0.0f));
        group->AddLayer(layer);
        document.AddLayer(group);
        group->SetTimingOffset(2);
        layer->SetTimingOffset(3);
        document.SetSelLayer(layer);
        // This flag is shared by the whole program, so its value is kept and put back at the end
        // for whatever runs next.
        const bool master = KavoGlobals::UseMasterAnimChannel;
        KavoGlobals::UseMasterAnimChannel = false;
        TimelineWnd& timeline = *window.timelinePanel;
        timeline.HorizontalBar()->SetValue(0);
        Post(timeline, 1006);
        const int32_t row = RowOf(timeline, 10000);
        for (int32_t cell : { 5, 7, 15 })
            EXPECT_TRUE(timeline.Cache().Flags(row, cell) & KEY_EXISTS) << cell;

        // 3206 selects the keys, and the move is given in cells: 5 to 6 shifts the channel frames
        // by 1, from 10, 12 and 20 to 11, 13 and 21.
        Post(timeline, 3206);
        timeline.MoveSelectedKeys(5, 6);
        EXPECT_EQ(KeyFrames(layer->fTranslation), (Frames { 0, 11, 13, 21 })) << "frame 0 stays";
        Post(timeline, 1006);
        Post(timeline, 3206);
        // 3140 copies the selection and 3141 pastes it at the current frame with its gaps kept:
        // cells 6, 8 and 16 become 30, 32 and 40, and adding 5 gives 35, 37 and 45.
        Post(timeline, 3140);
        document.SetCurFrame(30);
        Post(timeline, 3141);
        EXPECT_EQ(KeyFrames(layer->fTranslation), (Frames { 0, 11, 13, 21, 35, 37, 45 }))
            << "the copy of cells 6, 8 and 16 lands from cell 30 (channel frame 35) on";
        KavoGlobals::UseMasterAnimChannel = master;
    });
}

// The presses go straight to the timeline's MouseDown, past the layer's own dispatch, so the
// timeline has to refuse them itself.
TEST_F(MainWindowRun, TimelinePressesNeedADocumentAndTheMouse)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        const int32_t row = stage.translationRow;
        // Another view of the layer holds the mouse.
        QV_Layer& holder = *timeline.FindLayer();
        QV_View* other = nullptr;
        for (int32_t i = 0; i < holder.CountViews() && !other; ++i) {
            if (holder.ViewAt(i) != &timeline)
                other = holder.ViewAt(i);
        }
        ASSERT_NE(other, nullptr);
        const QV_Rect frame = other->Frame();
        QV_Message press(0);
        // Pressing just inside the other view's frame makes it the layer's mouse target. The two
        // checks below make sure that a view holds the mouse and that it is not the timeline.
        holder.MouseDown(frame.left + 1, frame.top + 1, MOUSE_BUTTON_LEFT, 0, &press);
        ASSERT_NE(holder.MouseTarget(), nullptr);
        ASSERT_NE(holder.MouseTarget(), &timeline);
        timeline.MouseDown(stage.X(10), stage.Y(row), MOUSE_BUTTON_LEFT, 0, &press);
        EXPECT_EQ(timeline.CurrentGesture(), TimelineWnd::GESTURE_NONE);
        EXPECT_FALSE(stage.Selected(row, 10));
        QV_Message release(0);
        // Letting go frees the mouse, so the next part tests the missing document and not a mouse
        // held elsewhere.
        holder.MouseUp(frame.left + 1, frame.top + 1, MOUSE_BUTTON_LEFT, 0, &release);

        // With a document, a left press in the ruler would scrub and send messages; without one
        // nothing may be sent and no gesture may start. The list is emptied after SetDocument so
        // that just the press and release are measured.
        timeline.SetDocument(nullptr);
        timeline.fSent.clear();
        timeline.MouseDown(stage.X(10), stage.RulerY(), MOUSE_BUTTON_LEFT, 0, &press);
        timeline.MouseUp(stage.X(10), stage.RulerY(), MOUSE_BUTTON_LEFT, 0, &release);
        EXPECT_TRUE(timeline.fSent.empty());
        EXPECT_EQ(timeline.CurrentGesture(), TimelineWnd::GESTURE_NONE);
        timeline.SetDocument(&stage.document);
    });
}

} // namespace

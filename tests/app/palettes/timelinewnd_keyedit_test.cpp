// Deleting, copying and pasting the timeline's selected keys: a channel's last key and frame-0
// keys stay, hidden rows and the All Channels row alike; copies land from the current frame on
// with their spacing, values by channel kind and interpolation, only inside the cache.
#include <string>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinegesturefixture.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;
using Frames = std::vector<int32_t>;

// Exact comparison without a tolerance: the vectors checked below hold small whole numbers, which
// a float stores exactly, so a pasted value that is off by any rounding fails.
bool SameVector(const QV_Vector3& a, const QV_Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Three ways of selecting the keys must end in the same deletion. Message 3206 selects all cells,
// or a click selects the master row, and 3142 then deletes. The translation keys at 10, 12 and 20
// go while the one at 0 stays.
TEST_F(MainWindowRun, TimelineDeleteKeepsLastKeysAndFrameZeroInEveryRow)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            bool master;
            // Selected through the All Channels row's icon, else every cell of every row.
            bool byMasterRow;
        };
        const Case cases[] = {
            { "every row selected, rows shown", false, false },
            { "every row selected, rows hidden behind the master row", true, false },
            { "the All Channels row selected", true, true },
        };
        for (const Case& c : cases) {
            GestureStage stage(window);
            // A channel whose only key lies at 5 (its row is hidden).
            stage.layer->fRotationZ.SetValue(5, 1.0f);
            // Deleted after the key at 5 is set, so the channel is never without a key. The
            // survivor is not at frame 0, which means the frame-0 rule cannot protect it and the
            // last-key rule is tested by itself.
            stage.layer->fRotationZ.DeleteKey(0);
            // The rows are built under this global, so it has to be set before Rebuild; each case
            // sets it anew because the value outlives the case.
            KavoGlobals::UseMasterAnimChannel = c.master;
            stage.Rebuild();
            // Taken again after the edits above, so the state that undo has to come back to
            // includes the key at 5 on the rotation channel.
            stage.saved = test::SavedText(*stage.layer);
            if (c.byMasterRow) {
                const int32_t master = RowOf(stage.timeline, TimelineWnd::kAllChannelsRow);
                ASSERT_TRUE(stage.timeline.IsRowShown(master)) << c.what;
                // The 5 is a horizontal position over the row's icon, not a frame; pressing and
                // releasing at the same point makes it a click and not a drag.
                stage.Press(5, stage.Y(master));
                stage.Release(5, stage.Y(master));
                // Cell 700 lies far behind the translation keys, so this shows that the click
                // selects empty cells too.
                EXPECT_TRUE(stage.Selected(master, 700)) << "every cell of the row: " << c.what;
            } else {
                Post(stage.timeline, 3206);
            }
            Post(stage.timeline, 3142);
            EXPECT_EQ(KeyFrames(stage.layer->fTranslation), Frames { 0 }) << c.what;
            EXPECT_EQ(KeyFrames(stage.layer->fScale), Frames { 0 }) << c.what;
            EXPECT_EQ(KeyFrames(stage.layer->fVisibility), Frames { 0 }) << c.what;
            EXPECT_EQ(KeyFrames(stage.layer->fRotationZ), Frames { 5 }) << "its only key: " << c.what;
            // The channel checks above read the layer; this one reads the timeline's cells, which
            // would still show a key at 10 if the delete did not rebuild them.
            EXPECT_FALSE(stage.Exists(stage.translationRow, 10)) << "rows rebuilt: " << c.what;
            EXPECT_TRUE(stage.UndoesToTheStart()) << c.what;
        }
    });
}

// Copying only marks keys, and pasting shifts the marked ones so that the earliest lands on the
// current frame. With 10 and 12 copied and the current frame at 30 the shift is 20, which gives 30
// and 32.
TEST_F(MainWindowRun, TimelineCopyMarksTheSelectedKeysAndPasteLandsThemFromTheCurrentFrame)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        TimelineWnd& timeline = stage.timeline;
        AnimVec3& keys = stage.layer->fTranslation;
        const int32_t row = stage.translationRow;
        // The key at 10 alone gets this setting, so finding it at 30 later proves that
        // interpolation travels with the key.
        keys.SetKeyInterp(10, INTERP_EASE_IN, 0.3f, 0.6f);
        stage.Rebuild();
        stage.saved = test::SavedText(*stage.layer);

        // Nothing copied: nothing to paste, no undo level.
        Post(timeline, 3141);
        EXPECT_EQ(stage.document.fUndoLevel, stage.undoLevel);
        EXPECT_EQ(KeyFrames(keys), (Frames { 0, 10, 12, 20 }));

        stage.Click(row, 10);
        stage.Click(row, 12, MODIFIER_SHIFT);
        Post(timeline, 3140);
        // The mark must sit on exactly two cells; 11 lies between them but has no key, and it
        // stays unmarked.
        for (int32_t cell = 0; cell < 40; ++cell)
            EXPECT_EQ((timeline.Cache().Flags(row, cell) & KEY_COPIED) != 0, cell == 10 || cell == 12) << cell;
        stage.document.SetCurFrame(30);
        Post(timeline, 3141);
        EXPECT_EQ(KeyFrames(keys), (Frames { 0, 10, 12, 20, 30, 32 }));
        EXPECT_TRUE(SameVector(keys.GetValue(30), QV_Vector3(10.0f, 1.0f, 2.0f)));
        EXPECT_TRUE(SameVector(keys.GetValue(32), QV_Vector3(12.0f, 1.0f, 2.0f)));
        const InterpSetting pasted = InterpAt(keys, 30);
        EXPECT_EQ(pasted.interpMode, INTERP_EASE_IN);
        EXPECT_FLOAT_EQ(pasted.val1, 0.3f);
        EXPECT_FLOAT_EQ(pasted.val2, 0.6f);
        for (int32_t cell : { 30, 32 }) {
            EXPECT_TRUE(stage.Exists(row, cell)) << cell;
            // The new keys carry no copy mark, so a second paste takes 10 and 12 again and not the
            // keys that were just pasted.
            EXPECT_FALSE(timeline.Cache().Flags(row, cell) & (KEY_SELECTED | KEY_COPIED)) << cell;
        }
        EXPECT_TRUE(timeline.Cache().Flags(row, 10) & KEY_COPIED) << "the copy stays for the next paste";
        // Compares just the tail of the list, in order, because the clicks and the copy before the
        // paste may have sent messages of their own.
        EXPECT_EQ(std::vector<int32_t>(timeline.fSent.end() - 2, timeline.fSent.end()), (std::vector<int32_t> { 1001, 1000 }));
        EXPECT_TRUE(stage.UndoesToTheStart());
    });
}

// Source and target overlap here: the shift is 2, so 10 goes to 12, 12 to 14 and 20 to 22. Writing
// 10 onto 12 before 12 is read would put the value of 10 at 14 as well.
TEST_F(MainWindowRun, TimelinePasteOverItsOwnCopyReadsEveryKeyBeforeWritingIt)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        GestureStage stage(window);
        AnimVec3& keys = stage.layer->fTranslation;
        const int32_t row = stage.translationRow;
        stage.Click(row, 10);
        stage.Click(row, 12, MODIFIER_SHIFT);
        stage.Click(row, 20, MODIFIER_SHIFT);
        Post(stage.timeline, 3140);
        stage.document.SetCurFrame(12);
        Post(stage.timeline, 3141);
        // Four old keys plus 14 and 22; the target 12 already had a key, which is overwritten and
        // not doubled.
        EXPECT_EQ(KeyFrames(keys), (Frames { 0, 10, 12, 14, 20, 22 }));
        EXPECT_TRUE(SameVector(keys.GetValue(12), QV_Vector3(10.0f, 1.0f, 2.0f)));
        EXPECT_TRUE(SameVector(keys.GetValue(14), QV_Vector3(12.0f, 1.0f, 2.0f)));
        EXPECT_TRUE(SameVector(keys.GetValue(22), QV_Vector3(20.0f, 1.0f, 2.0f)));
    });
}

TEST_F(MainWindowRun, TimelinePasteTakesValuesAndInterpolationByChannelKind)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        std::vector<RowsLayer::Group> groups;
        // The order of this list fixes the row numbers, and the unchecked casts below rely on it:
        // row 0 must be the number channel, row 5 the 3D one. Adding the kind to 10000 gives each
        // group its own id.
        for (int32_t kind : { CHANNEL_VAL, CHANNEL_VEC2, CHANNEL_COLOR, CHANNEL_BOOL, CHANNEL_STRING, CHANNEL_VEC3 }) {
            RowsLayer::Group group { 10000 + kind };
            group.kind = kind;
            groups.push_back(group);
        }
        Fixture fixture(groups);
        RowsLayer& layer = *fixture.layer;
        static_cast<AnimVal&>(layer.Any(0)).SetValue(10, 2.5f);
        static_cast<AnimVec2&>(layer.Any(1)).SetValue(10, QV_Vector2(1.0f, 2.0f));
        QV_ColorVector color;
        color.Set(0.25f, 0.5f, 0.75f, 1.0f);
        static_cast<AnimColor&>(layer.Any(2)).SetValue(10, color);
        static_cast<AnimBool&>(layer.Any(3)).SetValue(10, true);
        static_cast<AnimString&>(layer.Any(4)).SetValue(10, QV_String("walk"));
        static_cast<AnimVec3&>(layer.Any(5)).SetValue(10, QV_Vector3(1.0f, 2.0f, 3.0f));
        for (int32_t row = 0; row < 6; ++row)
            layer.Any(row).SetKeyInterp(10, INTERP_STEP, 0.2f, 0.4f);
        TimelineWnd timeline(&window, &fixture.document);
        Post(timeline, 3206);
        // Everything is selected, the keys at 0 included, so the earliest copied key is 0. It
        // lands on 20 and the prepared key at 10 lands on 30, where the checks look.
        Post(timeline, 3140);
        fixture.document.SetCurFrame(20);
        Post(timeline, 3141);
        const char* names[] = { "number", "2D", "colour", "boolean", "text", "3D" };
        for (int32_t row = 0; row < 6; ++row) {
            AnimChannel& channel = layer.Any(row);
            EXPECT_EQ(KeyFrames(channel), (Frames { 0, 10, 20, 30 })) << names[row];
            const InterpSetting setting = InterpAt(channel, 30);
            EXPECT_EQ(setting.interpMode, INTERP_STEP) << names[row];
            EXPECT_FLOAT_EQ(setting.val2, 0.4f) << names[row];
        }
        EXPECT_FLOAT_EQ(static_cast<AnimVal&>(layer.Any(0)).GetValue(30), 2.5f);
        // Looks at a later component, as the colour and 3D checks do, so a paste that carried over
        // just the first number would fail.
        EXPECT_FLOAT_EQ(static_cast<AnimVec2&>(layer.Any(1)).GetValue(30).y, 2.0f);
        EXPECT_FLOAT_EQ(static_cast<AnimColor&>(layer.Any(2)).GetValue(30).b, 0.75f);
        EXPECT_TRUE(static_cast<AnimBool&>(layer.Any(3)).GetValue(30));
        EXPECT_EQ(static_cast<AnimString&>(layer.Any(4)).GetValue(30), QV_String("walk"));
        EXPECT_FLOAT_EQ(static_cast<AnimVec3&>(layer.Any(5)).GetValue(30).z, 3.0f);
    });
}

TEST_F(MainWindowRun, TimelinePasteNearTheCacheBoundPastesOnlyWhatFits)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        AnimVal& keys = fixture.layer->Keys(0);
        keys.SetValue(10, 1.0f);
        keys.SetValue(12, 2.0f);
        TimelineWnd timeline(&window, &fixture.document);
        Post(timeline, 3206);
        Post(timeline, 3140);
        const int32_t bound = TimelineKeyCache::kLargestLength;
        // The earliest key, 0, lands on bound - 11 and the key at 10 on bound - 1, the last cell
        // there is. The key at 12 would need bound + 1 and is dropped, without stopping the other
        // two.
        fixture.document.SetCurFrame(bound - 11);
        Post(timeline, 3141);
        EXPECT_EQ(timeline.Cache().Length(), bound);
        EXPECT_EQ(KeyFrames(keys), (Frames { 0, 10, 12, bound - 11, bound - 1 })) << "the key at 12 would land at the bound";
        EXPECT_TRUE(timeline.Cache().Flags(0, bound - 1) & KEY_EXISTS);

        fixture.document.SetCurFrame(bound + 5);
        // Read after the first paste, which has its own undo level, so the comparison below covers
        // the second paste alone. Even its earliest key would land past the end.
        const int32_t level = fixture.document.fUndoLevel;
        Post(timeline, 3141);
        EXPECT_EQ(keys.CountKeys(), 5) << "nothing fits";
        EXPECT_EQ(fixture.document.fUndoLevel, level);
    });
}

} // namespace

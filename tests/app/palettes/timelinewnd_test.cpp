// The timeline palette bound to a fixture document inside a running main window: its rows and
// their visibility, frame and row geometry, the current frame, zoom, key jumps and channel
// commands.
#include <memory>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinefixture.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;

TEST_F(MainWindowRun, TheTimelineStartsAtItsDefaultsAndCapsItsRowsAt150)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // The static range start gets a stale value before the palette is built. If the
        // constructor did not reset it, PlayRangeStart below would still answer 12 instead of -1.
        TimelineWnd::PlaybackRangeStart = 12;
        TimelineWnd empty(&window, nullptr);
        EXPECT_EQ(empty.fTitle, QV_String("Timeline"));
        EXPECT_EQ(empty.Width(), 256);
        EXPECT_EQ(empty.Height(), 231);
        EXPECT_EQ(empty.PixelsPerFrame(), 8);
        EXPECT_EQ(empty.Mode(), TimelineWnd::VIEW_CHANNELS);
        EXPECT_EQ(empty.Cache().Length(), 1024);
        EXPECT_EQ(empty.PlayRangeStart(), -1) << "a new palette resets the play range";
        EXPECT_EQ(empty.PlayRangeEnd(), -1);
        EXPECT_FALSE(empty.IsEnabled()) << "no document";
        QV_Menu& menu = *empty.KeyframeMenu();
        EXPECT_EQ(menu.Title(), QV_String("Keyframes"));
        // The codes stand in menu order, not numeric order: 7026 comes before 7025, and 7030 and
        // 7031 come before 7027. The 0 in position 1 is the code a separator reports.
        const int32_t codes[] = { 7023, 0, 7024, 7026, 7025, 7030, 7031, 7027, 7028, 7029 };
        ASSERT_EQ(menu.CountItems(), 10);
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(menu.CodeAt(i), codes[i]) << i;
        EXPECT_TRUE(menu.LabelAt(1).IsEmpty()) << "a separator after Add Keyframe";

        std::vector<RowsLayer::Group> many;
        // The 200 groups reuse twenty ids, 10000 to 10019, ten times each. The count of 150 below
        // therefore shows that a repeated id still gets a row of its own and that the limit
        // applies to rows, not to distinct ids.
        for (int32_t i = 0; i < 200; ++i)
            many.push_back({ 10000 + i % 20 });
        Fixture fixture(many);
        TimelineWnd timeline(&window, &fixture.document);
        EXPECT_EQ(timeline.RowCount(), 150);
        EXPECT_EQ(timeline.Cache().RowsInUse(), 150);
        EXPECT_TRUE(timeline.IsEnabled());
        EXPECT_TRUE(timeline.Cache().Flags(149, 0) & KEY_EXISTS) << "the last row is cached";
    });
}

TEST_F(MainWindowRun, TimelineRowsShowByTheirKeysOffsetAndKind)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // The value 0 can mean "no second key" because frame 0 already holds the first key of each
        // case, so it is never a useful second frame.
        struct Case {
            const char* what;
            int32_t timingOffset;
            int32_t secondKey;   // 0 for none
            int32_t firstMode;
            bool shown;
        };
        // Each case departs from a lone smooth key at frame 0, which hides the row. A second key
        // or a positive offset shows it, while a negative offset does not. A noisy first key shows
        // the row by itself, and a negative offset does not take that away.
        const Case cases[] = {
            { "only a frame-0 key", 0, 0, INTERP_SMOOTH, false },
            { "two keys", 0, 10, INTERP_SMOOTH, true },
            { "one key, positive offset", 3, 0, INTERP_SMOOTH, true },
            { "one key, negative offset", -3, 0, INTERP_SMOOTH, false },
            { "one noisy key, negative offset", -3, 0, INTERP_NOISY, true },
            { "one noisy key", 0, 0, INTERP_NOISY, true },
        };
        for (const Case& c : cases) {
            // A new fixture for each case keeps keys, modes and offsets from leaking into the next
            // one. The palette is built last, after the layer has its final keys, so its rows
            // reflect them.
            Fixture fixture(Ids({ 10000 }));
            fixture.layer->SetTimingOffset(c.timingOffset);
            AnimVal& keys = fixture.layer->Keys(0);
            keys.SetValue(0, 1);
            keys.SetKeyInterp(0, c.firstMode, 0.1f, 0.5f);
            if (c.secondKey)
                keys.SetValue(c.secondKey, 2);
            TimelineWnd timeline(&window, &fixture.document);
            EXPECT_EQ(timeline.IsRowShown(0), c.shown) << c.what;
        }

        // Rows by kind: no sub-channels, the All Channels row, the audio rows on a vector layer.
        std::vector<RowsLayer::Group> groups = Ids({ 10000, 10021, 10085, 10086 });
        // Row 0 loses its sub-channels and keeps everything else, so its absence can be put down
        // to that field.
        groups[0].subChannels = 0;
        Fixture fixture(groups);
        for (int32_t row = 0; row < 4; ++row) {
            // Keys at 0 and 5 would be enough to show an ordinary row, as the "two keys" case
            // above proves. The four rows are hidden in spite of them, because of their kind.
            fixture.layer->Keys(row).SetValue(0, 1);
            fixture.layer->Keys(row).SetValue(5, 1);
        }
        TimelineWnd timeline(&window, &fixture.document);
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_FALSE(timeline.IsRowShown(row)) << row;
        // The preference changes after the palette was built, and the same palette must answer
        // differently on the next call. IsRowShown therefore cannot rely on an answer stored at
        // construction.
        KavoGlobals::UseMasterAnimChannel = true;
        EXPECT_TRUE(timeline.IsRowShown(1)) << "the master preference shows only All Channels";
        EXPECT_FALSE(timeline.IsRowShown(0));
    });
}

TEST_F(MainWindowRun, TimelineFramesAndRowsUnderThePointer)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        std::vector<RowsLayer::Group> groups = Ids({ 10000, 10001, 10002, 10003 });
        groups[0].separator = true;
        Fixture fixture(groups);
        // Row 1 is left without keys so that it is hidden between shown rows. The pointer test
        // below needs such a gap to prove that a hidden row takes no height.
        for (int32_t row : { 0, 2, 3 }) {
            fixture.layer->Keys(row).SetValue(0, 1);
            fixture.layer->Keys(row).SetValue(9, 1);
        }
        TimelineWnd timeline(&window, &fixture.document);
        ASSERT_FALSE(timeline.IsRowShown(1));
        const int32_t left = TimelineWnd::kRulerLeft;
        // With the view at frame 0 and 8 pixels per frame, frame f has its column at left + 8 * (f
        // + 1), and a position goes to the nearest column. Position left + 20 lies midway between
        // frame 1 at 16 and frame 2 at 24 and goes to the lower one; left + 21 is already frame 2.
        // Positions far outside are held to 0 and 3000.
        const struct {
            int32_t x;
            int32_t frame;
        } frames[] = { { left + 9, 0 }, { left + 21, 2 }, { left + 20, 1 }, { -100000, 0 }, { 100000, 3000 } };
        for (const auto& c : frames)
            EXPECT_EQ(timeline.FrameAtX(c.x), c.frame) << c.x;

        const int32_t top = timeline.FirstRowTop();
        // Rows are 17 pixels high. Row 0 covers top to top + 16, and the separator after it fills
        // the next 17 pixels and belongs to no row. Hidden row 1 takes no space, so row 2 starts
        // at top + 34 and row 3 at top + 51. At top + 68 the rows have ended.
        const struct {
            int32_t y;
            int32_t row;
        } rows[] = { { top - 1, -1 }, { top, 0 }, { top + 17, -1 }, { top + 34, 2 }, { top + 51, 3 }, { top + 68, -1 } };
        for (const auto& c : rows)
            EXPECT_EQ(timeline.RowAtY(c.y), c.row) << c.y - top;
    });
}

TEST_F(MainWindowRun, TimelineCurrentFrameGrowsTheCachePagesAndInvalidatesABand)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        TimelineWnd timeline(&window, &fixture.document);
        // A frame beyond the cache makes the cache grow instead of being cut off: frame 5000 gives
        // a length of 5048, which leaves 48 cells. The document's current frame moves along with
        // the palette's.
        timeline.SetCurrentFrame(false, 5000);
        EXPECT_EQ(timeline.Cache().Length(), 5048);
        EXPECT_EQ(fixture.document.CurFrame(), 5000);

        // Going back to 0 puts the view at the start, so that "last" below is a frame at the right
        // edge of a known page.
        timeline.SetCurrentFrame(false, 0);
        int32_t first = 0;
        int32_t last = 0;
        timeline.VisibleFrames(first, last);
        ASSERT_EQ(first, 0);
        // Playing onto the last visible frame turns the page. If the view ended at frame 24, it
        // would start again at 22, with two earlier frames still in sight to the left.
        timeline.SetCurrentFrame(true, last);
        timeline.VisibleFrames(first, last);
        EXPECT_EQ(first + 2, timeline.ShownFrame()) << "playback pages: the frame lands on the third column";
        EXPECT_EQ(timeline.fLastInvalidated, timeline.Bounds()) << "a scroll redraws everything";

        // A playing step forward at 2 pixels per frame: the band from the old column to two
        // frames past the new one, 3 pixels wider on each side.
        Post(timeline, 7021);
        Post(timeline, 7021);
        // The band below is computed with 2 pixels per frame, so the test stops here if the two
        // zoom steps from 8 did not arrive there.
        ASSERT_EQ(timeline.PixelsPerFrame(), 2);
        const int32_t from = timeline.ShownFrame();
        // The visible range is read again because zooming changes how many frames fit, and the
        // column below is counted from its first frame.
        timeline.VisibleFrames(first, last);
        timeline.SetCurrentFrame(true, from + 1);
        // This is the old frame's column; the + 1 is there because the first visible frame stands
        // one frame width right of the ruler's left edge. The right end lies three frames on, one
        // for the step and two beyond it, which is 6 pixels plus the margin of 3.
        const int32_t column = TimelineWnd::kRulerLeft + (from - first + 1) * 2;
        EXPECT_EQ(timeline.fLastInvalidated.left, column - 3);
        EXPECT_EQ(timeline.fLastInvalidated.right, column + 3 * 2 + 3);
        EXPECT_EQ(timeline.fLastInvalidated.bottom, timeline.KeyAreaBottom());

        const int32_t repaints = timeline.fRepaints;
        timeline.SetCurrentFrame(true, from + 1);
        EXPECT_EQ(timeline.fRepaints, repaints) << "the frame shown changes nothing";
    });
}

TEST_F(MainWindowRun, TimelineZoomStopsAtItsBoundsAndTheScrollBarsFollowTheRows)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        TimelineWnd timeline(&window, &fixture.document);
        // The palette starts at the upper bound of 8, so zooming in must leave it there.
        Post(timeline, 7022);
        EXPECT_EQ(timeline.PixelsPerFrame(), 8);
        // Each zoom out halves the width. The second 1 in the list is the step that runs into the
        // lower bound.
        for (int32_t expected : { 4, 2, 1, 1 }) {
            Post(timeline, 7021);
            EXPECT_EQ(timeline.PixelsPerFrame(), expected);
        }
        int32_t first = 0;
        int32_t last = 0;
        timeline.VisibleFrames(first, last);
        // The bar's value is the first visible frame, so its maximum is the length less the
        // visible span. With 1024 cached frames and 100 in view it would be 924, where the last
        // page ends at the end of the cache.
        EXPECT_EQ(timeline.HorizontalBar()->fMaximum, timeline.Cache().Length() - (last - first));

        std::vector<RowsLayer::Group> many;
        for (int32_t i = 0; i < 20; ++i)
            many.push_back({ 10000 + i });
        Fixture tall(many);
        TimelineWnd rows(&window, &tall.document);
        // The scrolled height counts all 20 rows, though the test gives none of them a second key,
        // plus 3 more row heights: 23 * 17 = 391 pixels before the fixed strips are added. That
        // already exceeds the palette's height of 231, so the vertical bar has to be enabled.
        const int32_t content = (20 + 2 + 1) * 17 + rows.HeaderHeight() + rows.RulerHeight() + rows.ButtonBarHeight()
            + rows.ScrollBarSize();
        EXPECT_EQ(rows.VerticalBar()->fMaximum, content - rows.Height());
        EXPECT_TRUE(rows.VerticalBar()->IsEnabled());
    });
}

TEST_F(MainWindowRun, TimelineKeyJumpsAndChannelCommands)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10050, 10051, 10021, 10052 }));
        fixture.layer->Keys(0).SetValue(0, 1);
        fixture.layer->Keys(0).SetValue(12, 1);
        fixture.layer->Keys(3).SetValue(30, 1);
        TimelineWnd timeline(&window, &fixture.document);

        // Message 1107 goes to the next key and 1100 to the previous one, looking across rows: 12
        // leads to 30 although the first key is in row 0 and the second in row 3. With no further
        // key in that direction the frame stays where it is.
        const struct {
            int32_t from;
            int32_t what;
            int32_t to;
        } jumps[] = { { 5, 1107, 12 }, { 12, 1107, 30 }, { 30, 1107, 30 }, { 30, 1100, 12 }, { 12, 1100, 0 }, { 0, 1100, 0 } };
        for (const auto& c : jumps) {
            // The start frame is set on the document directly, and the record is cleared
            // afterwards, so that fSent holds just the messages of the jump itself.
            fixture.document.SetCurFrame(c.from);
            timeline.fSent.clear();
            Post(timeline, c.what);
            EXPECT_EQ(fixture.document.CurFrame(), c.to) << c.what << " from " << c.from;
            // A jump that moves sends 1004 and then 1000, in that order. A jump that finds no key
            // sends neither.
            const std::vector<int32_t> sent = c.to == c.from ? std::vector<int32_t> {} : std::vector<int32_t> { 1004, 1000 };
            EXPECT_EQ(timeline.fSent, sent) << c.what << " from " << c.from;
        }

        // Frame 40 lies after the last key at 30, so a flag found there can come only from the
        // command.
        fixture.document.SetCurFrame(40);
        const int32_t before = timeline.Cache().KeyCount(1);
        timeline.HandleChannelCommand(10050);
        for (int32_t row : { 0, 1, 2 })
            EXPECT_TRUE(timeline.Cache().Flags(row, 40) & KEY_EXISTS) << row;
        EXPECT_FALSE(timeline.Cache().Flags(3, 40) & KEY_EXISTS);
        EXPECT_EQ(timeline.Cache().KeyCount(1), before + 1);
        timeline.HandleChannelCommand(10050);
        EXPECT_EQ(timeline.Cache().KeyCount(1), before + 1) << "a marked cell counts once";

        TimelineWnd detached(&window, nullptr);
        // Without a document the command must return without marking a cell; row 0 would be the
        // first to show it.
        detached.HandleChannelCommand(10050);
        EXPECT_EQ(detached.Cache().Flags(0, 40), 0);

        timeline.SetDocument(nullptr);
        EXPECT_FALSE(timeline.IsEnabled());
        EXPECT_FALSE(timeline.HorizontalBar()->IsEnabled());
    });
}

TEST_F(MainWindowRun, TimelineKeyframeMenuSetsTheModeOfEverySelectedKey)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000, 10001, 10100 }));
        for (int32_t row = 0; row < 3; ++row) {
            fixture.layer->Keys(row).SetValue(0, 0);
            fixture.layer->Keys(row).SetValue(10, 10);
        }
        TimelineWnd timeline(&window, &fixture.document);
        Post(timeline, 3206);
        EXPECT_TRUE(timeline.Cache().Flags(0, 500) & KEY_SELECTED) << "whole cells are selected";
        EXPECT_FALSE(timeline.Cache().Flags(2, 10) & KEY_SELECTED) << "camera rows are left out";

        // The camera row's mode is recorded before any menu command, as the value that must
        // survive all six of them.
        const int32_t cameraMode = fixture.layer->Keys(2).GetKeyInterpMode(10);
        const struct {
            int32_t what;
            int32_t mode;
        } items[] = { { 7024, INTERP_SMOOTH }, { 7026, INTERP_LINEAR }, { 7025, INTERP_EASE },
                      { 7027, INTERP_STEP },   { 7030, INTERP_EASE_IN }, { 7031, INTERP_EASE_OUT } };
        for (const auto& c : items) {
            // The selection is made anew before each command and again before the common mode is
            // read. The checks therefore do not depend on whether a mode change keeps the
            // selection.
            Post(timeline, 3206);
            Post(timeline, c.what);
            for (int32_t row : { 0, 1 }) {
                EXPECT_EQ(fixture.layer->Keys(row).GetKeyInterpMode(10), c.mode) << c.what;
                EXPECT_EQ(fixture.layer->Keys(row).GetKeyInterpMode(0), c.mode) << c.what;
            }
            EXPECT_EQ(fixture.layer->Keys(2).GetKeyInterpMode(10), cameraMode) << "camera keys keep theirs";
            Post(timeline, 3206);
            EXPECT_EQ(timeline.CommonInterpolation(), c.mode) << c.what;
            timeline.CheckCommonInterpolation();
            EXPECT_EQ(timeline.KeyframeMenu()->FirstCheckedMsg(), c.what);
        }
        // This key is changed on the layer, past the palette, while the other selected keys still
        // hold the last mode of the table, INTERP_EASE_OUT. One differing key is enough for -1.
        fixture.layer->Keys(1).SetKeyInterp(10, INTERP_LINEAR, 0, 0);
        EXPECT_EQ(timeline.CommonInterpolation(), -1);
        timeline.CheckCommonInterpolation();
        EXPECT_EQ(timeline.KeyframeMenu()->FirstChecked(), -1) << "mixed modes check nothing";

        // The noise dialog's start values: the defaults, then what noisy keys hold.
        float amplitude = 0;
        float scale = 0;
        timeline.AverageNoiseSettings(amplitude, scale);
        EXPECT_FLOAT_EQ(amplitude, 0.1f);
        EXPECT_FLOAT_EQ(scale, 2.0f);
        // The four selected keys get amplitude 0.2 and second value 0.5, then row 1's two keys are
        // changed to 0.4 and 0.25. The amplitudes average to 0.3. The scale is the inverse of the
        // averaged second value, 1 / 0.375 or about 2.67; averaging the inverses 2 and 4 would
        // give 3 instead.
        timeline.SetSelectedInterpolation(INTERP_NOISY, 0.2f, 0.5f);
        for (int32_t frame : { 0, 10 })
            fixture.layer->Keys(1).SetKeyInterp(frame, INTERP_NOISY, 0.4f, 0.25f);
        Post(timeline, 3206);
        timeline.AverageNoiseSettings(amplitude, scale);
        EXPECT_FLOAT_EQ(amplitude, 0.3f);
        EXPECT_FLOAT_EQ(scale, 1.0f / 0.375f);
    });
}

TEST_F(MainWindowRun, TimelineCycleTargetsMoveIntoTheLayersTimeAndAddKeyframeKeysTheValueThere)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        fixture.layer->SetTimingOffset(4);
        AnimVal& keys = fixture.layer->Keys(0);
        keys.SetValue(0, 0);
        keys.SetValue(20, 20);
        keys.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
        TimelineWnd timeline(&window, &fixture.document);
        ASSERT_TRUE(timeline.Cache().Flags(0, 16) & KEY_EXISTS) << "shown 4 frames earlier";
        Post(timeline, 3206);
        // The target frame 10 is given in timeline time. With the offset of 4 it is stored as 14,
        // the same shift that shows the key at 20 on frame 16.
        timeline.SetSelectedInterpolation(INTERP_CYCLE, -1.0f, 10.0f);
        InterpSetting setting {};
        keys.GetKeyInterp(20, setting);
        EXPECT_EQ(setting.interpMode, INTERP_CYCLE);
        EXPECT_FLOAT_EQ(setting.val2, 14.0f);

        // The value is read before the key exists, since afterwards GetValue would answer with the
        // key's own value. Adding a key must not move the curve at that frame.
        const float before = keys.GetValue(12);
        // The menu's cell is set by hand, because message 7023 takes its row and frame from these
        // two fields and not from the selection.
        timeline.fMenuRow = 0;
        timeline.fMenuFrame = 8;
        Post(timeline, 7023);
        EXPECT_TRUE(keys.HasKey(12)) << "timeline frame 8 is the layer's frame 12";
        EXPECT_FLOAT_EQ(keys.GetValue(12), before);
        EXPECT_TRUE(timeline.Cache().Flags(0, 8) & KEY_EXISTS) << "the rows were rebuilt";
    });
}

} // namespace

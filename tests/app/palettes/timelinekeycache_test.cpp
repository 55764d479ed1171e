// The timeline's key cache: what a channel's keys put into a row, growth and its limits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/palettes/timelinekeycache.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/interpsetting.h"

namespace {

TEST(TimelineKeyCacheTest, StartsWith1024EmptyFrames)
{
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(3));
    EXPECT_EQ(cache.Length(), 1024);
    // Frames 0 and 1023 are the two ends of the initial length, read in the last row in use.
    for (int32_t frame : { 0, 500, 1023 }) {
        EXPECT_EQ(cache.Flags(2, frame), 0);
        EXPECT_EQ(cache.Mode(2, frame), 255);
        // A level starts at -1, unlike the frames that Grow adds, whose level reads 0.
        EXPECT_FLOAT_EQ(cache.Level(frame), -1.0f);
    }
}

// A key's cell, mode and target, from one channel keyed at one frame.
TEST(TimelineKeyCacheTest, CachesTargetsOfCycleAndPoseKeys)
{
    struct Case {
        const char* what;
        int32_t mode;
        float a, b;
        bool withAction;
        uint8_t flag;
        int32_t target;
    };
    // The relative cycle of 4 frames keyed at 20 gives 20 - 4 = 16, and the 5-frame action keyed
    // at 10 ends at 10 + 5 - 1 = 14. A cycle back to the fixed frame 12 is stored as -10000 - 12 =
    // -10012, which keeps it apart from real frames. An action that cannot be found leaves the
    // key's own frame, 10.
    const Case cases[] = {
        { "relative cycle", INTERP_CYCLE, 4, -1, false, KEY_CYCLE, 16 },
        { "absolute cycle", INTERP_CYCLE, 4, 12, false, KEY_CYCLE, -10012 },
        { "pose of a 5-frame action", INTERP_POSE, 0, -1, true, KEY_POSE, 14 },
        { "pose of a missing action", INTERP_POSE, 3, -1, true, KEY_POSE, 10 },
    };
    for (const Case& c : cases) {
        AnimVal channel;
        const int32_t frame = c.mode == INTERP_CYCLE ? 20 : 10;
        if (c.withAction) {
            // Values go into the action while it is active, so it has to be cleared before the
            // channel's own key is set below.
            channel.ActivateAction("walk");
            channel.SetValue(0, 1);
            channel.SetValue(5, 2);
            channel.ClearActiveAction();
        }
        channel.SetValue(frame, 3);
        channel.SetKeyInterp(frame, c.mode, c.a, c.b);
        TimelineKeyCache cache;
        ASSERT_TRUE(cache.UseRows(1));
        cache.CacheChannelKeys(0, channel, 0);
        EXPECT_EQ(cache.Flags(0, frame), KEY_EXISTS | c.flag) << c.what;
        EXPECT_EQ(cache.Mode(0, frame), c.mode) << c.what;
        EXPECT_EQ(cache.Target(0, frame), c.target) << c.what;
    }
}

TEST(TimelineKeyCacheTest, MixedModesInOneCellReadSmoothAndOffsetsShiftKeys)
{
    AnimVal linear;
    linear.SetValue(20, 1);
    linear.SetKeyInterp(20, INTERP_LINEAR, 0, 0);
    AnimVal step;
    step.SetValue(20, 1);
    step.SetKeyInterp(20, INTERP_STEP, 0, 0);
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(2));
    cache.CacheChannelKeys(0, linear, 0);
    EXPECT_EQ(cache.Mode(0, 20), INTERP_LINEAR);
    // Caching adds to the row without clearing it, so this step key meets the linear one already
    // in the cell at frame 20.
    cache.CacheChannelKeys(0, step, 0);
    EXPECT_EQ(cache.Mode(0, 20), INTERP_SMOOTH);
    EXPECT_EQ(cache.KeyCount(0), linear.CountKeys()) << "one cell per frame, however many channels";

    // A layer with timing offset -5 shows its keys 5 frames later; with +5 the frame-0 key
    // would land below 0 and is left out.
    cache.CacheChannelKeys(1, linear, 5);
    // The third argument is added to a key's frame: 20 + 5 = 25.
    EXPECT_TRUE(cache.Flags(1, 25) & KEY_EXISTS);
    EXPECT_FALSE(cache.Flags(1, 20) & KEY_EXISTS);
    TimelineKeyCache shifted;
    ASSERT_TRUE(shifted.UseRows(1));
    shifted.CacheChannelKeys(0, linear, -5);
    EXPECT_TRUE(shifted.Flags(0, 15) & KEY_EXISTS);
    // A key shifted below 0 is dropped; moving it to the edge instead would leave a flag here.
    EXPECT_EQ(shifted.Flags(0, 0), 0);
}

TEST(TimelineKeyCacheTest, ClearingARowCanKeepItsMarks)
{
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(1));
    cache.SetFlags(0, 7, KEY_EXISTS | KEY_SELECTED | KEY_COPIED | KEY_CYCLE | KEY_POSE);
    cache.SetMode(0, 7, INTERP_STEP);
    cache.SetKeyCount(0, 1);
    // With true, only what belongs to the key goes: its existence, cycle and pose flags, its mode
    // and the row's count. The row can then be filled again from its channels without losing the
    // selected and copied marks.
    cache.ClearRow(0, true);
    EXPECT_EQ(cache.Flags(0, 7), KEY_SELECTED | KEY_COPIED);
    EXPECT_EQ(cache.Mode(0, 7), 255);
    EXPECT_EQ(cache.KeyCount(0), 0);
    cache.ClearRow(0, false);
    EXPECT_EQ(cache.Flags(0, 7), 0);
}

TEST(TimelineKeyCacheTest, GrowsKeepingCellsNeverShrinksAndStopsAtTheLargestFrame)
{
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(2));
    cache.SetFlags(1, 1000, KEY_EXISTS | KEY_SELECTED);
    cache.SetMode(1, 1000, INTERP_EASE);
    cache.SetTarget(1, 1000, 42);
    cache.SetLevel(1000, 0.5f);
    ASSERT_TRUE(cache.Grow(5048));
    EXPECT_EQ(cache.Length(), 5048);
    EXPECT_EQ(cache.Flags(1, 1000), KEY_EXISTS | KEY_SELECTED);
    EXPECT_EQ(cache.Mode(1, 1000), INTERP_EASE);
    EXPECT_EQ(cache.Target(1, 1000), 42);
    EXPECT_FLOAT_EQ(cache.Level(1000), 0.5f);
    EXPECT_FLOAT_EQ(cache.Level(3000), 0.0f) << "new levels are 0";
    EXPECT_EQ(cache.Mode(1, 3000), 255);
    EXPECT_TRUE(cache.Grow(2000));
    EXPECT_EQ(cache.Length(), 5048) << "never shrinks";

    // A result of true does not promise the length asked for, as 2000000000 is cut to the limit.
    // Callers have to look at Length().
    ASSERT_TRUE(cache.Grow(2000000000));
    EXPECT_EQ(cache.Length(), TimelineKeyCache::kLargestLength);
    EXPECT_EQ(cache.Length(), 1000048);
    // Reads and writes beyond the end are empty and dropped.
    cache.SetFlags(0, 1000048, KEY_EXISTS);
    // The last frame is 1000047, so the length itself is the first index outside. Reads there and
    // at negative rows or frames give what an empty cell gives.
    EXPECT_EQ(cache.Flags(0, 1000048), 0);
    EXPECT_EQ(cache.Mode(0, 2000000), 255);
    EXPECT_EQ(cache.Flags(-1, 0), 0);
    EXPECT_EQ(cache.Flags(0, -1), 0);
}

TEST(TimelineKeyCacheTest, OnlyRowsInUseTakeMemory)
{
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(1));
    ASSERT_TRUE(cache.Grow(1000048));
    EXPECT_EQ(cache.RowsInUse(), 1);
    // 149 is the highest row there can be: UseRows(200) below succeeds but stops at 150 rows.
    cache.SetFlags(149, 5, KEY_EXISTS);
    EXPECT_EQ(cache.Flags(149, 5), 0) << "a row beyond those in use is empty";
    ASSERT_TRUE(cache.UseRows(200));
    EXPECT_EQ(cache.RowsInUse(), 150);
    EXPECT_EQ(cache.Mode(149, 1000000), 255) << "rows that come into use get the full length";
}

// An allocator that fails every request above a size, so growth can be refused.
size_t gLargestRequest = 0;
// The limit is read at each call, so a test sets it before building a cache and can change it for
// the next one.
void* LimitedAllocate(size_t bytes)
{
    return bytes > gLargestRequest ? nullptr : std::malloc(bytes);
}

TEST(TimelineKeyCacheTest, AFailedGrowthKeepsTheOldCache)
{
    // 16384 bytes cover each request for the first 1024 frames, while 100000 frames pass the limit
    // even at one byte a frame.
    gLargestRequest = 4 * 4096;
    TimelineKeyCache cache(LimitedAllocate);
    ASSERT_TRUE(cache.UseRows(3));
    cache.SetFlags(2, 1023, KEY_EXISTS);
    EXPECT_FALSE(cache.Grow(100000));
    EXPECT_EQ(cache.Length(), 1024);
    EXPECT_EQ(cache.Flags(2, 1023), KEY_EXISTS);
    EXPECT_FLOAT_EQ(cache.Level(0), -1.0f);

    // A channel that reaches past what memory allows is cached as far as the cache goes.
    AnimVal far;
    far.SetValue(500, 1);
    far.SetValue(90000, 1);
    cache.CacheChannelKeys(1, far, 0);
    EXPECT_EQ(cache.Length(), 1024);
    EXPECT_TRUE(cache.Flags(1, 500) & KEY_EXISTS);

    // From here on the constructor gets no memory either. UseRows still returns true below, so its
    // result does not say that cells exist.
    gLargestRequest = 0;
    TimelineKeyCache empty(LimitedAllocate);
    EXPECT_EQ(empty.Length(), 0) << "no memory at all gives an empty cache, not a crash";
    EXPECT_TRUE(empty.UseRows(2));
    EXPECT_EQ(empty.Flags(1, 0), 0);
}

// Moving a cell takes its flags, mode and target along; a target that is a timeline frame moves
// by the same distance.
TEST(TimelineKeyCacheTest, MovedCellsCarryFrameTargets)
{
    struct Case {
        const char* what;
        uint8_t flags;
        int32_t target;
        int32_t moved;
    };
    // The cell moves 3 frames, from 10 to 13, so 6 becomes 9 and 14 becomes 17. The fixed frame in
    // -10012 stays, and so does the plain key's 7, because without a cycle or pose flag the target
    // is not taken as a frame.
    const Case cases[] = {
        { "relative cycle", KEY_EXISTS | KEY_CYCLE, 6, 9 },
        { "pose end", KEY_EXISTS | KEY_POSE, 14, 17 },
        { "absolute cycle", KEY_EXISTS | KEY_CYCLE, -10012, -10012 },
        { "plain key", KEY_EXISTS | KEY_SELECTED, 7, 7 },
    };
    for (const Case& c : cases) {
        TimelineKeyCache cache;
        ASSERT_TRUE(cache.UseRows(1));
        cache.SetFlags(0, 10, c.flags);
        // The mode is the same in every case, so the flags alone decide whether the target moves.
        cache.SetMode(0, 10, INTERP_CYCLE);
        cache.SetTarget(0, 10, c.target);
        cache.MoveCell(0, 10, 13);
        EXPECT_EQ(cache.Flags(0, 13), c.flags) << c.what;
        EXPECT_EQ(cache.Mode(0, 13), INTERP_CYCLE) << c.what;
        EXPECT_EQ(cache.Target(0, 13), c.moved) << c.what;
        EXPECT_EQ(cache.Flags(0, 10), 0) << c.what;
        EXPECT_EQ(cache.Mode(0, 10), TimelineKeyCache::kNoMode) << c.what;
        // Length() is the first frame outside. A move there is refused as a whole, so the source
        // cell is not emptied.
        cache.MoveCell(0, 13, cache.Length());
        EXPECT_EQ(cache.Flags(0, 13), c.flags) << "nothing moves out of the cache: " << c.what;
    }
}

// Whole-row marks, and emptying only the cells that hold a selected key.
TEST(TimelineKeyCacheTest, MarksWholeRowsAndClearsSelectedKeys)
{
    TimelineKeyCache cache;
    ASSERT_TRUE(cache.UseRows(2));
    cache.SetFlags(0, 4, KEY_EXISTS);
    cache.SetFlags(0, 8, KEY_EXISTS | KEY_COPIED);
    // The mark goes on each cell of the row, with or without a key, and leaves the other flags
    // alone.
    cache.MarkRow(0, KEY_SELECTED, true);
    EXPECT_EQ(cache.Flags(0, 0), KEY_SELECTED);
    EXPECT_EQ(cache.Flags(0, cache.Length() - 1), KEY_SELECTED);
    EXPECT_EQ(cache.Flags(1, 0), 0) << "that row only";
    cache.SetFlags(0, 5, KEY_EXISTS);
    // A cell is emptied only when it holds both a key and the mark. Frame 8 loses its copied mark
    // with the rest, and frame 5 stays because SetFlags above replaced its mark.
    cache.ClearSelectedKeys(0);
    EXPECT_EQ(cache.Flags(0, 4), 0);
    EXPECT_EQ(cache.Flags(0, 8), 0);
    EXPECT_EQ(cache.Flags(0, 5), KEY_EXISTS) << "not selected";
    EXPECT_EQ(cache.Flags(0, 6), KEY_SELECTED) << "no key";
    cache.MarkRow(0, KEY_SELECTED, false);
    EXPECT_EQ(cache.Flags(0, 6), 0);
    EXPECT_EQ(cache.Flags(0, 5), KEY_EXISTS);
}

} // namespace

// Channel keys, key questions, out-of-range reports and named actions, seen through a number channel.
#include "lib_kavo/channels/animchannel.h"

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives a number channel through the calls of its base class: keys by frame and by ID, their
// settings, clearing, duration, cycles and named actions. Key calls work on the active action when
// there is one and on the main line otherwise, so a test has to clear the active action before it
// looks at the main line. Out-of-range IDs do not stop the caller but add a line to a global
// record, which Reports copies out. That record and the global default mode are reset before and
// after each test, so that none sees what another left behind.
class AnimChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        ClearRecordedScriptErrors();
    }

    static std::vector<std::string> Reports()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < RecordedScriptErrorCount(); ++i)
            lines.push_back(RecordedScriptError(i).Buffer());
        return lines;
    }
};

void Keys(AnimVal& channel, std::initializer_list<std::pair<int32_t, float>> keys)
{
    for (const auto& key : keys)
        channel.SetValue(key.first, key.second);
}

// Reads the frames by position, so the list comes in the channel's own order and describes the
// active action while one is set.
std::vector<int32_t> Frames(const AnimChannel& channel)
{
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < channel.CountKeys(); ++i)
        frames.push_back(channel.GetKeyWhen(i));
    return frames;
}

// Also works on a frame without a key: GetKeyInterp then fills in the default mode with 0.1 and
// 0.5.
void ExpectSetting(const AnimChannel& channel, int32_t frame, int32_t mode, float val1, float val2)
{
    InterpSetting setting{};
    channel.GetKeyInterp(frame, setting);
    EXPECT_EQ(setting.interpMode, mode) << "frame " << frame;
    EXPECT_FLOAT_EQ(setting.val1, val1) << "frame " << frame;
    EXPECT_FLOAT_EQ(setting.val2, val2) << "frame " << frame;
}

// A channel whose action "act" lasts the given number of frames (keys at 0, 1 and duration).
void AddAction(AnimVal& channel, const char* name, int32_t duration)
{
    // ActivateAction creates the action together with its key at frame 0. The action must be
    // cleared at the end, since a new name is ignored while another action is active and later
    // keys would land in this one.
    channel.ActivateAction(name);
    channel.SetValue(1, 1.0f);
    channel.SetValue(duration, 2.0f);
    channel.ClearActiveAction();
}

} // namespace

TEST_F(AnimChannelTest, ANewChannelHasOneKeyAtFrameZeroWithTheDefaultSetting)
{
    AnimVal channel;
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.Duration(), 0);
    EXPECT_EQ(channel.GetKeyWhen(0), 0);
    ExpectSetting(channel, 0, INTERP_SMOOTH, 0.1f, 0.5f);
    EXPECT_EQ(channel.GetCurFrame(), 0);
    EXPECT_EQ(channel.CountActions(), 0);

    // New keys, and frames without a key, follow the application's default mode.
    KavoGlobals::DefaultInterp = INTERP_STEP;
    channel.SetValue(5, 1.0f);
    ExpectSetting(channel, 5, INTERP_STEP, 0.1f, 0.5f);
    ExpectSetting(channel, 7, INTERP_STEP, 0.1f, 0.5f);
    EXPECT_EQ(channel.GetKeyInterpMode(7), INTERP_STEP);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AnimChannelTest, GetClosestKeyIDFindsTheLastKeyAtOrBeforeTheFrame)
{
    AnimVal channel;
    Keys(channel, {{10, 1}, {20, 2}});
    // Frames before the first key also answer 0, so an ID of 0 alone does not prove that a key
    // lies at or before the frame.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {0, 0}, {9, 0}, {10, 1}, {15, 1}, {20, 2}, {99, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(channel.GetClosestKeyID(c.first), c.second) << "frame " << c.first;

    // The halving search agrees with the definition on irregular keys.
    AnimVal many;
    std::vector<int32_t> frames{0};
    for (int32_t i = 1, frame = 0; i < 37; ++i) {
        // The gaps run from 1 to 5 and are never 0, so the frames stay strictly ascending: 0, 3,
        // 8, 10, 14, 15 and so on up to 108.
        frame += 1 + (i * 7) % 5;
        frames.push_back(frame);
        many.SetValue(frame, static_cast<float>(i));
    }
    for (int32_t frame = -3; frame <= frames.back() + 3; ++frame) {
        int32_t expected = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            if (frames[k] <= frame)
                expected = static_cast<int32_t>(k);
        }
        EXPECT_EQ(many.GetClosestKeyID(frame), expected) << "frame " << frame;
        // Needed both between keys and below frame 0, where expected names a key that is not on
        // the frame.
        bool isKey = frames[static_cast<size_t>(expected)] == frame;
        EXPECT_EQ(many.HasKey(frame), isKey) << "frame " << frame;
    }
}

TEST_F(AnimChannelTest, OutOfRangeIdsReportAndReturnNeutralValues)
{
    AnimVal channel;
    Keys(channel, {{10, 1}});
    // Gives key 1 a setting unlike the default, so that the later check can tell an untouched key
    // from a reset one.
    channel.SetKeyInterpByID(1, INTERP_LINEAR, 2.0f, 3.0f);
    ClearRecordedScriptErrors();

    EXPECT_EQ(channel.GetKeyWhen(2), 0);
    EXPECT_EQ(channel.GetKeyWhen(-1), 0);
    channel.SetKeyWhen(5, 3);
    channel.SetKeyInterpByID(-1, INTERP_STEP, 0, 0);
    // The outputs start with odd values so that a write by a failing call would show.
    InterpSetting setting{7, 8.0f, 9.0f};
    channel.ReadKeyInterpByID(2, setting);
    int32_t mode = 11;
    float val1 = 12.0f;
    channel.GetKeyInterpByID(3, &mode, &val1, nullptr);
    // With no output to leave alone, this call falls back to 1, the mode number that smooth keys
    // carry.
    EXPECT_EQ(channel.GetKeyInterpModeByID(-1), 1);

    // One report per call, in call order. ReadKeyInterpByID and GetKeyInterpByID report under the
    // same name, so the text alone does not tell which of them was called.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "AnimChannel:GetKeyWhen - out of range",
                             "AnimChannel:GetKeyWhen - out of range",
                             "AnimChannel:SetKeyWhen - out of range",
                             "AnimChannel:SetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpModeByID - out of range",
                         }));
    // Outputs keep what the caller put in them, and nothing changed.
    EXPECT_EQ(setting.interpMode, 7);
    EXPECT_FLOAT_EQ(setting.val1, 8.0f);
    EXPECT_EQ(mode, 11);
    EXPECT_FLOAT_EQ(val1, 12.0f);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 10}));
    ExpectSetting(channel, 10, INTERP_LINEAR, 2.0f, 3.0f);

    // In range, the three optional outputs are filled where given.
    channel.GetKeyInterpByID(1, &mode, nullptr, &val1);
    EXPECT_EQ(mode, INTERP_LINEAR);
    // val1 was passed as the third output here, so it receives the key's second value, 3, and not
    // its first, 2.
    EXPECT_FLOAT_EQ(val1, 3.0f);
    EXPECT_EQ(channel.GetKeyInterpModeByID(1), INTERP_LINEAR);
}

TEST_F(AnimChannelTest, SetKeyWhenMovesAKeyOnlyBetweenItsNeighbours)
{
    AnimVal channel;
    Keys(channel, {{10, 1}, {20, 2}});
    // A key may not share a neighbour's frame: 20 and 0 are both taken, so these two moves are
    // dropped without a report, and 19 is the highest frame left for it.
    channel.SetKeyWhen(1, 20);
    channel.SetKeyWhen(1, 0);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 10, 20}));
    channel.SetKeyWhen(1, 19);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 19, 20}));
    // No bound at the ends.
    channel.SetKeyWhen(0, -50);
    channel.SetKeyWhen(2, 5000);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{-50, 19, 5000}));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AnimChannelTest, KeySettingsAreSetAndReadOnlyAtExactKeyFrames)
{
    AnimVal channel;
    Keys(channel, {{10, 1}});
    channel.SetKeyInterp(5, INTERP_EASE, 1.0f, 2.0f);
    // The setting was dropped because frame 5 has no key, so the default is read back.
    ExpectSetting(channel, 5, INTERP_SMOOTH, 0.1f, 0.5f);
    channel.SetKeyInterp(10, INTERP_EASE, 1.0f, 2.0f);
    ExpectSetting(channel, 10, INTERP_EASE, 1.0f, 2.0f);
    channel.SetKeyInterp(10, InterpSetting{INTERP_NOISY, 3.0f, 4.0f});
    ExpectSetting(channel, 10, INTERP_NOISY, 3.0f, 4.0f);
    EXPECT_EQ(channel.GetKeyInterpMode(10), INTERP_NOISY);
    InterpSetting byId{};
    channel.ReadKeyInterpByID(1, byId);
    EXPECT_EQ(byId.interpMode, INTERP_NOISY);
    EXPECT_FLOAT_EQ(byId.val2, 4.0f);
}

TEST_F(AnimChannelTest, ClearLeavesOneKeyAtTheFrame)
{
    AnimVal channel;
    Keys(channel, {{0, 4}, {10, 14}, {20, 2}});
    channel.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);

    // Not the current frame: the first key's value moves to the frame.
    channel.Clear(5);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{5}));
    // The line itself would read 9 at frame 5; getting 4 shows that Clear takes the first key's
    // value and does not evaluate the frame.
    EXPECT_FLOAT_EQ(channel.GetValue(5), 4.0f);

    // The current frame: the cached value is kept.
    AnimVal current;
    Keys(current, {{0, 4}, {10, 14}, {20, 2}});
    current.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    current.SetCurFrame(5);
    // Halfway along a linear stretch from 4 at frame 0 to 14 at frame 10: 4 + 10 * 0.5 = 9. The
    // mode that counts is that of the key the stretch starts from.
    EXPECT_FLOAT_EQ(current.Value(), 9.0f);
    current.Clear(5);
    EXPECT_EQ(Frames(current), (std::vector<int32_t>{5}));
    EXPECT_FLOAT_EQ(current.GetValue(5), 9.0f);

    AnimVal atZero;
    Keys(atZero, {{0, 4}, {10, 14}});
    atZero.Clear();
    EXPECT_EQ(Frames(atZero), (std::vector<int32_t>{0}));
    // With the key at 10 gone, the value 4 holds for the later frames too.
    EXPECT_FLOAT_EQ(atZero.GetValue(10), 4.0f);
}

TEST_F(AnimChannelTest, DurationRunsOnThroughAReferencedActionAtTheLastKey)
{
    AnimVal channel;
    EXPECT_EQ(channel.Duration(), 0);
    Keys(channel, {{30, 1}});
    EXPECT_EQ(channel.Duration(), 30);
    AddAction(channel, "act", 12);
    channel.SetKeyInterp(30, INTERP_POSE, 0.0f, -1.0f);
    // The key itself plays action frame 1, so the 12 frames end at 30 + 12 - 1 = 41.
    EXPECT_EQ(channel.Duration(), 41);
    // A reference to an action that does not exist ends at the key.
    channel.SetKeyInterp(30, INTERP_POSE, 1.0f, -1.0f);
    EXPECT_EQ(channel.Duration(), 30);
}

TEST_F(AnimChannelTest, CycleFrameRepeatsTheStretchFromStartToKey)
{
    struct Case {
        int32_t start, keyFrame, frame, expected;
    };
    // The stretch has keyFrame - start + 1 frames, and the result is start + (frame - keyFrame -
    // 1) % length. For 1, 10, 25 that is 1 + 14 % 10 = 5. A start past the key counts as the key,
    // so 12, 10, 25 gives 10. For 1, 10, 5 the remainder is -6, which gives -5.
    const Case cases[] = {
        {1, 10, 11, 1}, {1, 10, 20, 10}, {1, 10, 21, 1}, {1, 10, 25, 5},
        {10, 10, 25, 10}, {12, 10, 25, 10}, {6, 10, 11, 6}, {-4, 0, 3, -2},
        // The remainder keeps the sign of the dividend: frames up to the key land before the start.
        {1, 10, 10, 0}, {1, 10, 5, -5}, {1, 10, -3, -3}, {1, 10, -12, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnimChannel::CycleFrame(c.start, c.keyFrame, c.frame), c.expected)
            << c.start << ", " << c.keyFrame << ", " << c.frame;
}

TEST_F(AnimChannelTest, KeyArraysGrowByDoublingAndKeepTheirKeys)
{
    AnimVal channel;
    EXPECT_EQ(channel.KeyCapacity(), 2);
    for (int32_t i = 1; i <= 4; ++i)
        channel.SetValue(i * 10, static_cast<float>(i));
    // Five keys, counting the one at 0, take the capacity from 2 over 4 to 8; the four added in
    // front make nine and need 16.
    EXPECT_EQ(channel.KeyCapacity(), 8);
    // Inserting in front of full arrays moves every key up.
    for (int32_t i = 1; i <= 4; ++i)
        channel.SetValue(-i, static_cast<float>(-i));
    EXPECT_EQ(channel.KeyCapacity(), 16);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{-4, -3, -2, -1, 0, 10, 20, 30, 40}));
    // The values are checked as well, since a shift that moved only the frames would pair them
    // wrongly.
    EXPECT_FLOAT_EQ(channel.GetValue(30), 3.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(-3), -3.0f);
}

TEST_F(AnimChannelTest, ActivatingANewActionStartsItFromTheMainLinesFirstValue)
{
    AnimVal channel;
    Keys(channel, {{0, 5}, {10, 8}});
    channel.ActivateAction("walk");
    AnimChannel* action = channel.FindAction("walk");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(channel.ActiveAction(), action);
    EXPECT_EQ(action->Name(), "walk");
    // The main line has two keys, but the count is now that of the action, which starts with a
    // single key at 0.
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0}));
    EXPECT_FLOAT_EQ(channel.GetValue(7), 5.0f);

    // While it is active, key edits and values concern the action...
    channel.SetValue(4, 9.0f);
    channel.SetCurFrame(4);
    EXPECT_FLOAT_EQ(channel.Value(), 9.0f);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 4}));
    // ...except that a value at frame 0 also reaches the main line.
    channel.SetValue(0, 6.0f);
    channel.ClearActiveAction();
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 10}));
    EXPECT_FLOAT_EQ(channel.GetValue(0), 6.0f);
    // The pointer taken while the action was active still reaches it: ClearActiveAction only ends
    // the editing and does not remove the action.
    EXPECT_FLOAT_EQ(static_cast<AnimVal*>(action)->GetValue(0), 6.0f);
    EXPECT_FLOAT_EQ(static_cast<AnimVal*>(action)->GetValue(4), 9.0f);
}

TEST_F(AnimChannelTest, ActivateActionLeavesAnActiveActionAloneForUnknownOrEmptyNames)
{
    AnimVal channel;
    channel.ActivateAction("one");
    AnimChannel* one = channel.ActiveAction();
    channel.ActivateAction("two");
    // A new name is neither created nor activated while an action is active; the active one has to
    // be cleared first.
    EXPECT_EQ(channel.ActiveAction(), one);
    EXPECT_EQ(channel.CountActions(), 1);
    EXPECT_EQ(channel.FindAction("two"), nullptr);

    // An empty name only re-applies the current frame.
    channel.SetValue(3, 2.0f);
    channel.SetCurFrame(3);
    channel.ActivateAction("");
    EXPECT_EQ(channel.ActiveAction(), one);
    EXPECT_FLOAT_EQ(channel.Value(), 2.0f);

    // Names compare byte for byte.
    EXPECT_EQ(channel.FindAction("One"), nullptr);
    channel.ClearActiveAction();
    channel.ActivateAction("two");
    EXPECT_EQ(channel.CountActions(), 2);
    EXPECT_EQ(channel.ActiveAction(), channel.FindAction("two"));
}

TEST_F(AnimChannelTest, RenameActionRenamesTheFirstOfThatName)
{
    AnimVal channel;
    AddAction(channel, "a", 3);
    AddAction(channel, "b", 3);
    channel.RenameAction("a", "c");
    channel.RenameAction("missing", "d");
    EXPECT_EQ(channel.ActionAt(0)->Name(), "c");
    EXPECT_EQ(channel.ActionAt(1)->Name(), "b");
    EXPECT_EQ(channel.FindAction("d"), nullptr);
}

TEST_F(AnimChannelTest, DeleteActionRepairsTheReferencesToItAndAfterIt)
{
    AnimVal channel;
    AddAction(channel, "a0", 3);
    AddAction(channel, "a1", 3);
    AddAction(channel, "a2", 3);
    Keys(channel, {{10, 1}, {20, 2}, {30, 3}});
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    channel.SetKeyInterp(20, INTERP_POSE, 1.0f, -1.0f);
    channel.SetKeyInterp(30, INTERP_POSE, 2.0f, -1.0f);
    // Changed after the keys were made with smooth, so that a repaired key, which takes the
    // default of the moment, can be told from an untouched one.
    KavoGlobals::DefaultInterp = INTERP_EASE;

    // A reference holds the index of its action in its first value. Index 0 lies before the
    // deleted 1 and stays, 1 itself turns into a plain key with default settings, and 2 drops to 1
    // because a2 moves down.
    channel.DeleteAction("a1");
    EXPECT_EQ(channel.CountActions(), 2);
    ExpectSetting(channel, 10, INTERP_POSE, 0.0f, -1.0f);
    ExpectSetting(channel, 20, INTERP_EASE, 0.1f, 0.5f);
    ExpectSetting(channel, 30, INTERP_POSE, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 2.0f);
    EXPECT_EQ(channel.ActionAt(1)->Name(), "a2");

    // Deleting the active action leaves none active; unknown names do nothing.
    channel.ActivateAction("a0");
    channel.DeleteAction("nothing");
    EXPECT_EQ(channel.CountActions(), 2);
    channel.DeleteAction("a0");
    EXPECT_EQ(channel.ActiveAction(), nullptr);
    EXPECT_EQ(channel.CountActions(), 1);
    // The references sit on the main line and are repaired even though the deleted action was the
    // active one.
    ExpectSetting(channel, 10, INTERP_EASE, 0.1f, 0.5f);
    ExpectSetting(channel, 30, INTERP_POSE, 0.0f, -1.0f);
}

TEST_F(AnimChannelTest, ClearActionsDestroysEveryAction)
{
    AnimVal channel;
    AddAction(channel, "a", 3);
    AddAction(channel, "b", 4);
    channel.ActivateAction("b");
    channel.ClearActions();
    EXPECT_EQ(channel.CountActions(), 0);
    EXPECT_EQ(channel.ActiveAction(), nullptr);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0}));
}

TEST_F(AnimChannelTest, ClearActionsRepairsPoseReferencesAsRemovingEachActionWould)
{
    AnimVal channel;
    AddAction(channel, "a", 3);
    AddAction(channel, "b", 4);
    Keys(channel, {{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    channel.SetKeyInterp(20, INTERP_POSE, 1.0f, -1.0f);
    channel.SetKeyInterp(30, INTERP_POSE, 5.0f, -1.0f);
    channel.SetKeyInterp(40, INTERP_POSE, -1.0f, -1.0f);
    KavoGlobals::DefaultInterp = INTERP_EASE;
    channel.ClearActions();
    ExpectSetting(channel, 10, INTERP_EASE, 0.1f, 0.5f);
    ExpectSetting(channel, 20, INTERP_EASE, 0.1f, 0.5f);
    // Index 5 named no action, yet it drops by one for each of the two removed: 5 - 2 = 3. The
    // negative index is left as it is.
    ExpectSetting(channel, 30, INTERP_POSE, 3.0f, -1.0f);
    ExpectSetting(channel, 40, INTERP_POSE, -1.0f, -1.0f);
}

TEST_F(AnimChannelTest, InsertActionReferenceKeysTheStartAndEndOfTheAction)
{
    AnimVal channel;
    AddAction(channel, "step", 8);
    Keys(channel, {{40, 4}});
    channel.InsertActionReference(20, "step");
    // The key at 19 ends the stretch before the action, 20 carries the reference, and 27 = 20 + 8
    // - 1 is the action's last frame.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 19, 20, 27, 40}));
    ExpectSetting(channel, 20, INTERP_POSE, 0.0f, -1.0f);
    ExpectSetting(channel, 19, INTERP_SMOOTH, 0.1f, 0.5f);

    // With the next key inside the action's run, no end key.
    AnimVal shorter;
    AddAction(shorter, "step", 8);
    Keys(shorter, {{25, 4}});
    shorter.InsertActionReference(20, "step");
    EXPECT_EQ(Frames(shorter), (std::vector<int32_t>{0, 19, 20, 25}));

    // Unknown actions and actions without frames add nothing.
    AnimVal none;
    // An action fresh from ActivateAction has only its key at 0 and so a duration of 0.
    none.ActivateAction("empty");
    none.ClearActiveAction();
    none.InsertActionReference(5, "empty");
    none.InsertActionReference(5, "missing");
    EXPECT_EQ(Frames(none), (std::vector<int32_t>{0}));
}

TEST_F(AnimChannelTest, AReferenceMadeWhileAnActionIsActiveGoesIntoThatAction)
{
    AnimVal channel;
    AddAction(channel, "inner", 3);
    channel.ActivateAction("outer");
    channel.InsertActionReference(5, "inner");
    // The action being edited stays active and holds the reference.
    EXPECT_EQ(channel.ActiveAction(), channel.FindAction("outer"));
    // The action being edited has no key after 5, and no end key is added at 5 + 3 - 1 = 7.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 4, 5}));
    channel.ClearActiveAction();
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0}));
}

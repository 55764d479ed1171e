// Storing keys, and copying and blending actions into a channel, seen through a number channel.
#include "lib_kavo/channels/animkeyedchannel.h"

#include "lib_kavo/channels/animval.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AnimKeyedChannelTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// Lists the frames of whichever keys the channel currently answers for: those of the active action
// if there is one, otherwise its own.
std::vector<int32_t> Frames(const AnimChannel& channel)
{
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < channel.CountKeys(); ++i)
        frames.push_back(channel.GetKeyWhen(i));
    return frames;
}

// Unchecked cast; it holds because the actions of a number channel are number channels too.
AnimVal* Val(AnimChannel* channel) { return static_cast<AnimVal*>(channel); }

// An action "act" with keys (0, base), (1, 10), (5, 50) whose key 5 is linear with 2 and 3.
void AddFiveFrameAction(AnimVal& channel)
{
    channel.ActivateAction("act");
    channel.SetValue(1, 10.0f);
    channel.SetValue(5, 50.0f);
    channel.SetKeyInterp(5, INTERP_LINEAR, 2.0f, 3.0f);
    channel.ClearActiveAction();
}

} // namespace

TEST_F(AnimKeyedChannelTest, SetValueKeepsTheKeysInOrder)
{
    AnimVal channel;
    channel.SetValue(20, 2.0f);
    channel.SetValue(10, 1.0f);
    channel.SetValue(-5, -1.0f);
    channel.SetValue(30, 3.0f);
    // The 0 was never set here: a new channel already has a key at that frame.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{-5, 0, 10, 20, 30}));

    // Replacing a key keeps its setting.
    channel.SetKeyInterp(10, INTERP_STEP, 4.0f, 5.0f);
    channel.SetValue(10, 7.0f);
    EXPECT_EQ(channel.GetKeyInterpMode(10), INTERP_STEP);
    EXPECT_FLOAT_EQ(channel.GetValue(10), 7.0f);
    EXPECT_EQ(channel.CountKeys(), 5);
}

TEST_F(AnimKeyedChannelTest, AValueAtTheFirstKeyReachesEveryAction)
{
    AnimVal channel;
    AddFiveFrameAction(channel);
    channel.ActivateAction("other");
    channel.ClearActiveAction();
    // Frame 0 of an action holds the channel's base value rather than a played one, so changing it
    // on the channel rewrites it in "act" and "other" alike.
    channel.SetValue(0, 42.0f);
    for (int32_t i = 0; i < channel.CountActions(); ++i)
        EXPECT_FLOAT_EQ(Val(channel.ActionAt(i))->GetValue(0), 42.0f) << i;
}

TEST_F(AnimKeyedChannelTest, InsertActionCopiesTheActionsKeysFromItsFirstPlayedFrame)
{
    AnimVal channel;
    channel.SetValue(12, 120.0f);
    channel.SetValue(20, 200.0f);
    AddFiveFrameAction(channel);
    // Action frame f lands on 10 + f - 1, because the key at 0 is not played: 1 goes to 10 and 5
    // to 14. The key at 20 lies past the run and stays.
    channel.InsertAction("act", 10);
    // The key at 12 lies inside the action's run and is gone; 9 holds the value before.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 9, 10, 14, 20}));
    EXPECT_FLOAT_EQ(channel.GetValue(10), 10.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(14), 50.0f);
    // The mode and both settings travel with the key, not just its value.
    EXPECT_EQ(channel.GetKeyInterpMode(14), INTERP_LINEAR);
    InterpSetting setting{};
    channel.GetKeyInterp(14, setting);
    EXPECT_FLOAT_EQ(setting.val1, 2.0f);
    EXPECT_FLOAT_EQ(setting.val2, 3.0f);
    EXPECT_EQ(channel.ActiveAction(), nullptr);

    // Unknown names insert nothing.
    channel.InsertAction("missing", 30);
    EXPECT_EQ(channel.CountKeys(), 5);
}

TEST_F(AnimKeyedChannelTest, InsertActionIntoAnActiveActionKeepsItActive)
{
    AnimVal channel;
    AddFiveFrameAction(channel);
    channel.ActivateAction("edit");
    channel.InsertAction("act", 3);
    EXPECT_EQ(channel.ActiveAction(), channel.FindAction("edit"));
    // The frames are those of "edit": 1 and 5 land on 3 and 7, and a key at 2 holds the value
    // before the run.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 2, 3, 7}));
    channel.ClearActiveAction();
    // With the link dropped the channel's own keys show, and the insertion has not touched them.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0}));
}

TEST_F(AnimKeyedChannelTest, TheMainLineInsertedIntoItselfCopiesWhatItHeld)
{
    AnimVal channel;
    channel.SetValue(1, 1.0f);
    channel.SetValue(3, 3.0f);
    channel.InsertAction("", 10);
    // The keys at 1 and 3 are copied to 10 and 12, with 9 holding the value before. The new keys
    // are not picked up as further source keys, though they go into the same list.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t>{0, 1, 3, 9, 10, 12}));
    EXPECT_FLOAT_EQ(channel.GetValue(10), 1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(12), 3.0f);
}

TEST_F(AnimKeyedChannelTest, BlendActionAddsTheWeightedActionValues)
{
    AnimVal channel;
    channel.SetValue(20, 0.0f);
    channel.ActivateAction("nod");
    channel.SetValue(3, 4.0f);
    channel.ClearActiveAction();
    // Read before the blend, which puts a key on this very frame.
    float before = channel.GetValue(12);
    // Action frame 3 lands on 10 + 3 - 1 = 12 and adds 4 * 0.5 = 2. The return value is the weight
    // that was applied, and 0 means nothing was blended.
    EXPECT_FLOAT_EQ(channel.BlendAction("nod", 10, 0.5f), 0.5f);
    EXPECT_TRUE(channel.HasKey(12));
    EXPECT_FLOAT_EQ(channel.GetValue(12), before + 2.0f);

    EXPECT_FLOAT_EQ(channel.BlendAction("missing", 10, 0.5f), 0.0f);
    // An action without played frames adds nothing.
    channel.ActivateAction("still");
    channel.ClearActiveAction();
    // "still" has only the key at 0 made on activation, which does not count as played.
    EXPECT_FLOAT_EQ(channel.BlendAction("still", 10, 0.5f), 0.0f);
}

TEST_F(AnimKeyedChannelTest, BlendingTheMainLineAddsItsFirstValueAtTheFrame)
{
    AnimVal channel;
    channel.SetValue(0, 2.0f);
    channel.SetValue(10, 6.0f);
    channel.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(channel.BlendAction(nullptr, 5, 2.0f), 2.0f);
    // The line from 2 to 6 gives 4 at frame 5, and the first value 2 times the weight 2 adds
    // another 4. The weight is not capped at 1.
    EXPECT_FLOAT_EQ(channel.GetValue(5), 4.0f + 4.0f);
}

TEST_F(AnimKeyedChannelTest, WidthChannelsBlendOnlyValuesWithAWidthOfTheirOwn)
{
    AnimVal channel;
    // The flag is set before the action is created, since the action takes it over from its owner
    // at that point.
    channel.SetWidthFlag(true);
    channel.SetValue(0, 1.0f);
    channel.ActivateAction("w");
    channel.SetValue(2, -1.0f);
    channel.ClearActiveAction();
    // The action's only played value is -1, which means no width, so no weight is applied and no
    // key appears at 10 + 2 - 1 = 11.
    EXPECT_FLOAT_EQ(channel.BlendAction("w", 10, 1.0f), 0.0f);
    EXPECT_FALSE(channel.HasKey(11));
    // The action took the flag from its owner.
    EXPECT_TRUE(Val(channel.FindAction("w"))->WidthFlag());

    AnimVal noWidth;
    noWidth.SetWidthFlag(true);
    // Every key without a width: the value at frame 0 has none either.
    noWidth.SetValue(0, -1.0f);
    noWidth.SetValue(4, -2.0f);
    // Blending the main line adds its value at frame 0, here -1, so there is no width to add.
    EXPECT_FLOAT_EQ(noWidth.BlendAction("", 2, 1.0f), 0.0f);
}

// Text channels: stepping texts, action texts and the parts a switch layer blends between.
#include "lib_kavo/animstring.h"

#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// DefaultInterp is shared by the whole test program. Setting it both before and after each test
// keeps a value left by one test from reaching another.
class AnimStringTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// SetValue comes first because it makes the key that SetKeyInterp then changes. While an action is
// active both calls work on the action, so the same frame can be keyed separately there and in the
// channel.
void Key(AnimString& channel, int32_t frame, const char* text, int32_t mode)
{
    channel.SetValue(frame, QV_String(text));
    channel.SetKeyInterp(frame, mode, 0.1f, 0.5f);
}

struct Parts {
    std::string before;
    std::string after;
    float fraction;
};

Parts PartsAt(AnimString& channel, int32_t frame)
{
    // The odd starting values show up in the result if GetValueParts leaves one of its outputs
    // unset.
    QV_String before("stale");
    QV_String after("stale");
    float fraction = 99.0f;
    channel.GetValueParts(frame, before, after, fraction);
    return Parts{before.Buffer(), after.Buffer(), fraction};
}

void ExpectParts(AnimString& channel, int32_t frame, const char* before, const char* after, float fraction)
{
    Parts parts = PartsAt(channel, frame);
    EXPECT_EQ(parts.before, before) << "frame " << frame;
    EXPECT_EQ(parts.after, after) << "frame " << frame;
    EXPECT_FLOAT_EQ(parts.fraction, fraction) << "frame " << frame;
}

// Keys A at 0, a reference at 10 to an action showing X from its frame 1 and Y from its
// frame 4, and C at 30.
void BuildReference(AnimString& channel)
{
    Key(channel, 0, "A", INTERP_LINEAR);
    channel.ActivateAction("talk");
    Key(channel, 1, "X", INTERP_LINEAR);
    Key(channel, 4, "Y", INTERP_LINEAR);
    // Without this the keys at 10 and 30 would go into the action instead of the channel.
    channel.ClearActiveAction();
    Key(channel, 10, "R", INTERP_LINEAR);
    // Turns the key at 10 into the reference. Its own text R is not shown: from frame 10 on the
    // action's texts take its place.
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    Key(channel, 30, "C", INTERP_LINEAR);
}

} // namespace

TEST_F(AnimStringTest, TextsHoldUntilTheNextKey)
{
    AnimString channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_STRING);
    // A channel that has been given no text yields an empty one at any frame, not a failure.
    EXPECT_EQ(channel.GetValue(4), "");
    EXPECT_EQ(channel.Value(), "");
    Key(channel, 0, "A", INTERP_LINEAR);
    Key(channel, 10, "B", INTERP_LINEAR);
    EXPECT_EQ(channel.GetValue(-5), "A");
    EXPECT_EQ(channel.GetValue(9), "A");
    EXPECT_EQ(channel.GetValue(10), "B");
    EXPECT_EQ(channel.GetValue(500), "B");
    channel.SetCurFrame(12);
    EXPECT_EQ(channel.Value(), "B");
}

TEST_F(AnimStringTest, PartsBetweenOrdinaryKeys)
{
    AnimString channel;
    Key(channel, 0, "A", INTERP_LINEAR);
    Key(channel, 10, "B", INTERP_LINEAR);
    // The fraction is the distance from the earlier key over the distance between the two, here 5
    // / 10. It is not clamped, so frame -5 gives -0.5; from the last key on both texts are the
    // same and it is 0.
    ExpectParts(channel, 5, "A", "B", 0.5f);
    ExpectParts(channel, 15, "B", "B", 0.0f);
    ExpectParts(channel, -5, "A", "B", -0.5f);
    ExpectParts(channel, 10, "B", "B", 0.0f);

    AnimString single;
    Key(single, 0, "only", INTERP_LINEAR);
    ExpectParts(single, 7, "only", "only", 0.0f);
}

TEST_F(AnimStringTest, AReferencePlaysTheActionsTexts)
{
    AnimString channel;
    BuildReference(channel);
    EXPECT_EQ(channel.GetValue(9), "A");
    EXPECT_EQ(channel.GetValue(10), "X");
    EXPECT_EQ(channel.GetValue(11), "X");
    EXPECT_EQ(channel.GetValue(12), "X");
    // The action's frame 1 falls on the reference's frame 10, so its frame 4, where Y begins,
    // falls on 13.
    EXPECT_EQ(channel.GetValue(13), "Y");
    EXPECT_EQ(channel.GetValue(29), "Y");
    EXPECT_EQ(channel.GetValue(30), "C");
    // The action's first text is the channel's again afterwards.
    EXPECT_EQ(static_cast<AnimString*>(channel.FindAction("talk"))->GetValue(0), "A");
}

TEST_F(AnimStringTest, PartsUnderAReferenceFollowTheRunsOfText)
{
    AnimString channel;
    BuildReference(channel);
    // Under a reference the parts are bounded by changes of text, not by the channel's keys. X
    // runs from 10 to 13, so frame 11 is 1 / 3 of the way.
    ExpectParts(channel, 11, "X", "Y", 1.0f / 3.0f);
    ExpectParts(channel, 10, "X", "Y", 0.0f);
    // The run of Y reaches the next key at 30, where the text changes.
    ExpectParts(channel, 20, "Y", "C", 7.0f / 17.0f);

    // With no key after the reference the search ends 200 frames on.
    AnimString open;
    Key(open, 0, "A", INTERP_LINEAR);
    open.ActivateAction("talk");
    Key(open, 1, "X", INTERP_LINEAR);
    open.ClearActiveAction();
    Key(open, 10, "R", INTERP_LINEAR);
    open.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    // The run starts at 10 and is taken to end at 216, 206 frames later, with frame 15 five frames
    // in. No other text turns up before that, so X stands on both sides.
    ExpectParts(open, 15, "X", "X", 5.0f / 206.0f);
}

TEST_F(AnimStringTest, PartsInACycleComeFromTheMappedStretch)
{
    AnimString channel;
    Key(channel, 0, "A", INTERP_LINEAR);
    Key(channel, 5, "B", INTERP_LINEAR);
    Key(channel, 10, "C", INTERP_CYCLE);
    // Replaces the last number that Key set, 0.5, with 0. The mapping below counts on it: 11 goes
    // back to 0 and 21 to 10, so a round takes 11 frames.
    channel.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 0.0f);
    // Frame 13 maps to frame 2, between A at 0 and B at 5.
    EXPECT_EQ(channel.GetValue(13), "A");
    // The fraction is measured at the mapped frame: 2 / 5, not from 13.
    ExpectParts(channel, 13, "A", "B", 0.4f);
    // Frame 21 maps to the cycle key itself, which has no key after it.
    ExpectParts(channel, 21, "C", "C", 1.0f);
}

TEST_F(AnimStringTest, PartsOfAnActiveActionAreTheActions)
{
    AnimString channel;
    Key(channel, 0, "A", INTERP_LINEAR);
    Key(channel, 10, "B", INTERP_LINEAR);
    channel.ActivateAction("talk");
    Key(channel, 4, "X", INTERP_LINEAR);
    // The action begins with the channel's A at frame 0, so frame 2 lies halfway to X at 4. Once
    // the action is cleared, the same frame is 2 / 10 of the way to B.
    ExpectParts(channel, 2, "A", "X", 0.5f);
    channel.ClearActiveAction();
    ExpectParts(channel, 2, "A", "B", 0.2f);
}

TEST_F(AnimStringTest, BlendingCopiesTextsOnlyForAWeight)
{
    AnimString channel;
    channel.ActivateAction("say");
    Key(channel, 2, "hello", INTERP_LINEAR);
    channel.ClearActiveAction();
    EXPECT_FLOAT_EQ(channel.BlendAction("say", 10, 0.0f), 0.0f);
    // A weight of 0 must add no key; the one counted is the channel's own first key.
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_FLOAT_EQ(channel.BlendAction("say", 10, 1.0f), 1.0f);
    // The action's frame 1 lands on the frame given, so its key at 2 lands on 11, and after the
    // insertion at 20 on 21.
    EXPECT_EQ(channel.GetValue(11), "hello");
    channel.InsertAction("say", 20);
    EXPECT_EQ(channel.GetValue(21), "hello");
    // Still the text blended in at 11, which the later insertion must leave in place.
    EXPECT_EQ(channel.GetValue(19), "hello");
}

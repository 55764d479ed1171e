// Text channels: stepping texts, action texts and the parts a switch layer blends between.
#include "lib_kavo/channels/animstring.h"

#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

class AnimStringTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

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
    channel.ClearActiveAction();
    Key(channel, 10, "R", INTERP_LINEAR);
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    Key(channel, 30, "C", INTERP_LINEAR);
}

// Key A at 0 and a reference at 10 to an action showing X from its frame 1 on.
void BuildShortReference(AnimString& channel)
{
    Key(channel, 0, "A", INTERP_LINEAR);
    channel.ActivateAction("talk");
    Key(channel, 1, "X", INTERP_LINEAR);
    channel.ClearActiveAction();
    Key(channel, 10, "R", INTERP_LINEAR);
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
}

// GetValueParts under a reference key, searched frame by frame as the rule says.
Parts FrameByFrameParts(AnimString& channel, int32_t frame)
{
    int32_t keyFrame = channel.GetKeyWhen(channel.GetClosestKeyID(frame));
    std::string current = channel.GetValue(frame).Buffer();
    int32_t start = frame;
    while (start > keyFrame && channel.GetValue(start - 1) == current.c_str())
        start--;
    std::string before = channel.GetValue(start).Buffer();
    int32_t lastFrame = channel.GetKeyWhen(channel.CountKeys() - 1);
    int32_t limit = frame >= lastFrame ? frame + 200 : lastFrame;
    int32_t end = frame;
    while (end <= limit && channel.GetValue(end) == before.c_str())
        end++;
    float fraction = static_cast<float>(frame - start) / static_cast<float>(end - start);
    return Parts{before, channel.GetValue(end).Buffer(), fraction};
}

// Random keys of two texts, with step, cycle and reference keys in the channel and in two
// actions (a reference to index 2 names no action).
void BuildRandomChannel(AnimString& channel, std::mt19937& engine)
{
    auto below = [&engine](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(engine); };
    const char* texts[] = { "A", "B" };
    auto addKeys = [&](int32_t count, int32_t frame) {
        for (int32_t k = 0; k < count; ++k) {
            Key(channel, frame, texts[below(2)], below(2) == 0 ? INTERP_LINEAR : INTERP_STEP);
            switch (below(4)) {
            case 0:
                channel.SetKeyInterp(frame, INTERP_CYCLE, static_cast<float>(below(8)),
                                     below(2) == 0 ? -1.0f : static_cast<float>(below(frame + 2)));
                break;
            case 1:
                channel.SetKeyInterp(frame, INTERP_POSE, static_cast<float>(below(3)), -1.0f);
                break;
            default:
                break;
            }
            frame += 1 + below(6);
        }
    };
    Key(channel, 0, texts[below(2)], INTERP_LINEAR);
    for (const char* name : { "one", "two" }) {
        channel.ActivateAction(name);
        addKeys(1 + below(4), 1);
        channel.ClearActiveAction();
    }
    addKeys(2 + below(5), 1 + below(4));
}

} // namespace

TEST_F(AnimStringTest, PartsUnderAReferenceAreThoseOfAFrameByFrameSearch)
{
    std::mt19937 engine(98765);
    int32_t compared = 0;
    for (int32_t round = 0; round < 2500; ++round) {
        AnimString channel;
        BuildRandomChannel(channel, engine);
        for (int32_t frame = -3; frame < 60; ++frame) {
            if (channel.GetKeyInterpModeByID(channel.GetClosestKeyID(frame)) != INTERP_POSE)
                continue;
            Parts expected = FrameByFrameParts(channel, frame);
            Parts parts = PartsAt(channel, frame);
            ASSERT_EQ(parts.before, expected.before) << "round " << round << " frame " << frame;
            ASSERT_EQ(parts.after, expected.after) << "round " << round << " frame " << frame;
            ASSERT_EQ(parts.fraction, expected.fraction) << "round " << round << " frame " << frame;
            compared++;
        }
    }
    EXPECT_GT(compared, 1000) << "the random channels reach reference keys often enough";
}

TEST_F(AnimStringTest, PartsUnderAReferenceReachAKeyFarAway)
{
    constexpr int32_t kFar = 2000000000;
    auto fraction = [](int64_t done, int64_t whole) { return static_cast<float>(done) / static_cast<float>(whole); };

    AnimString channel;
    BuildReference(channel);
    channel.DeleteKey(30);
    Key(channel, kFar, "C", INTERP_LINEAR);
    ExpectParts(channel, 20, "Y", "C", fraction(20 - 13, kFar - 13));
    ExpectParts(channel, kFar - 1, "Y", "C", fraction(kFar - 1 - 13, kFar - 13));

    // A cycle whose window shows one text all through holds that text up to the far key.
    AnimString cycling;
    BuildShortReference(cycling);
    Key(cycling, 20, "X", INTERP_LINEAR);
    cycling.SetKeyInterp(20, INTERP_CYCLE, 0.1f, 19.0f);
    Key(cycling, kFar, "B", INTERP_LINEAR);
    ExpectParts(cycling, 15, "X", "B", fraction(15 - 10, kFar - 10));

    // Many cycles, each repeating a window that holds the ones before it.
    for (int32_t frame = 30; frame <= 2000; frame += 10) {
        Key(cycling, frame, "X", INTERP_LINEAR);
        cycling.SetKeyInterp(frame, INTERP_CYCLE, 0.1f, 11.0f);
    }
    ExpectParts(cycling, 15, "X", "B", fraction(15 - 10, kFar - 10));
}

TEST_F(AnimStringTest, TextsHoldUntilTheNextKey)
{
    AnimString channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_STRING);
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
    ExpectParts(channel, 11, "X", "Y", 1.0f / 3.0f);
    ExpectParts(channel, 10, "X", "Y", 0.0f);
    // The run of Y reaches the next key at 30, where the text changes.
    ExpectParts(channel, 20, "Y", "C", 7.0f / 17.0f);

    // With no key after the reference the search ends 200 frames on.
    AnimString open;
    BuildShortReference(open);
    ExpectParts(open, 15, "X", "X", 5.0f / 206.0f);

    // A reference at the last frame there is starts a run that ends where it starts.
    AnimString last;
    BuildShortReference(last);
    last.DeleteKey(10);
    Key(last, INT32_MAX, "R", INTERP_LINEAR);
    last.SetKeyInterp(INT32_MAX, INTERP_POSE, 0.0f, -1.0f);
    ExpectParts(last, INT32_MAX, "X", "X", 0.0f);
}

TEST_F(AnimStringTest, PartsInACycleComeFromTheMappedStretch)
{
    AnimString channel;
    Key(channel, 0, "A", INTERP_LINEAR);
    Key(channel, 5, "B", INTERP_LINEAR);
    Key(channel, 10, "C", INTERP_CYCLE);
    channel.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 0.0f);
    // Frame 13 maps to frame 2, between A at 0 and B at 5.
    EXPECT_EQ(channel.GetValue(13), "A");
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
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_FLOAT_EQ(channel.BlendAction("say", 10, 1.0f), 1.0f);
    EXPECT_EQ(channel.GetValue(11), "hello");
    channel.InsertAction("say", 20);
    EXPECT_EQ(channel.GetValue(21), "hello");
    EXPECT_EQ(channel.GetValue(19), "hello");
}

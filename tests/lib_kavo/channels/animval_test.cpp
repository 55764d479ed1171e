// Number channels: storing keys and evaluating every interpolation mode, cycles, pose keys and the width rule.
#include "lib_kavo/channels/animval.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

struct Key {
    int32_t frame;
    float value;
    int32_t mode;
};

// A channel holding exactly the given keys (the first at frame 0), each with its mode.
void Fill(AnimVal& channel, std::initializer_list<Key> keys)
{
    for (const Key& key : keys) {
        channel.SetValue(key.frame, key.value);
        channel.SetKeyInterp(key.frame, key.mode, 0.1f, 0.5f);
    }
}

QV_Vector2 Pair(float frame, float value) { return QV_Vector2(frame, value); }

class AnimValTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

} // namespace

TEST_F(AnimValTest, ANewChannelHoldsZeroAtFrameZero)
{
    AnimVal channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_VAL);
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(channel.GetValue(-20), 0.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(50), 0.0f);
    EXPECT_FLOAT_EQ(channel.Value(), 0.0f);
    EXPECT_FALSE(channel.WidthFlag());
}

TEST_F(AnimValTest, LinearKeysInterpolateAndHoldTheEndValuesOutside)
{
    AnimVal channel;
    Fill(channel, {{0, 1, INTERP_LINEAR}, {10, 3, INTERP_LINEAR}});
    EXPECT_NEAR(channel.GetValue(3), 1.6f, 1e-6f);
    EXPECT_FLOAT_EQ(channel.GetValue(-5), 1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(15), 3.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(10), 3.0f);
}

TEST_F(AnimValTest, SmoothInterpolationUsesTheFourNeighbouringKeys)
{
    // Values off a straight line, so that every neighbour changes the result.
    AnimVal channel;
    Fill(channel, {{0, 0, INTERP_SMOOTH}, {10, 10, INTERP_SMOOTH}, {20, 4, INTERP_SMOOTH}, {30, 50, INTERP_SMOOTH}});
    EXPECT_FLOAT_EQ(channel.GetValue(14), SmoothKeyValue(Pair(10, 10), Pair(20, 4), Pair(0, 0), Pair(30, 50), 14));

    // Keys on a straight line give the straight line.
    AnimVal straight;
    Fill(straight, {{0, 11, INTERP_SMOOTH}, {10, 22, INTERP_SMOOTH}, {20, 33, INTERP_SMOOTH}, {30, 44, INTERP_SMOOTH}});
    EXPECT_NEAR(straight.GetValue(14), 26.4f, 1e-4f);

    // Two keys: flat at both ends, the middle halfway.
    AnimVal two;
    Fill(two, {{0, 0, INTERP_SMOOTH}, {10, 10, INTERP_SMOOTH}});
    EXPECT_NEAR(two.GetValue(5), 5.0f, 1e-5f);
    EXPECT_LT(two.GetValue(1), 1.0f);
    EXPECT_GT(two.GetValue(9), 9.0f);
}

TEST_F(AnimValTest, TheFirstAndLastStretchesMakeUpTheirMissingNeighbours)
{
    // Before the first stretch the previous pair is frame 0 with the stretch's own value.
    AnimVal first;
    Fill(first, {{0, 3, INTERP_SMOOTH}, {2, 7, INTERP_SMOOTH}, {10, 1, INTERP_SMOOTH}, {16, 9, INTERP_SMOOTH}});
    first.DeleteKey(0);
    ASSERT_EQ(first.GetKeyWhen(0), 2);
    EXPECT_FLOAT_EQ(first.GetValue(5), SmoothKeyValue(Pair(2, 7), Pair(10, 1), Pair(0, 7), Pair(16, 9), 5));

    // After the last stretch the next pair is one stretch beyond, holding the last value.
    AnimVal last;
    Fill(last, {{0, 3, INTERP_SMOOTH}, {10, 8, INTERP_SMOOTH}, {20, 1, INTERP_SMOOTH}});
    EXPECT_FLOAT_EQ(last.GetValue(12), SmoothKeyValue(Pair(10, 8), Pair(20, 1), Pair(0, 3), Pair(30, 1), 12));
}

TEST_F(AnimValTest, EaseStepEaseInAndEaseOutFollowTheirFormulas)
{
    AnimVal channel;
    Fill(channel, {{0, 11, INTERP_LINEAR}, {10, 22, INTERP_EASE}, {20, 33, INTERP_LINEAR}, {30, 44, INTERP_LINEAR}});
    EXPECT_NEAR(channel.GetValue(14), 25.1293f, 1e-4f);

    channel.SetKeyInterp(10, INTERP_STEP, 0, 0);
    EXPECT_FLOAT_EQ(channel.GetValue(11), 22.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(19), 22.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 33.0f);

    float s = SmoothStep(0.4f, 0.0f, 1.0f);
    float eased = SmoothStep(s, 22.0f, 33.0f);
    float smooth = SmoothKeyValue(Pair(10, 22), Pair(20, 33), Pair(0, 11), Pair(30, 44), 14);
    channel.SetKeyInterp(10, INTERP_EASE_IN, 0, 0);
    EXPECT_FLOAT_EQ(channel.GetValue(14), eased + s * (smooth - eased));
    channel.SetKeyInterp(10, INTERP_EASE_OUT, 0, 0);
    EXPECT_FLOAT_EQ(channel.GetValue(14), smooth + s * (eased - smooth));

    // A mode that is not one of the nine interpolates linearly.
    channel.SetKeyInterp(10, 42, 0, 0);
    EXPECT_NEAR(channel.GetValue(14), 26.4f, 1e-5f);
}

TEST_F(AnimValTest, CycleKeysRepeatTheirStretch)
{
    // Absolute start frame: 0.7 rounds to 1, so the period is 10 frames.
    AnimVal channel;
    Fill(channel, {{0, 11, INTERP_LINEAR}, {10, 22, INTERP_CYCLE}});
    channel.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 0.7f);
    EXPECT_NEAR(channel.GetValue(14), 15.4f, 1e-5f);
    EXPECT_NEAR(channel.GetValue(24), 15.4f, 1e-5f);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 22.0f);

    // Between keys the same mapping applies.
    channel.SetValue(40, 99);
    EXPECT_NEAR(channel.GetValue(14), 15.4f, 1e-5f);
    EXPECT_FLOAT_EQ(channel.GetValue(40), 99.0f);

    // Relative form: four frames back from the key, so the start frame is 6.
    AnimVal relative;
    Fill(relative, {{0, 0, INTERP_LINEAR}, {10, 10, INTERP_CYCLE}});
    relative.SetKeyInterp(10, INTERP_CYCLE, 4.0f, -1.0f);
    EXPECT_FLOAT_EQ(relative.GetValue(11), relative.GetValue(6));
    EXPECT_FLOAT_EQ(relative.GetValue(11), 6.0f);
    EXPECT_FLOAT_EQ(relative.GetValue(15), 10.0f);

    // A start frame not below the key holds the key's value.
    relative.SetKeyInterp(10, INTERP_CYCLE, 0.0f, 12.0f);
    EXPECT_FLOAT_EQ(relative.GetValue(17), 10.0f);
}

TEST_F(AnimValTest, ChainedCycleKeysEndWithoutDeepRecursion)
{
    // Every key cycles back over the one before: evaluation walks the keys down, one at a time.
    AnimVal channel;
    for (int32_t i = 1; i <= 20000; ++i) {
        channel.SetValue(i * 2, static_cast<float>(i));
        channel.SetKeyInterp(i * 2, INTERP_CYCLE, 0.0f, static_cast<float>(i * 2 - 1));
    }
    float value = channel.GetValue(40001);
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 20000.0f);
}

TEST_F(AnimValTest, NoisyKeysAddValueNoiseSeededByTheLastValueAndKeyCount)
{
    AnimVal channel;
    Fill(channel, {{0, 11, INTERP_LINEAR}, {10, 22, INTERP_NOISY}});
    channel.SetKeyInterp(10, INTERP_NOISY, 2.0f, 0.3f);
    float z = (110.0f + 2.0f) / 22.0f;
    EXPECT_FLOAT_EQ(channel.GetValue(15), 22.0f + ValueNoise(15.0f, 22.0f, z, 2.0f, 0.3f));

    // Between keys the noise rides on the smooth result b, with z divided by b.
    AnimVal between;
    Fill(between, {{0, 0, INTERP_NOISY}, {10, 10, INTERP_LINEAR}});
    between.SetKeyInterp(0, INTERP_NOISY, 1.5f, 0.25f);
    float b = SmoothKeyValue(Pair(0, 0), Pair(10, 10), Pair(0, 0), Pair(20, 10), 4);
    float seed = (5.0f * 10.0f + 2.0f) / b;
    EXPECT_FLOAT_EQ(between.GetValue(4), b + ValueNoise(4.0f, b, seed, 1.5f, 0.25f));
}

TEST_F(AnimValTest, APoseKeyPlaysItsActionAndThenRunsOnToTheNextKey)
{
    AnimVal channel;
    Fill(channel, {{0, 100, INTERP_LINEAR}});
    channel.ActivateAction("step");
    Fill(channel, {{0, 100, INTERP_LINEAR}, {1, 1, INTERP_LINEAR}, {5, 5, INTERP_LINEAR}});
    channel.ClearActiveAction();
    Fill(channel, {{10, 7, INTERP_POSE}, {30, 300, INTERP_LINEAR}});
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);

    for (int32_t frame = 10; frame <= 14; ++frame)
        EXPECT_FLOAT_EQ(channel.GetValue(frame), static_cast<float>(frame - 9)) << "frame " << frame;
    EXPECT_FLOAT_EQ(channel.GetValue(15), 23.4375f);
    // Before the reference the next value is the action's first played frame.
    EXPECT_FLOAT_EQ(channel.GetValue(5), 50.5f);

    // The passing key is gone again and the action's first value is the channel's.
    AnimChannel* action = channel.FindAction("step");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->CountKeys(), 3);
    EXPECT_FLOAT_EQ(static_cast<AnimVal*>(action)->GetValue(0), 100.0f);
}

TEST_F(AnimValTest, APoseKeyAfterTheLastKeyPlaysItsActionToTheEnd)
{
    AnimVal channel;
    channel.ActivateAction("blink");
    Fill(channel, {{1, 4, INTERP_LINEAR}, {3, 8, INTERP_LINEAR}});
    channel.ClearActiveAction();
    Fill(channel, {{20, 9, INTERP_POSE}});
    channel.SetKeyInterp(20, INTERP_POSE, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 4.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(21), 6.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(40), 8.0f);
    // A reference to an action that does not exist is an ordinary key.
    channel.SetKeyInterp(20, INTERP_POSE, 3.0f, -1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 9.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(40), 9.0f);
}

TEST_F(AnimValTest, WidthRuleFillsMissingWidthsFromNeighboursOrTheReference)
{
    AnimVal fromNeighbours;
    fromNeighbours.SetWidthFlag(true);
    Fill(fromNeighbours, {{0, 11, INTERP_LINEAR}, {10, -1, INTERP_LINEAR}, {20, 33, INTERP_LINEAR}, {30, 44, INTERP_LINEAR}});
    // c = (11 + 33) / 2.
    EXPECT_NEAR(fromNeighbours.GetValue(14, -1), 22.0f + 11.0f * 0.4f, 1e-5f);

    AnimVal fromReference;
    fromReference.SetWidthFlag(true);
    Fill(fromReference, {{0, 11, INTERP_LINEAR}, {10, -1, INTERP_LINEAR}, {20, 33, INTERP_LINEAR}, {30, 44, INTERP_LINEAR}});
    EXPECT_NEAR(fromReference.GetValue(14, 2), 2.0f + 31.0f * 0.4f, 1e-5f);

    AnimVal allNegative;
    allNegative.SetWidthFlag(true);
    Fill(allNegative, {{0, -2, INTERP_LINEAR}, {10, -4, INTERP_LINEAR}});
    EXPECT_FLOAT_EQ(allNegative.GetValue(5, -1), -3.0f);
    EXPECT_FLOAT_EQ(allNegative.GetValue(-3, -1), -2.0f);
    EXPECT_FLOAT_EQ(allNegative.GetValue(30, -1), -4.0f);
}

TEST_F(AnimValTest, WidthRuleRemembersTheLastUsableReference)
{
    AnimVal channel;
    channel.SetWidthFlag(true);
    Fill(channel, {{0, 5, INTERP_LINEAR}, {10, -1, INTERP_LINEAR}, {20, 7, INTERP_LINEAR}});
    EXPECT_FLOAT_EQ(channel.GetValue(10, 2), 2.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(10, -1), 2.0f);
    // Without the flag a reference changes nothing.
    AnimVal plain;
    Fill(plain, {{0, 5, INTERP_LINEAR}, {10, -1, INTERP_LINEAR}});
    EXPECT_FLOAT_EQ(plain.GetValue(10, 2), -1.0f);
}

TEST_F(AnimValTest, WidthRuleAtTheEnds)
{
    // Before the first key: the first value that has a width, or the reference.
    AnimVal channel;
    channel.SetWidthFlag(true);
    Fill(channel, {{0, -1, INTERP_LINEAR}, {10, 4, INTERP_LINEAR}, {20, -1, INTERP_LINEAR}});
    EXPECT_FLOAT_EQ(channel.GetValue(-5, -1), 4.0f);
    // After the last key: the last key with a width decides.
    EXPECT_FLOAT_EQ(channel.GetValue(25, -1), 4.0f);

    AnimVal withReference;
    withReference.SetWidthFlag(true);
    Fill(withReference, {{0, -1, INTERP_LINEAR}, {10, 4, INTERP_LINEAR}, {20, -1, INTERP_LINEAR}});
    EXPECT_FLOAT_EQ(withReference.GetValue(-5, 3), 3.0f);
    EXPECT_FLOAT_EQ(withReference.GetValue(25, 3), 3.0f);

    // One key: its value, whatever the reference.
    AnimVal single;
    single.SetWidthFlag(true);
    single.SetValue(0, -1);
    EXPECT_FLOAT_EQ(single.GetValue(5, 3), -1.0f);
}

TEST_F(AnimValTest, SetCurFrameCachesTheValueAndAddKeyStoresIt)
{
    AnimVal channel;
    Fill(channel, {{0, 0, INTERP_LINEAR}, {10, 10, INTERP_LINEAR}});
    channel.SetCurFrame(4);
    EXPECT_FLOAT_EQ(channel.Value(), 4.0f);
    // A value stored at the current frame becomes the cached value at once.
    channel.SetValue(4, 9);
    EXPECT_FLOAT_EQ(channel.Value(), 9.0f);
    channel.DeleteKey(4);
    EXPECT_FLOAT_EQ(channel.Value(), 9.0f);
    // AddKey at the current frame keeps the cached value; elsewhere it stores the evaluated one.
    channel.AddKey(4);
    EXPECT_FLOAT_EQ(channel.GetValue(4), 9.0f);
    channel.SetKeyInterp(4, INTERP_LINEAR, 0, 0);
    channel.AddKey(7);
    EXPECT_NEAR(channel.GetValue(7), 9.5f, 1e-5f);
    EXPECT_EQ(channel.GetKeyInterpMode(7), INTERP_SMOOTH);
    channel.StoreValue();
    EXPECT_EQ(channel.CountKeys(), 4);
}

TEST_F(AnimValTest, ResetStoresTheValueOfFrameZero)
{
    AnimVal channel;
    Fill(channel, {{0, 3, INTERP_LINEAR}, {10, 10, INTERP_LINEAR}});
    channel.Reset(10);
    EXPECT_FLOAT_EQ(channel.GetValue(10), 3.0f);
    channel.Reset(20);
    EXPECT_EQ(channel.CountKeys(), 3);
    EXPECT_FLOAT_EQ(channel.GetValue(20), 3.0f);
}

TEST_F(AnimValTest, DeleteKeyNeverRemovesTheLastKey)
{
    AnimVal channel;
    Fill(channel, {{0, 1, INTERP_LINEAR}, {10, 2, INTERP_LINEAR}});
    channel.DeleteKey(10);
    channel.DeleteKey(0);
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_FLOAT_EQ(channel.GetValue(5), 1.0f);
}

TEST_F(AnimValTest, PastTheLastKeyTheLastKeyWithAWidthDecidesTheMode)
{
    AnimVal channel;
    channel.SetWidthFlag(true);
    Fill(channel, {{0, 5, INTERP_LINEAR}, {10, 7, INTERP_NOISY}, {20, -1, INTERP_LINEAR}});
    channel.SetKeyInterp(10, INTERP_NOISY, 2.0f, 0.3f);
    // The noise rides on the channel's last value, with the deciding key's parameters.
    float z = (5.0f * -1.0f + 3.0f) / -1.0f;
    EXPECT_FLOAT_EQ(channel.GetValue(25, -1), -1.0f + ValueNoise(25.0f, -1.0f, z, 2.0f, 0.3f));
    // A usable reference stands in for the last key's missing width.
    EXPECT_FLOAT_EQ(channel.GetValue(25, 4), 4.0f);
}

TEST_F(AnimValTest, ActionsOfAWidthChannelFollowTheWidthRule)
{
    AnimVal channel;
    channel.SetWidthFlag(true);
    Fill(channel, {{0, 6, INTERP_LINEAR}});
    channel.ActivateAction("thin");
    AnimVal* action = static_cast<AnimVal*>(channel.FindAction("thin"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->WidthFlag());
    EXPECT_FLOAT_EQ(action->GetValue(0), 6.0f);
    channel.SetValue(10, -1.0f);
    channel.SetKeyInterp(10, INTERP_LINEAR, 0.1f, 0.5f);
    channel.SetValue(20, 8.0f);
    // Evaluated through the active action, the gap at 10 is filled from its neighbours.
    EXPECT_FLOAT_EQ(channel.GetValue(10, -1), -1.0f);
    EXPECT_FLOAT_EQ(channel.GetValue(15, -1), 7.5f);
    EXPECT_FLOAT_EQ(channel.GetValue(10, 3), 3.0f);
    channel.SetWidthFlag(false);
    EXPECT_FALSE(action->WidthFlag());
}

// 2D vector channels: each component interpolates on its own, with its own noise.
#include "lib_kavo/channels/animvec2.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

namespace {

// The default mode lives in KavoGlobals and outlasts any one channel, so it is set before each
// test and put back afterwards.
class AnimVec2Test : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// The value goes in before the mode because SetKeyInterp finds its key by frame. Tests that depend
// on the two parameters call SetKeyInterp again afterwards.
void Key(AnimVec2& channel, int32_t frame, float x, float y, int32_t mode)
{
    channel.SetValue(frame, QV_Vector2(x, y));
    channel.SetKeyInterp(frame, mode, 0.1f, 0.5f);
}

void ExpectVector(const QV_Vector2& value, float x, float y, float tolerance = 1e-4f)
{
    EXPECT_NEAR(value.x, x, tolerance);
    EXPECT_NEAR(value.y, y, tolerance);
}

} // namespace

TEST_F(AnimVec2Test, ANewChannelHoldsTheZeroVector)
{
    AnimVec2 channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_VEC2);
    EXPECT_EQ(channel.CountKeys(), 1);
    ExpectVector(channel.GetValue(-3), 0.0f, 0.0f, 0.0f);
    ExpectVector(channel.Value(), 0.0f, 0.0f, 0.0f);
}

TEST_F(AnimVec2Test, ComponentsInterpolateWithoutMixing)
{
    AnimVec2 channel;
    Key(channel, 0, 11, 21, INTERP_LINEAR);
    Key(channel, 10, 22, 32, INTERP_LINEAR);
    Key(channel, 20, 33, 43, INTERP_LINEAR);
    // Frame 14 lies 0.4 of the way from key 10 to key 20: 22 + 0.4 * 11 = 26.4 and 32 + 0.4 * 11 =
    // 36.4.
    ExpectVector(channel.GetValue(14), 26.4f, 36.4f);
    ExpectVector(channel.GetValue(-4), 11.0f, 21.0f);
    ExpectVector(channel.GetValue(40), 33.0f, 43.0f);
    channel.SetKeyInterp(10, INTERP_STEP, 0, 0);
    ExpectVector(channel.GetValue(19), 22.0f, 32.0f);
    channel.SetCurFrame(15);
    ExpectVector(channel.Value(), 22.0f, 32.0f);
}

TEST_F(AnimVec2Test, APoseKeyPlaysItsActionForTheWholeVector)
{
    AnimVec2 channel;
    Key(channel, 0, 100, 1100, INTERP_LINEAR);
    // Until ClearActiveAction, keys go into the action, which already holds a copy of the
    // channel's value at frame 0.
    channel.ActivateAction("reach");
    Key(channel, 1, 1, 1001, INTERP_LINEAR);
    Key(channel, 5, 5, 1005, INTERP_LINEAR);
    channel.ClearActiveAction();
    Key(channel, 10, 7, 7, INTERP_LINEAR);
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    Key(channel, 30, 300, 1300, INTERP_LINEAR);
    // Key 10 starts the action at its frame 1, so frame 12 shows action frame 3.
    ExpectVector(channel.GetValue(12), 3.0f, 1003.0f);
    // The action's last key plays at frame 14. From there the channel runs straight to key 30, and
    // frame 15 is 1/16 of the way: 5 + 295 / 16 = 23.4375.
    ExpectVector(channel.GetValue(15), 23.4375f, 1023.4375f);
    // The stretch before the pose key heads for the action's frame 1, not the key's own 7: (100 +
    // 1) / 2 = 50.5.
    ExpectVector(channel.GetValue(5), 50.5f, 1050.5f);
    EXPECT_EQ(channel.FindAction("reach")->CountKeys(), 3);
}

TEST_F(AnimVec2Test, NoiseMovesEachComponentWithItsOwnCoordinate)
{
    AnimVec2 channel;
    Key(channel, 0, 0, 0, INTERP_LINEAR);
    Key(channel, 10, 4, -2, INTERP_NOISY);
    channel.SetKeyInterp(10, INTERP_NOISY, 1.0f, 0.4f);
    QV_Vector2 value = channel.GetValue(17);
    // The third argument is a constant for each component, where a number channel derives it from
    // its values.
    EXPECT_FLOAT_EQ(value.x, 4.0f + ValueNoise(17.0f, 4.0f, 6.3456f, 1.0f, 0.4f));
    EXPECT_FLOAT_EQ(value.y, -2.0f + ValueNoise(17.0f, -2.0f, -3.2345f, 1.0f, 0.4f));
}

TEST_F(AnimVec2Test, BetweenKeysTheNoiseRidesOnEachComponentsSmoothResult)
{
    AnimVec2 channel;
    Key(channel, 0, 0, 5, INTERP_NOISY);
    channel.SetKeyInterp(0, INTERP_NOISY, 1.5f, 0.25f);
    Key(channel, 10, 10, 20, INTERP_LINEAR);
    // With only two keys the outer neighbours are made up: the first value again at frame 0, and
    // the last value one stretch on, at frame 20.
    float bx = SmoothKeyValue(QV_Vector2(0, 0), QV_Vector2(10, 10), QV_Vector2(0, 0), QV_Vector2(20, 10), 4);
    float by = SmoothKeyValue(QV_Vector2(0, 5), QV_Vector2(10, 20), QV_Vector2(0, 5), QV_Vector2(20, 20), 4);
    QV_Vector2 value = channel.GetValue(4);
    EXPECT_FLOAT_EQ(value.x, bx + ValueNoise(4.0f, bx, 6.3456f, 1.5f, 0.25f));
    EXPECT_FLOAT_EQ(value.y, by + ValueNoise(4.0f, by, -3.2345f, 1.5f, 0.25f));
}

TEST_F(AnimVec2Test, BlendingAddsTheWeightedVector)
{
    AnimVec2 channel;
    Key(channel, 0, 1, 2, INTERP_LINEAR);
    Key(channel, 20, 1, 2, INTERP_LINEAR);
    channel.ActivateAction("push");
    Key(channel, 2, 10, -10, INTERP_LINEAR);
    channel.ClearActiveAction();
    EXPECT_FLOAT_EQ(channel.BlendAction("push", 5, 0.5f), 0.5f);
    // Frame 5 plays action frame 1, so frame 6 plays frame 2, which holds (10, -10). Half of that
    // is added to the flat (1, 2), giving (6, -3); a mix of the two would give (5.5, -4).
    ExpectVector(channel.GetValue(6), 6.0f, -3.0f);
}

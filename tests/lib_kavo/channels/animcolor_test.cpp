// Colour channels: float keys, byte current values, per-component noise and blending.
#include "lib_kavo/channels/animcolor.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

namespace {

class AnimColorTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

QV_ColorVector Color(float r, float g, float b, float a)
{
    QV_ColorVector color;
    color.Set(r, g, b, a);
    return color;
}

void Key(AnimColor& channel, int32_t frame, const QV_ColorVector& color, int32_t mode)
{
    // The value comes first because it creates the key whose setting the next call changes. Tests
    // that need other settings than 0.1 and 0.5 call SetKeyInterp again.
    channel.SetValue(frame, color);
    channel.SetKeyInterp(frame, mode, 0.1f, 0.5f);
}

void ExpectColor(const QV_ColorVector& color, float r, float g, float b, float a)
{
    EXPECT_NEAR(color.r, r, 1e-6f);
    EXPECT_NEAR(color.g, g, 1e-6f);
    EXPECT_NEAR(color.b, b, 1e-6f);
    EXPECT_NEAR(color.a, a, 1e-6f);
}

void ExpectBytes(const rgb_color& color, int r, int g, int b, int a)
{
    EXPECT_EQ(color.r, r);
    EXPECT_EQ(color.g, g);
    EXPECT_EQ(color.b, b);
    EXPECT_EQ(color.a, a);
}

} // namespace

TEST_F(AnimColorTest, ANewChannelIsOpaqueBlackEverywhere)
{
    AnimColor channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_COLOR);
    // The frames lie before, on and after the single key at 0, whose value holds in both
    // directions.
    for (int32_t frame : {-10, 0, 10})
        ExpectColor(channel.GetValue(frame), 0, 0, 0, 1);
    ExpectBytes(channel.Value(), 0, 0, 0, 255);
}

TEST_F(AnimColorTest, KeysInterpolateAsFloatsAndTheCurrentValueInBytes)
{
    AnimColor channel;
    Key(channel, 0, Color(0, 0, 0, 1), INTERP_LINEAR);
    Key(channel, 10, Color(1, 0.5f, 0, 0), INTERP_LINEAR);
    ExpectColor(channel.GetValue(5), 0.5f, 0.25f, 0, 0.5f);
    channel.SetCurFrame(5);
    // Bytes are rounded to the nearest: 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives
    // 64.
    ExpectBytes(channel.Value(), 128, 64, 0, 128);

    // Keys are not clamped; only the current value is.
    Key(channel, 20, Color(1.2f, -0.1f, 0.5f, 1), INTERP_LINEAR);
    ExpectColor(channel.GetValue(20), 1.2f, -0.1f, 0.5f, 1);
    channel.SetCurFrame(20);
    // 1.2 is cut to 255 and -0.1 to 0, while GetValue above still returned both as they were
    // keyed.
    ExpectBytes(channel.Value(), 255, 0, 128, 255);
}

TEST_F(AnimColorTest, BytesEnterTheKeysAsFloats)
{
    AnimColor channel;
    rgb_color color{51, 102, 255, 0};
    channel.SetValue(0, color);
    // Each byte is divided by 255: 51 gives 0.2 and 102 gives 0.4.
    ExpectColor(channel.GetValue(0), 0.2f, 0.4f, 1.0f, 0.0f);
    ExpectBytes(channel.Value(), 51, 102, 255, 0);
}

TEST_F(AnimColorTest, AddKeyAtTheCurrentFrameQuantisesToBytes)
{
    AnimColor channel;
    Key(channel, 0, Color(0.3f, 0.3f, 0.3f, 1), INTERP_LINEAR);
    // Frame 0 is the current frame, so the key is rewritten from the byte value: 0.3 * 255 = 76.5
    // rounds to 77, and the key becomes 77/255, about 0.302.
    channel.AddKey(0);
    ExpectColor(channel.GetValue(0), 77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1);
    // Elsewhere the evaluated floats are stored.
    Key(channel, 10, Color(0.5f, 0.5f, 0.5f, 1), INTERP_LINEAR);
    // Frame 5 is the plain mean of its neighbours only if the key at 0 is linear, so the mode is
    // set again after AddKey rewrote that key.
    channel.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
    channel.AddKey(5);
    // The mean is about 0.40098. Rounded to a byte it would be 102/255 = 0.4, which the tolerance
    // of 1e-6 tells apart.
    EXPECT_NEAR(channel.GetValue(5).r, (77.0f / 255.0f + 0.5f) / 2.0f, 1e-6f);
}

TEST_F(AnimColorTest, NoiseVariesRedGreenAndBlueButNotAlpha)
{
    AnimColor channel;
    Key(channel, 0, Color(0.5f, 0.5f, 0.5f, 0.5f), INTERP_NOISY);
    channel.SetKeyInterp(0, INTERP_NOISY, 0.4f, 0.3f);
    QV_ColorVector color = channel.GetValue(13);
    // The components share the value 0.5 and both settings. Only the third argument differs, and
    // it keeps red, green and blue from moving together. Frame 13 lies after the only key, so
    // noise goes on past the last key.
    EXPECT_FLOAT_EQ(color.r, 0.5f + ValueNoise(13.0f, 0.5f, 0.0f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.g, 0.5f + ValueNoise(13.0f, 0.5f, 6.3456f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.b, 0.5f + ValueNoise(13.0f, 0.5f, -3.2345f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    EXPECT_NE(color.r, color.g);
}

TEST_F(AnimColorTest, BetweenKeysNoiseRidesOnTheSmoothColourAndAlphaStaysSmooth)
{
    AnimColor channel;
    Key(channel, 0, Color(0.2f, 0.4f, 0.6f, 0.2f), INTERP_NOISY);
    channel.SetKeyInterp(0, INTERP_NOISY, 0.4f, 0.3f);
    Key(channel, 10, Color(0.8f, 0.6f, 0.4f, 1.0f), INTERP_LINEAR);
    // Expected smooth value at frame 4 between the keys at 0 and 10. The last two points stand for
    // missing neighbours: the first key repeats itself, and the second value is carried on to
    // frame 20.
    auto smooth = [](float first, float second) {
        return SmoothKeyValue(QV_Vector2(0, first), QV_Vector2(10, second), QV_Vector2(0, first),
                              QV_Vector2(20, second), 4);
    };
    float r = smooth(0.2f, 0.8f), g = smooth(0.4f, 0.6f), b = smooth(0.6f, 0.4f);
    QV_ColorVector color = channel.GetValue(4);
    // The interpolated value is both the base of the sum and the second argument of the noise, so
    // it has to be worked out first.
    EXPECT_FLOAT_EQ(color.r, r + ValueNoise(4.0f, r, 0.0f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.g, g + ValueNoise(4.0f, g, 6.3456f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.b, b + ValueNoise(4.0f, b, -3.2345f, 0.4f, 0.3f));
    EXPECT_FLOAT_EQ(color.a, smooth(0.2f, 1.0f));
}

TEST_F(AnimColorTest, BlendingAddsEveryComponentIncludingAlphaUnclamped)
{
    AnimColor channel;
    // Whole bytes: activating an action keys the current value, which is quantised to bytes.
    Key(channel, 0, Color(0.8f, 0.2f, 0.4f, 0.6f), INTERP_STEP);
    channel.ActivateAction("flush");
    Key(channel, 1, Color(1, 0, 0.4f, 1), INTERP_STEP);
    channel.ClearActiveAction();
    // The action's frame 1 is the first one played and lands on frame 4.
    EXPECT_FLOAT_EQ(channel.BlendAction("flush", 4, 0.5f), 0.5f);
    // Half of the action is added to the stepped key: 0.8 + 0.5, 0.2 + 0, 0.4 + 0.2 and 0.6 + 0.5.
    // Red and alpha pass 1 and stay there.
    ExpectColor(channel.GetValue(4), 1.3f, 0.2f, 0.6f, 1.1f);
}

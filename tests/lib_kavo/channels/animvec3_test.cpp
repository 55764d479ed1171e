// 3D vector channels: per-component evaluation and noise, and a block reader that skips words.
#include "lib_kavo/channels/animvec3.h"

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Key(AnimVec3& channel, int32_t frame, const QV_Vector3& value, int32_t mode)
{
    channel.SetValue(frame, value);
    channel.SetKeyInterp(frame, mode, 0.1f, 0.5f);
}

// Loads the channel from text held in memory. The rewind puts reading back at the first character,
// and the error text is copied out because the stream ends with this function.
bool Read(AnimVec3& channel, const std::string& text, std::string& error)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    bool ok = channel.Load(stream, false);
    error = stream.ErrorText().Buffer();
    return ok;
}

} // namespace

TEST(AnimVec3Test, ComponentsInterpolateOnTheirOwn)
{
    AnimVec3 channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_VEC3);
    Key(channel, 0, QV_Vector3(0, 10, -10), INTERP_LINEAR);
    Key(channel, 10, QV_Vector3(10, 0, 10), INTERP_LINEAR);
    // At 3/10 of the stretch, z runs from -10 to 10 and gives -10 + 0.3 * 20 = -4.
    QV_Vector3 value = channel.GetValue(3);
    EXPECT_NEAR(value.x, 3.0f, 1e-5f);
    EXPECT_NEAR(value.y, 7.0f, 1e-5f);
    EXPECT_NEAR(value.z, -4.0f, 1e-5f);
}

TEST(AnimVec3Test, NoiseUsesAFixedCoordinatePerComponent)
{
    AnimVec3 channel;
    Key(channel, 0, QV_Vector3(1, 2, 3), INTERP_NOISY);
    channel.SetKeyInterp(0, INTERP_NOISY, 2.0f, 0.25f);
    QV_Vector3 value = channel.GetValue(9);
    // Frame 9 is past the only key, so the noise rides on that key's value. The 6.3456 that a 2D
    // channel uses for x belongs to y here.
    EXPECT_FLOAT_EQ(value.x, 1.0f + ValueNoise(9.0f, 1.0f, 0.0f, 2.0f, 0.25f));
    EXPECT_FLOAT_EQ(value.y, 2.0f + ValueNoise(9.0f, 2.0f, 6.3456f, 2.0f, 0.25f));
    EXPECT_FLOAT_EQ(value.z, 3.0f + ValueNoise(9.0f, 3.0f, -3.2345f, 2.0f, 0.25f));
}

TEST(AnimVec3Test, TheBlockReaderSkipsWordsItDoesNotKnow)
{
    AnimVec3 channel;
    std::string error;
    // Neither scale_hint, with its number, nor extra may disturb the key rows. Each row holds the
    // frame, the mode, its two parameters and then x, y and z.
    ASSERT_TRUE(Read(channel, "[\n\tscale_hint 3\n\tkeys 2\n\t\t0 0 0.1 0.5 1 2 3\n\t\t8 0 0.1 0.5 4 5 6\n\textra\n]\n", error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(channel.CountKeys(), 2);
    EXPECT_FLOAT_EQ(channel.GetValue(8).z, 6.0f);

    // Real read failures still fail, with this reader's sites.
    AnimVec3 broken;
    EXPECT_FALSE(Read(broken, "[ keys 1 0 0 0.1 0.5 1 2 x ]", error));
    EXPECT_EQ(error, "Read error at line 1. In code file ..\\..\\..\\lib_kavo\\animvec3, line 67.");
}

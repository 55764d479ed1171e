// Flag channels: stepping, cycles, action references and blending.
#include "lib_kavo/channels/animbool.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Checks a channel of on/off values by laying down keys and reading the flag back frame by frame
// as a string of 0s and 1s. Keys writes through SetValue, so its pairs go to the active action if
// there is one and to the main line otherwise. Pattern reads through GetValue, which follows
// cycles and action references. New keys take their mode from a global default, so it is put back
// to smooth around each test.
class AnimBoolTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

void Keys(AnimBool& channel, std::initializer_list<std::pair<int32_t, bool>> keys)
{
    for (const auto& key : keys)
        channel.SetValue(key.first, key.second);
}

// The frames from first to last at which the channel is on.
std::string Pattern(AnimBool& channel, int32_t first, int32_t last)
{
    std::string pattern;
    for (int32_t frame = first; frame <= last; ++frame)
        pattern += channel.GetValue(frame) ? '1' : '0';
    return pattern;
}

} // namespace

TEST_F(AnimBoolTest, AFlagHoldsTheLastKeyWhateverItsMode)
{
    AnimBool channel;
    EXPECT_EQ(channel.ChannelType(), CHANNEL_BOOL);
    EXPECT_FALSE(channel.GetValue(5));
    Keys(channel, {{10, true}, {20, false}, {30, true}});
    const int32_t modes[] = {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE, INTERP_STEP, INTERP_NOISY,
                             INTERP_EASE_IN, INTERP_EASE_OUT, 99};
    for (int32_t mode : modes) {
        for (int32_t frame : {0, 10, 20, 30})
            channel.SetKeyInterp(frame, mode, 0.1f, 0.5f);
        // Frames -1 to 9 are off, 10 to 19 on, 20 to 29 off and 30 to 32 on: a key takes effect on
        // its own frame, and none of the modes moves the switch.
        EXPECT_EQ(Pattern(channel, -1, 32), "00000000000" "1111111111" "0000000000" "111") << "mode " << mode;
    }
}

TEST_F(AnimBoolTest, CycleKeysRepeatTheFlags)
{
    AnimBool channel;
    Keys(channel, {{10, true}, {20, false}, {30, true}});
    channel.SetKeyInterp(10, INTERP_CYCLE, 0.1f, 0.7f);
    EXPECT_FALSE(channel.GetValue(14));

    // A relative cycle of four frames starting at 7 makes the flag blink.
    AnimBool blink;
    Keys(blink, {{3, true}, {10, false}});
    blink.SetKeyInterp(10, INTERP_CYCLE, 3.0f, -1.0f);
    // Frames 11 to 14 replay 7 to 10. The key at 3 keeps 7, 8 and 9 on and the key at 10 turns the
    // last one off, which gives 1110 twice.
    EXPECT_EQ(Pattern(blink, 11, 18), "11101110");
}

TEST_F(AnimBoolTest, AReferenceFollowsTheActionUntilTheNextKey)
{
    AnimBool channel;
    channel.ActivateAction("flash");
    Keys(channel, {{1, true}, {3, false}, {5, true}});
    channel.ClearActiveAction();
    Keys(channel, {{10, false}, {30, false}});
    channel.SetKeyInterp(10, INTERP_POSE, 0.0f, -1.0f);
    // The referencing key plays action frame 1, so a frame shows the action at that frame minus 9:
    // on at 10, off at 12, on again from 14. The key at 30 ends the reference.
    EXPECT_EQ(Pattern(channel, 9, 31), "0" "11" "00" "1111111111111111" "00");
    // The action's first value is the channel's again afterwards.
    EXPECT_FALSE(static_cast<AnimBool*>(channel.FindAction("flash"))->GetValue(0));
}

TEST_F(AnimBoolTest, BlendingCopiesTheActionsFlagsUnweighted)
{
    AnimBool channel;
    channel.ActivateAction("on");
    Keys(channel, {{2, true}});
    channel.ClearActiveAction();
    EXPECT_FLOAT_EQ(channel.BlendAction("on", 10, 0.0000005f), 0.0f);
    EXPECT_FALSE(channel.HasKey(11));
    EXPECT_FLOAT_EQ(channel.BlendAction("on", 10, 0.3f), 0.3f);
    // Action frame 2 lands on 10 + 2 - 1 = 11, and a weight of 0.3 still stores a full true.
    EXPECT_TRUE(channel.GetValue(11));
    EXPECT_FALSE(channel.GetValue(10));

    channel.InsertAction("on", 20);
    EXPECT_TRUE(channel.HasKey(19));
    EXPECT_TRUE(channel.GetValue(21));
}

TEST_F(AnimBoolTest, AddKeyAndResetStoreTheCurrentAndFirstValues)
{
    AnimBool channel;
    Keys(channel, {{0, true}, {10, false}});
    channel.SetCurFrame(12);
    EXPECT_FALSE(channel.Value());
    channel.Reset(12);
    EXPECT_TRUE(channel.GetValue(12));
    EXPECT_TRUE(channel.Value());
    channel.AddKey(15);
    EXPECT_TRUE(channel.HasKey(15));
    channel.DeleteKey(0);
    channel.DeleteKey(10);
    channel.DeleteKey(12);
    channel.DeleteKey(15);
    // Four keys and four deletions leave one key, because the last one cannot be deleted.
    EXPECT_EQ(channel.CountKeys(), 1);
}

TEST_F(AnimBoolTest, AKeylessChannelIsOff)
{
    AnimBool channel;
    channel.SetValue(0, true);
    QV_MemStream stream;
    stream.Open(0);
    std::string text = "[ keys 0 ]";
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    ASSERT_TRUE(channel.Load(stream, false));
    EXPECT_FALSE(channel.GetValue(0));
    EXPECT_FALSE(channel.Value());
}

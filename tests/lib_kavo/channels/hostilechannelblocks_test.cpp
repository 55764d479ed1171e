// Channel blocks of all six kinds, written with cycles, noise, an action reference and two
// actions, then read back cut, with absurd numbers, broken brackets and random edits. Each read
// ends with true or false, leaves a failure text when false, and the channel reads again.
#include "lib_kavo/channels/animchannelblock.h"
#include "lib_kavo/channels/animchannelfactory.h"

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

class HostileChannelBlocks : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

// Frames around and far beyond the fixture's keys, where a broken block would be evaluated.
const int32_t kFrames[] = {INT32_MIN, -100, 0, 3, 9, 14, 21, 29, 30, 33, 40, 250, INT32_MAX - 1, INT32_MAX};

// Keys of every interpolation kind, a cycle back into them, a reference to the action "wave",
// and a second action that the main line does not play.
template <typename Channel, typename T>
void BuildChannel(Channel& channel, const T& a, const T& b, const T& c)
{
    channel.SetValue(0, a);
    channel.SetValue(5, b);
    channel.SetKeyInterp(5, INTERP_EASE, 0.1f, 0.5f);
    channel.SetValue(9, c);
    channel.SetKeyInterp(9, INTERP_CYCLE, 0.1f, 2.0f);
    channel.SetValue(14, a);
    channel.SetKeyInterp(14, INTERP_NOISY, 0.5f, 0.25f);
    channel.SetValue(20, b);
    channel.SetKeyInterp(20, INTERP_EASE_OUT, 0.1f, 0.5f);
    channel.ActivateAction("wave");
    channel.SetValue(3, b);
    channel.SetValue(8, c);
    channel.SetKeyInterp(8, INTERP_CYCLE, 4.0f, -1.0f);
    channel.ClearActiveAction();
    channel.ActivateAction("still");
    channel.SetValue(2, c);
    channel.ClearActiveAction();
    channel.InsertActionReference(30, "wave");
}

std::unique_ptr<AnimChannel> Fixture(int32_t type)
{
    std::unique_ptr<AnimChannel> channel(NewChannel(type));
    switch (type) {
    case CHANNEL_VAL:
        BuildChannel(static_cast<AnimVal&>(*channel), 0.5f, -2.0f, 7.25f);
        break;
    case CHANNEL_VEC2:
        BuildChannel(static_cast<AnimVec2&>(*channel), QV_Vector2(0, 1), QV_Vector2(-2, 3.5f), QV_Vector2(8, -1));
        break;
    case CHANNEL_VEC3:
        BuildChannel(static_cast<AnimVec3&>(*channel), QV_Vector3(0, 1, 2), QV_Vector3(-2, 3.5f, 0),
                     QV_Vector3(8, -1, 4));
        break;
    case CHANNEL_COLOR:
        BuildChannel(static_cast<AnimColor&>(*channel), QV_ColorVector(rgb_color{10, 20, 30, 255}),
                     QV_ColorVector(rgb_color{200, 0, 90, 128}), QV_ColorVector(rgb_color{0, 255, 0, 0}));
        break;
    case CHANNEL_BOOL:
        BuildChannel(static_cast<AnimBool&>(*channel), false, true, false);
        break;
    case CHANNEL_STRING:
        BuildChannel(static_cast<AnimString&>(*channel), QV_String("open"), QV_String("shut"), QV_String(""));
        break;
    }
    return channel;
}

// What the program asks of a channel it has read: its value at any frame (with the width rule
// for numbers, the text parts for strings), its duration, and its block written again.
void UseChannel(AnimChannel& channel)
{
    for (int32_t frame : kFrames) {
        channel.SetCurFrame(frame);
        if (channel.ChannelType() == CHANNEL_VAL) {
            static_cast<AnimVal&>(channel).GetValue(frame, 0.5f);
            static_cast<AnimVal&>(channel).GetValue(frame, -1.0f);
        } else if (channel.ChannelType() == CHANNEL_STRING) {
            QV_String before, after;
            float fraction = 0;
            static_cast<AnimString&>(channel).GetValueParts(frame, before, after, fraction);
        }
    }
    channel.Duration();
    channel.ActivateAction("wave");
    channel.SetCurFrame(4);
    channel.ClearActiveAction();
    test::WrittenText([&channel](QV_IoStream& stream) { channel.Save(stream, true); });
}

test::HostileReader<AnimChannel> ChannelReader(int32_t type, bool widthRule)
{
    return {[type, widthRule] {
                std::unique_ptr<AnimChannel> channel(NewChannel(type));
                if (widthRule)
                    static_cast<AnimVal&>(*channel).SetWidthFlag(true);
                return channel;
            },
            [](AnimChannel& channel, QV_IoStream& stream) { return channel.Load(stream, false); }, UseChannel,
            true};
}

std::string Block(AnimChannel& channel)
{
    return test::WrittenText([&channel](QV_IoStream& stream) { channel.Save(stream, true); }, 1);
}

} // namespace

TEST_F(HostileChannelBlocks, CorruptedBlocksOfEveryKindEndCleanly)
{
    const int32_t kinds[] = {CHANNEL_VAL, CHANNEL_VEC2, CHANNEL_COLOR, CHANNEL_BOOL, CHANNEL_STRING, CHANNEL_VEC3};
    for (int32_t type : kinds) {
        SCOPED_TRACE("channel type " + std::to_string(type));
        std::string block = Block(*Fixture(type));
        ASSERT_NE(block.find("actions 2"), std::string::npos) << block;
        test::ExpectEveryCorruptionReadsCleanly(ChannelReader(type, false), block, test::Corruptions(block, 100 + type));
    }
}

TEST_F(HostileChannelBlocks, CorruptedWidthBlocksEndCleanlyUnderTheWidthRule)
{
    std::unique_ptr<AnimChannel> width = Fixture(CHANNEL_VAL);
    static_cast<AnimVal&>(*width).SetValue(14, -1.0f);
    const std::string block = Block(*width);
    test::ExpectEveryCorruptionReadsCleanly(ChannelReader(CHANNEL_VAL, true), block, test::Corruptions(block, 7));
}

TEST_F(HostileChannelBlocks, CorruptedBlocksThroughAFileEndCleanly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("channel.txt");
    std::unique_ptr<AnimChannel> original = Fixture(CHANNEL_STRING);
    const std::string text =
        test::WrittenToFile(path, [&original](QV_IoStream& stream) { original->Save(stream, true); });
    ASSERT_NE(text.find("\r\n"), std::string::npos);
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(
        path, test::Corruptions(text, 99, 300, 40, 150), true, [](QV_IoStream& stream) {
            std::unique_ptr<AnimChannel> channel(NewChannel(CHANNEL_STRING));
            if (!channel->Load(stream, false))
                return false;
            UseChannel(*channel);
            return true;
        });
}

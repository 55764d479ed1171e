// Older key lists of all six kinds read back cut, with absurd numbers and words in every place
// and with random edits, from memory and from a file. Each read ends with true or false and
// stores no failure text; what reads is evaluated anywhere, written, and the written block is
// one the current channel reader accepts.
#include "legacy/channels/animchannel.h"

#include "lib_kavo/channels/animchannelfactory.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

using kavo_v4::AnimChannel;

// Frames around and far beyond the fixtures' keys.
const int32_t kFrames[] = {INT_MIN, -100, -3, 0, 1, 5, 7, 12, 13, 25, 250, INT_MAX - 1, INT_MAX};

template <typename Kind>
void Evaluate(AnimChannel& channel, int32_t frame)
{
    static_cast<Kind&>(channel).GetValue(frame);
}

void EvaluateText(AnimChannel& channel, int32_t frame)
{
    auto& text = static_cast<kavo_v4::AnimString&>(channel);
    text.GetValue(frame);
    QV_String before, after;
    float fraction = 0;
    text.GetValueParts(frame, before, after, fraction);
    EXPECT_TRUE(fraction >= 0.0f && fraction <= 1.0f) << fraction;
}

struct Fixture {
    int32_t type;
    const char* list;
    void (*evaluate)(AnimChannel& channel, int32_t frame);
};

// Every code, a cycle, keys before frame 0 and a text with a blank in it.
const Fixture kFixtures[] = {
    {CHANNEL_VAL, "5 12  -3 2 -1.5  0 1 0  4 4 10  9 3 2.5  15 0 7", Evaluate<kavo_v4::AnimVal>},
    {CHANNEL_VEC2, "4 8  0 1 1 2  3 4 -1 5.5  6 2 0 0  11 0 3 3", Evaluate<kavo_v4::AnimVec2>},
    {CHANNEL_COLOR, "3 10  0 1 255 128 0 255  6 4 0 0 0 0  14 2 10 20 30 40", Evaluate<kavo_v4::AnimColor>},
    {CHANNEL_BOOL, "4 6  0 1 true  2 3 false  4 0 1  9 0 0", Evaluate<kavo_v4::AnimBool>},
    {CHANNEL_STRING, "3 7  0 1 \"rest\"  3 3 \"a b\"  8 0 \"\"", EvaluateText},
    {CHANNEL_VEC3, "3 0  0 0 1 2 3  5 1 -1 -2 -3  20 4 0.5 0.25 0.125", Evaluate<kavo_v4::AnimVec3>},
};

void EvaluateEverywhere(AnimChannel& channel)
{
    for (const Fixture& fixture : kFixtures) {
        if (fixture.type != channel.ChannelType())
            continue;
        for (int32_t frame : kFrames)
            fixture.evaluate(channel, frame);
    }
    channel.LastKeyFrame();
}

// What the converter does with a channel it has read: evaluates it while converting its owner,
// then writes it for the current reader.
void UseChannel(AnimChannel& channel)
{
    EvaluateEverywhere(channel);
    const std::string block = test::SavedBlock(channel);
    EvaluateEverywhere(channel);
    std::unique_ptr<::AnimChannel> current(NewChannel(channel.ChannelType()));
    QV_MemStream stream;
    test::FillStream(stream, block, 11);
    EXPECT_TRUE(current->Load(stream, false)) << block << stream.ErrorText().Buffer();
}

// The older readers log nothing: their failure travels as the result alone.
bool ReadQuietly(AnimChannel& channel, QV_IoStream& stream)
{
    const bool read = channel.Load(stream);
    EXPECT_TRUE(stream.ErrorText().IsEmpty()) << stream.ErrorText().Buffer();
    return read;
}

test::HostileReader<AnimChannel> ChannelReader(int32_t type)
{
    return {[type] { return test::NewLegacyChannel(type); }, ReadQuietly, UseChannel, false};
}

TEST(HostileLegacyKeyLists, OfEveryKindEndCleanlyFromMemory)
{
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE("channel type " + std::to_string(fixture.type));
        test::ExpectEveryCorruptionReadsCleanly(ChannelReader(fixture.type), fixture.list,
                                                test::Corruptions(fixture.list, 300 + fixture.type));
    }
}

TEST(HostileLegacyKeyLists, OfEveryKindEndCleanlyFromAFile)
{
    test::TempFolder folder;
    const std::string path = folder.Join("keys.txt");
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE("channel type " + std::to_string(fixture.type));
        const int32_t type = fixture.type;
        test::ExpectEveryCorruptionReadsCleanlyFromAFile(
            path, test::Corruptions(fixture.list, 400 + type, 4000, 220, 200), false, [type](QV_IoStream& stream) {
                std::unique_ptr<AnimChannel> channel = test::NewLegacyChannel(type);
                if (!ReadQuietly(*channel, stream))
                    return false;
                UseChannel(*channel);
                return true;
            });
    }
}

} // namespace

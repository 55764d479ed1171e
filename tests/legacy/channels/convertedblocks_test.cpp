// Blocks written by the older channels, read by the current channel of the same kind from a
// document of version 11: the same frames, codes, parameters and values come out again.
#include "legacy/channels/animchannel.h"

#include "lib_kavo/channels/animchannelfactory.h"
#include "tests/legacy/channels/channel_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ConvertedCase {
    int32_t type;
    const char* list;
};

const ConvertedCase kConvertedCases[] = {
    {CHANNEL_VAL, "2 0  0 1 0  10 0 5"},
    {CHANNEL_VAL, "4 0  -20 2 -1.25  0 3 0.5  7 4 100  30 9 0.000001"},
    {CHANNEL_VAL, "2 10  0 0 0  5 0 10"},
    {CHANNEL_VAL, "0 0"},
    {CHANNEL_VEC2, "3 6  0 1 1.5 -2  3 4 0 7  12 0 -1 -1"},
    {CHANNEL_VEC3, "2 0  0 1 1 2 3  40 2 -4 0.333333 1000000"},
    {CHANNEL_COLOR, "3 0  0 1 255 128 0 255  5 4 1 2 3 4  9 3 300 -5 0 255"},
    {CHANNEL_COLOR, "1 8  0 0 0 0 0 0"},
    {CHANNEL_BOOL, "3 4  0 1 true  1 3 false  2 0 1"},
    {CHANNEL_STRING, "3 0  0 1 \"rest\"  4 3 \"a b  c\"  9 0 \"\""},
    {CHANNEL_STRING, "2 3  1 3 \"ah\"  2 3 \"oh\""},
};

// The current reader counts the frame a cycle key of a document before version 16 returns to
// one further on, so the written 1 comes back as 2.
std::vector<std::string> AsReadAtVersion11(std::vector<std::string> words, int32_t wordsPerValue)
{
    const size_t keyWords = 4 + static_cast<size_t>(wordsPerValue);
    for (size_t key = 3; key + keyWords <= words.size(); key += keyWords) {
        if (words[key + 1] == "5")
            words[key + 3] = std::to_string(std::stoi(words[key + 3]) + 1);
    }
    return words;
}

int32_t WordsPerValue(int32_t type)
{
    switch (type) {
    case CHANNEL_VEC2:
        return 2;
    case CHANNEL_VEC3:
        return 3;
    case CHANNEL_COLOR:
        return 4;
    default:
        return 1;
    }
}

TEST(ConvertedChannelBlocks, ReadIntoTheCurrentChannelsWithTheirKeysIntact)
{
    for (const ConvertedCase& c : kConvertedCases) {
        SCOPED_TRACE(c.list);
        std::unique_ptr<kavo_v4::AnimChannel> legacy = test::NewLegacyChannel(c.type);
        ASSERT_TRUE(test::LoadList(*legacy, c.list));
        const std::string block = test::SavedBlock(*legacy);

        std::unique_ptr<AnimChannel> current(NewChannel(c.type));
        QV_MemStream stream;
        test::FillStream(stream, block, 11);
        ASSERT_TRUE(current->Load(stream, false)) << block << stream.ErrorText().Buffer();
        EXPECT_EQ(current->CountKeys(), legacy->CountKeys());
        const std::string again =
            test::WrittenText([&current](QV_IoStream& out) { current->Save(out, false); });
        EXPECT_EQ(test::Words(again), AsReadAtVersion11(test::Words(block), WordsPerValue(c.type))) << block << again;
    }
}

} // namespace

// Older key lists read, evaluated by the older rules and written as current channel blocks.
#include "legacy/channels/animchannel.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/values/qv_vector2.h"
#include "tests/legacy/channels/channel_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using kavo_v4::AnimChannel;
using kavo_v4::AnimColor;
using kavo_v4::AnimVal;

// One list and the value expected at one frame. A list reads as key count, cycle length, then
// frame, code and value for each key. So "2 0  0 1 0  10 0 5" has two keys and no cycle: frame 0
// with code 1 and value 0, frame 10 with code 0 and value 5.
struct ValueCase {
    const char* what;
    const char* list;
    int32_t frame;
    float expected;
};

// Expected smooth values come from the shared curve function, so the cases using it test which
// neighbouring points the channel hands over, not the curve itself. Points are (frame, value)
// pairs.
float Smooth(QV_Vector2 key1, QV_Vector2 key2, QV_Vector2 previous, QV_Vector2 next, float time)
{
    return SmoothKeyValue(key1, key2, previous, next, time);
}

// Codes 0 to 3 are linear, smooth, ease and step, and 4 is noisy. A segment starting at frame 0
// obeys its second key's code, any later one its first key's. Ease a fifth of the way from 0 to 10
// gives 3 * 0.04 - 2 * 0.008 = 0.104, so 1.04. Frames above a cycle length L fold into 1 to L, so
// with L = 10 frame 20 becomes 10, not 0. Keys at both ends of the frame range lie further apart
// than int32_t can hold, so the distance needs wider arithmetic.
const ValueCase kValueCases[] = {
    {"a segment from frame 0 takes its second key's linear code", "2 0  0 1 0  10 0 5", 5, 2.5f},
    {"a segment from frame 0 takes its second key's step code", "2 0  0 1 0  10 3 10", 5, 0.0f},
    {"a segment from a later frame takes its first key's step code", "2 0  2 3 0  10 0 10", 5, 0.0f},
    {"a segment from a later frame takes its first key's ease code", "2 0  2 2 0  12 0 10", 4, 1.04f},
    {"ease from frame 0 by the second key's code", "2 0  0 0 0  10 2 10", 2, 1.04f},
    {"a code outside 0 to 4 interpolates linearly", "2 0  1 9 0  11 0 10", 6, 5.0f},
    {"the written cycle code interpolates linearly", "2 0  1 5 0  11 0 10", 6, 5.0f},
    {"before the first key, the first value", "2 0  4 0 1  10 0 5", 0, 1.0f},
    {"far before the first key, the first value", "2 0  4 0 1  10 0 5", INT32_MIN, 1.0f},
    {"on the first key", "2 0  4 0 1  10 0 5", 4, 1.0f},
    {"on the last key", "2 0  4 0 1  10 0 5", 10, 5.0f},
    {"after the last key, the last value", "2 0  4 0 1  10 0 5", 11, 5.0f},
    {"far after the last key, the last value", "2 0  4 0 1  10 0 5", INT32_MAX, 5.0f},
    {"one key before it", "1 0  7 2 3.5", -100, 3.5f},
    {"one key on it", "1 0  7 2 3.5", 7, 3.5f},
    {"one key after it", "1 0  7 2 3.5", 1000, 3.5f},
    {"a key between two others holds its own value", "3 0  0 0 0  5 1 8  9 0 2", 5, 8.0f},
    {"smooth from frame 4: the point before is (0, y0), the one after (2 f1 - f0, y1)", "2 0  4 1 0  10 0 6", 5,
     Smooth({4, 0}, {10, 6}, {0, 0}, {16, 6}, 5)},
    {"smooth between inner keys uses the keys on both sides", "4 0  0 0 0  10 1 4  20 0 10  30 0 0", 15,
     Smooth({10, 4}, {20, 10}, {0, 0}, {30, 0}, 15)},
    {"a cycle of 10 maps frame 25 onto frame 5", "2 10  0 0 0  5 0 10", 25, 10.0f},
    {"a cycle of 10 maps frame 20 onto frame 10", "2 10  0 0 0  5 0 10", 20, 10.0f},
    {"a cycle of 10 maps frame 13 onto frame 3", "2 10  0 0 0  5 0 10", 13, 6.0f},
    {"a cycle leaves its own frames alone", "2 10  0 0 0  5 0 10", 10, 10.0f},
    {"a cycle leaves negative frames alone", "2 10  -10 0 -10  5 0 10", -5, -10.0f / 3.0f},
    {"a negative cycle length is no cycle", "2 -10  0 0 0  5 0 10", 25, 10.0f},
    {"keys at the ends of the frame range", "2 0  -2147483648 0 0  2147483647 0 10", 0, 5.0f},
    {"keys two frames apart at the top of the frame range", "2 0  2147483645 0 0  2147483647 0 10", 2147483646,
     5.0f},
};

TEST(LegacyKeyLists, AreEvaluatedByTheOlderRules)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.what);
        AnimVal channel;
        ASSERT_TRUE(test::LoadList(channel, c.list));
        EXPECT_NEAR(channel.GetValue(c.frame), c.expected, 0.0001f) << "frame " << c.frame;
    }
}

// A list and the exact text saved for it. The block gives the key count, then frame, code, two
// parameters and value for each key. Both parameters are -1 unless the key is noisy (0.01 and 0.5)
// or the list has a cycle, which sets the second to 1.
struct BlockCase {
    const char* what;
    int32_t type;
    const char* list;
    const char* written;
};

// A cycle of length L is written as two more keys: code 1 at L with the value there, and code 5 at
// L + 1 with the value of frame 1, where that frame folds to. For L = 10 and keys 0 at frame 0 and
// 10 at frame 5, those values are 10 and 2. They are inserted in frame order, so with L = 4 they
// land between the keys at 1 and 8, and the key at 8 is kept. Colour bytes are divided by 255: 128
// becomes 0.501961.
const BlockCase kBlockCases[] = {
    {"two keys, no cycle", CHANNEL_VAL, "2 0  0 1 0  10 0 5", "[ keys 2 0 1 -1 -1 0 10 0 -1 -1 5 ]\n"},
    {"a cycle adds its keys at L and L + 1, every p2 1", CHANNEL_VAL, "2 10  0 0 0  5 0 10",
     "[ keys 4 0 0 -1 1 0 5 0 -1 1 10 10 1 -1 1 10 11 5 -1 1 2 ]\n"},
    {"a cycle shorter than the keys", CHANNEL_VAL, "2 4  1 0 0  8 0 7",
     "[ keys 4 1 0 -1 1 0 4 1 -1 1 3 5 5 -1 1 0 8 0 -1 1 7 ]\n"},
    {"a noisy key", CHANNEL_VAL, "2 0  0 4 0  10 0 1.5", "[ keys 2 0 4 0.01 0.5 0 10 0 -1 -1 1.5 ]\n"},
    {"a negative cycle length", CHANNEL_VAL, "1 -3  0 0 2", "[ keys 1 0 0 -1 -1 2 ]\n"},
    {"no keys", CHANNEL_VAL, "0 0", "[ keys 0 ]\n"},
    {"a colour as numbers 0 to 1", CHANNEL_COLOR, "1 0  0 1 255 128 0 255", "[ keys 1 0 1 -1 -1 1 0.501961 0 1 ]\n"},
    {"a colour clamped when read", CHANNEL_COLOR, "1 0  0 1 300 -5 0 255", "[ keys 1 0 1 -1 -1 1 0 0 1 ]\n"},
    {"2D vectors", CHANNEL_VEC2, "2 0  0 1 1.5 -2  3 0 0 7", "[ keys 2 0 1 -1 -1 1.5 -2 3 0 -1 -1 0 7 ]\n"},
    {"3D vectors", CHANNEL_VEC3, "1 0  2 3 1 2 0.25", "[ keys 1 2 3 -1 -1 1 2 0.25 ]\n"},
    {"flags in either spelling", CHANNEL_BOOL, "3 0  0 1 true  4 1 0  9 3 1",
     "[ keys 3 0 1 -1 -1 true 4 1 -1 -1 false 9 3 -1 -1 true ]\n"},
    {"texts", CHANNEL_STRING, "2 0  0 1 \"open mouth\"  6 3 \"\"", "[ keys 2 0 1 -1 -1 \"open mouth\" 6 3 -1 -1 \"\" ]\n"},
    {"a cycled text", CHANNEL_STRING, "2 3  0 0 \"a\"  2 0 \"b\"",
     "[ keys 4 0 0 -1 1 \"a\" 2 0 -1 1 \"b\" 3 1 -1 1 \"b\" 4 5 -1 1 \"a\" ]\n"},
};

TEST(LegacyKeyLists, AreWrittenAsCurrentBlocksOnOneLine)
{
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<AnimChannel> channel = test::NewLegacyChannel(c.type);
        ASSERT_TRUE(test::LoadList(*channel, c.list));
        // The comparison is on the whole text, so spacing, number format and the closing newline
        // are all part of what must stay the same.
        EXPECT_EQ(test::SavedBlock(*channel), c.written);
    }
}

// The list is a std::string here because the overlong text is put together at run time.
struct BrokenCase {
    const char* what;
    int32_t type;
    std::string list;
};

// The rows go from a bad count or cycle, through key order, to values that do not suit the
// channel's type. Frames must rise strictly, as two keys at one frame would leave a segment of no
// length. A cycle of 2147483647 is refused because its second added key would need frame L + 1,
// which int32_t cannot hold.
const BrokenCase kBrokenCases[] = {
    {"an empty text", CHANNEL_VAL, ""},
    {"a word for the count", CHANNEL_VAL, "two 0  0 0 1"},
    {"a negative count", CHANNEL_VAL, "-1 0"},
    {"a negative count before keys", CHANNEL_VAL, "-2 0  0 0 1  4 0 2"},
    {"a count the text cannot hold", CHANNEL_VAL, "2147483647 0  0 0 1"},
    {"fewer keys than counted", CHANNEL_VAL, "3 0  0 0 1  4 0 2"},
    {"no cycle length", CHANNEL_VAL, "0"},
    {"a cycle with no frame after it", CHANNEL_VAL, "1 2147483647  0 0 1"},
    {"two keys at one frame", CHANNEL_VAL, "2 0  5 0 1  5 0 2"},
    {"a key before the one read before it", CHANNEL_VAL, "3 0  0 0 1  9 0 2  4 0 3"},
    {"a word for a frame", CHANNEL_VAL, "1 0  x 0 1"},
    {"a word for a code", CHANNEL_VAL, "1 0  0 x 1"},
    {"a word for a number", CHANNEL_VAL, "1 0  0 0 x"},
    {"a 2D vector cut short", CHANNEL_VEC2, "1 0  0 0 1"},
    {"a 3D vector with a word", CHANNEL_VEC3, "1 0  0 0 1 2 z"},
    {"a colour cut short", CHANNEL_COLOR, "1 0  0 0 255 0 0"},
    {"a colour with a number that is no integer", CHANNEL_COLOR, "1 0  0 0 x 0 0 255"},
    {"a flag spelt otherwise", CHANNEL_BOOL, "1 0  0 0 yes"},
    {"a text without quotes", CHANNEL_STRING, "1 0  0 0 open"},
    {"a text without its closing quote", CHANNEL_STRING, "1 0  0 0 \"open"},
    {"a text of 256 characters", CHANNEL_STRING, "1 0  0 0 \"" + std::string(256, 'a') + "\""},
};

TEST(LegacyKeyLists, ThatAreBrokenFailTheRead)
{
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<AnimChannel> channel = test::NewLegacyChannel(c.type);
        EXPECT_FALSE(test::LoadList(*channel, c.list));
    }
}

TEST(LegacyKeyLists, ReadATextOf255Characters)
{
    kavo_v4::AnimString channel;
    const std::string text(255, 'q');
    // The longest text accepted; one character more is among the broken lists above.
    ASSERT_TRUE(test::LoadList(channel, "1 0  0 1 \"" + text + "\""));
    EXPECT_EQ(std::string(channel.GetValue(0).Buffer()), text);
}

TEST(LegacyKeyLists, KeepOnlyTheKeysReadWhenTheyFail)
{
    AnimVal channel;
    // The header promises 1000 keys but only three follow. The read fails, keeps those three, and
    // grows storage by keys that arrive, not by the promised count.
    EXPECT_FALSE(test::LoadList(channel, "1000 0  0 0 1  1 0 2  2 0 3"));
    ASSERT_EQ(channel.CountKeys(), 3);
    EXPECT_LE(channel.Capacity(), 4) << "a count is not taken as a reason to allocate";
    EXPECT_EQ(channel.GetValue(9), 3.0f);

    AnimVal rising;
    // The key at frame 4 comes after one at frame 9, so reading stops there with two keys kept.
    // Frame 4 then lies on the line from 1 to 2 over nine frames: 1 + 4/9.
    EXPECT_FALSE(test::LoadList(rising, "3 0  0 0 1  9 0 2  4 0 3"));
    EXPECT_EQ(rising.CountKeys(), 2);
    EXPECT_EQ(rising.GetValue(4), 1.0f + 4.0f / 9.0f);
}

TEST(LegacyKeyLists, GrowByDoublingAsLongListsArrive)
{
    std::string list = "1500 0";
    // Keys sit on even frames with half the frame as value, so odd frames have to be interpolated.
    for (int32_t frame = 0; frame < 1500; ++frame)
        list += " " + std::to_string(frame * 2) + " 0 " + std::to_string(frame);
    AnimVal channel;
    ASSERT_TRUE(test::LoadList(channel, list));
    EXPECT_EQ(channel.CountKeys(), 1500);
    // 2048 is the first power of two that holds 1500 keys.
    EXPECT_EQ(channel.Capacity(), 2048);
    // Frame 2001 is midway between the keys at 2000 (value 1000) and 2002 (value 1001).
    EXPECT_EQ(channel.GetValue(2001), 1000.5f);
}

TEST(LegacyKeyLists, KeepTheCycleKeysAfterWriting)
{
    AnimVal channel;
    ASSERT_TRUE(test::LoadList(channel, "2 10  0 0 0  5 0 10"));
    // Called for its side effect: saving puts the two cycle keys into the channel itself, so the
    // key count goes from 2 to 4.
    test::SavedBlock(channel);
    ASSERT_EQ(channel.CountKeys(), 4);
    EXPECT_EQ(channel.KeyFrame(2), 10);
    EXPECT_EQ(channel.KeyCode(2), 1);
    EXPECT_EQ(channel.KeyFrame(3), 11);
    EXPECT_EQ(channel.KeyCode(3), 5);
    // Frame 11 stands for frame 1 of the cycle, a fifth of the way from 0 to 10.
    EXPECT_FLOAT_EQ(channel.GetValue(11), 2.0f);
}

TEST(LegacyKeyLists, AFallingOrLevelNoisySegmentIsExactlyTheSmoothOne)
{
    // Each pair differs only in code 4 against code 1. In the first two the code sits on the
    // second key, as the segment starts at frame 0; in the third it sits on the key at frame 4,
    // which begins the falling segment. Noise applies only where the value rises, so all three
    // must match exactly.
    const char* lists[][2] = {
        {"2 0  0 1 10  20 4 0", "2 0  0 1 10  20 1 0"},
        {"2 0  0 1 3  20 4 3", "2 0  0 1 3  20 1 3"},
        {"3 0  1 0 0  4 4 10  24 0 2", "3 0  1 0 0  4 1 10  24 0 2"},
    };
    for (const auto& pair : lists) {
        SCOPED_TRACE(pair[0]);
        AnimVal noisy, smooth;
        ASSERT_TRUE(test::LoadList(noisy, pair[0]));
        ASSERT_TRUE(test::LoadList(smooth, pair[1]));
        for (int32_t frame = 0; frame <= 24; ++frame)
            EXPECT_EQ(noisy.GetValue(frame), smooth.GetValue(frame)) << "frame " << frame;
    }
}

TEST(LegacyKeyLists, ARisingNoisySegmentStraysFromTheSmoothOne)
{
    AnimVal noisy, smooth;
    ASSERT_TRUE(test::LoadList(noisy, "2 0  0 1 0  40 4 100"));
    ASSERT_TRUE(test::LoadList(smooth, "2 0  0 1 0  40 1 100"));
    bool strays = false;
    // One differing frame is enough, which leaves the amount and shape of the noise open. The end
    // frames are left out because a key always gives its own value, as checked below.
    for (int32_t frame = 1; frame < 40; ++frame)
        strays = strays || noisy.GetValue(frame) != smooth.GetValue(frame);
    EXPECT_TRUE(strays);
    EXPECT_EQ(noisy.GetValue(0), 0.0f);
    EXPECT_EQ(noisy.GetValue(40), 100.0f);
}

TEST(LegacyKeyLists, ColoursInterpolateAsBytesRoundedHalfAwayFromZero)
{
    // Halfway from 0 to 255 is 127.5, giving 128, and halfway from 0 to 5 is 2.5, giving 3. Alpha
    // is interpolated like the other parts. The last list has the step code on its second key, so
    // the first colour holds, alpha 0 included.
    struct {
        const char* list;
        rgb_color expected;
    } cases[] = {
        {"2 0  0 0 0 0 0 255  10 0 255 255 255 255", {128, 128, 128, 255}},
        {"2 0  0 0 0 0 0 255  10 0 255 5 100 0", {128, 3, 50, 128}},
        {"2 0  0 0 0 0 0 0  10 3 255 255 255 255", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        AnimColor channel;
        ASSERT_TRUE(test::LoadList(channel, c.list));
        const rgb_color value = channel.GetValue(5);
        EXPECT_EQ(value.r, c.expected.r);
        EXPECT_EQ(value.g, c.expected.g);
        EXPECT_EQ(value.b, c.expected.b);
        EXPECT_EQ(value.a, c.expected.a);
    }
}

TEST(LegacyKeyLists, WithoutKeysGiveEachKindsEmptyValue)
{
    kavo_v4::AnimVal number;
    kavo_v4::AnimVec2 vector2;
    kavo_v4::AnimVec3 vector3;
    kavo_v4::AnimString text;
    kavo_v4::AnimBool flag;
    AnimColor colour;
    // Pointers to the base class let one loop load and save every kind.
    AnimChannel* all[] = {&number, &vector2, &vector3, &text, &flag, &colour};
    for (AnimChannel* channel : all) {
        ASSERT_TRUE(test::LoadList(*channel, "0 0"));
        EXPECT_EQ(channel->CountKeys(), 0);
        EXPECT_EQ(test::SavedBlock(*channel), "[ keys 0 ]\n");
    }
    for (int32_t frame : {-5, 0, 12}) {
        EXPECT_EQ(number.GetValue(frame), 0.0f);
        EXPECT_EQ(vector2.GetValue(frame).x, 0.0f);
        EXPECT_EQ(vector2.GetValue(frame).y, 0.0f);
        EXPECT_EQ(vector3.GetValue(frame).z, 0.0f);
        EXPECT_STREQ(text.GetValue(frame).Buffer(), "");
        EXPECT_FALSE(flag.GetValue(frame));
        const rgb_color white = colour.GetValue(frame);
        // A byte is at most 255, so this sum is reached only when all four are full: the empty
        // colour is opaque white, while the other kinds give zero, an empty text or false.
        EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
    }
}

TEST(LegacyKeyLists, NameTheirCurrentChannelType)
{
    // The numbers follow the order of kLegacyChannelTypes, so changing that order breaks this
    // test. A plain AnimChannel, which has no kind of value, answers 0.
    const int32_t expected[] = {1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(test::NewLegacyChannel(test::kLegacyChannelTypes[i])->ChannelType(), expected[i]);
    EXPECT_EQ(AnimChannel().ChannelType(), 0);
}

TEST(LegacyKeyLists, AreNotWrittenOnceTheStreamHasFailed)
{
    // A stream whose write already failed, as after a full disk.
    class FailedStream : public QV_MemStream {
    public:
        // Opens an empty stream, then sets the inherited error flag by hand, so no write has to
        // fail for real.
        FailedStream()
        {
            Open(0);
            fWriteError = true;
        }
    };
    for (int32_t type : test::kLegacyChannelTypes) {
        std::unique_ptr<AnimChannel> channel = test::NewLegacyChannel(type);
        FailedStream stream;
        channel->Save(stream);
        // A size of 0 means that Save left the stream alone, without even the opening bracket of
        // the block. The error flag must also still be set afterwards, so that whoever owns the
        // stream can see the failure.
        EXPECT_EQ(stream.Size(), 0) << "type " << type;
        EXPECT_TRUE(stream.HasWriteError());
    }
}

} // namespace

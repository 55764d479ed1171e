// The text parts of an older text channel between two keys, as the switch layer asks for them.
#include "legacy/channels/animstring.h"

#include "tests/legacy/channels/channel_fixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Loads text channels from short key lists and checks two ways of reading them. A table drives
// GetValueParts, which gives the texts on both sides of a frame and how far the frame lies between
// them, and a second test steps GetValue through frames 0 to 10.
struct PartsCase {
    const char* list;
    int32_t frame;
    const char* before;
    const char* after;
    float fraction;
};

// Blank parts are expected up to and on the first key and from the last key on, while a middle key
// opens the next span, as frame 10 of three keys does. With cycle 12, frame 16 reads as 4. The
// last case spans 4294967295 frames, more than an int32_t holds.
const PartsCase kPartsCases[] = {
    {"2 0  0 1 \"a\"  10 1 \"b\"", 4, "a", "b", 0.4f},
    {"2 0  0 1 \"a\"  10 1 \"b\"", 9, "a", "b", 0.9f},
    {"2 0  0 1 \"a\"  10 1 \"b\"", 10, "", "", 0.0f},
    {"2 0  0 1 \"a\"  10 1 \"b\"", 11, "", "", 0.0f},
    {"2 0  0 1 \"a\"  10 1 \"b\"", 0, "", "", 0.0f},
    {"2 0  0 1 \"a\"  10 1 \"b\"", -3, "", "", 0.0f},
    {"3 0  0 1 \"a\"  10 1 \"b\"  20 3 \"c\"", 10, "b", "c", 0.0f},
    {"3 0  0 1 \"a\"  10 1 \"b\"  20 3 \"c\"", 15, "b", "c", 0.5f},
    {"2 12  0 1 \"a\"  10 1 \"b\"", 16, "a", "b", 0.4f},
    {"2 12  0 1 \"a\"  10 1 \"b\"", 24, "", "", 0.0f},
    {"1 0  0 1 \"a\"", 5, "", "", 0.0f},
    {"0 0", 5, "", "", 0.0f},
    {"2 0  -2147483648 1 \"a\"  2147483647 1 \"b\"", INT_MAX - 1, "a", "b", 1.0f},
};

TEST(LegacyTextChannel, GivesTheTextsAroundAFrameAndTheWayBetween)
{
    for (const PartsCase& c : kPartsCases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.frame));
        kavo_v4::AnimString channel;
        ASSERT_TRUE(test::LoadList(channel, c.list));
        // No case expects these starting values, so even blank results must have been written by
        // the call.
        QV_String before("x"), after("y");
        float fraction = -1.0f;
        channel.GetValueParts(c.frame, before, after, fraction);
        EXPECT_STREQ(before.Buffer(), c.before);
        EXPECT_STREQ(after.Buffer(), c.after);
        EXPECT_FLOAT_EQ(fraction, c.fraction);
    }
}

TEST(LegacyTextChannel, HoldsEachTextUpToTheNextKey)
{
    kavo_v4::AnimString channel;
    ASSERT_TRUE(test::LoadList(channel, "3 0  0 0 \"rest\"  4 1 \"ah\"  9 2 \"oh\""));
    const char* expected[] = {"rest", "rest", "rest", "rest", "ah", "ah", "ah", "ah", "ah", "oh", "oh"};
    for (int32_t frame = 0; frame <= 10; ++frame)
        EXPECT_STREQ(channel.GetValue(frame).Buffer(), expected[frame]) << "frame " << frame;
}

} // namespace

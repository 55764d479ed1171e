// Key edits on the older channels of all six kinds: new channels, setting values, storing,
// deleting and growing, with the values travelling with their keys.
#include "legacy/channels/animkeyedchannel.h"

#include "tests/legacy/channels/channel_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the same key edits on six kinds of older channel through one typed suite. Values supplies
// six samples for a kind, the default first, and each test edits a new channel with them. HasKeys
// then compares the channel's frames, codes and values with the lists the test expects, using the
// Same overload for the value's type. Samples at neighbouring indexes differ, so that a value
// parted from its key can be noticed.
bool Same(float a, float b) { return a == b; }
bool Same(const QV_Vector2& a, const QV_Vector2& b) { return a.x == b.x && a.y == b.y; }
bool Same(const QV_Vector3& a, const QV_Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const rgb_color& a, const rgb_color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Same(bool a, bool b) { return a == b; }
bool Same(const QV_String& a, const QV_String& b) { return a == b; }

// The kind's default, then five other values, all different.
template <typename Channel>
struct Values;

template <>
struct Values<kavo_v4::AnimVal> {
    static std::vector<float> Get() { return {0.0f, 1.5f, -2.0f, 7.0f, 40.0f, 0.25f}; }
};
template <>
struct Values<kavo_v4::AnimVec2> {
    static std::vector<QV_Vector2> Get() { return {{0, 0}, {1, 2}, {-3, 4}, {5, -6}, {7, 8}, {0.5f, 9}}; }
};
template <>
struct Values<kavo_v4::AnimVec3> {
    static std::vector<QV_Vector3> Get()
    {
        return {{0, 0, 0}, {1, 2, 3}, {-3, 4, 0}, {5, -6, 1}, {7, 8, 9}, {0.5f, 9, -1}};
    }
};
template <>
struct Values<kavo_v4::AnimColor> {
    static std::vector<rgb_color> Get()
    {
        return {{255, 255, 255, 255}, {10, 20, 30, 40}, {0, 0, 0, 255}, {255, 0, 0, 128}, {1, 2, 3, 4}, {9, 9, 9, 9}};
    }
};
template <>
struct Values<kavo_v4::AnimBool> {
    // Flags have two values: the checks below compare neighbours, which differ.
    static std::vector<bool> Get() { return {false, true, false, true, false, true}; }
};
template <>
struct Values<kavo_v4::AnimString> {
    static std::vector<QV_String> Get() { return {"", "open", "shut", "wide", "e", "o"}; }
};

// Taken from what Get returns; for flags this is bool itself, not the proxy that indexing a vector
// of bool gives.
template <typename Channel>
using ValueOf = typename decltype(Values<Channel>::Get())::value_type;

template <typename Channel>
class LegacyKeyedChannel : public ::testing::Test {};

using Kinds = ::testing::Types<kavo_v4::AnimVal, kavo_v4::AnimVec2, kavo_v4::AnimVec3, kavo_v4::AnimColor,
                               kavo_v4::AnimBool, kavo_v4::AnimString>;
TYPED_TEST_SUITE(LegacyKeyedChannel, Kinds);

// The channel's frames and codes, and its values on its keys.
template <typename Channel>
::testing::AssertionResult HasKeys(const Channel& channel, const std::vector<int32_t>& frames,
                                   const std::vector<int32_t>& codes, const std::vector<ValueOf<Channel>>& values)
{
    // The count is compared first so that the loop asks only for keys that exist. The codes and
    // values lists must be as long as frames, since only frames is measured.
    if (channel.CountKeys() != static_cast<int32_t>(frames.size()))
        return ::testing::AssertionFailure() << channel.CountKeys() << " keys";
    for (size_t i = 0; i < frames.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        if (channel.KeyFrame(index) != frames[i] || channel.KeyCode(index) != codes[i])
            return ::testing::AssertionFailure() << "key " << i << " at " << channel.KeyFrame(index) << " code "
                                                 << channel.KeyCode(index);
        // The value is read by evaluating the channel at the key's frame, so a key must give its
        // own value there, unblended.
        if (!Same(channel.GetValue(frames[i]), values[i]))
            return ::testing::AssertionFailure() << "key " << i << " holds another value";
    }
    return ::testing::AssertionSuccess();
}

TYPED_TEST(LegacyKeyedChannel, StartsWithOneKeyAtFrame0HoldingTheDefault)
{
    TypeParam channel;
    const auto v = Values<TypeParam>::Get();
    EXPECT_EQ(channel.Capacity(), 2);
    EXPECT_EQ(channel.CycleLength(), 0);
    EXPECT_TRUE(HasKeys(channel, {0}, {1}, std::vector<ValueOf<TypeParam>>{v[0]}));
    EXPECT_TRUE(Same(channel.GetValue(-40), v[0]));
    EXPECT_TRUE(Same(channel.GetValue(40), v[0]));
}

TYPED_TEST(LegacyKeyedChannel, SetsValuesBeforeAfterBetweenAndOnKeys)
{
    TypeParam channel;
    const auto v = Values<TypeParam>::Get();
    channel.SetValue(10, v[1]);
    // The keys at 0 and 10 fill the first two places, so this third key doubles the capacity to 4
    // and goes in front of both.
    channel.SetValue(-5, v[2]);
    EXPECT_EQ(channel.Capacity(), 4);
    channel.SetValue(20, v[3]);
    // The code is changed before the value at 10 is set again, so the expected 3 shows that
    // overwriting a value keeps the key's code.
    channel.SetKeyInterp(10, 3);
    channel.SetValue(10, v[4]);
    channel.SetValue(5, v[5]);
    EXPECT_EQ(channel.Capacity(), 8);
    EXPECT_TRUE(HasKeys(channel, {-5, 0, 5, 10, 20}, {1, 1, 1, 3, 1}, {v[2], v[0], v[5], v[4], v[3]}));
    // No key stands on 11, so the call must change nothing, not even the key next to it at 10.
    channel.SetKeyInterp(11, 0);
    EXPECT_TRUE(HasKeys(channel, {-5, 0, 5, 10, 20}, {1, 1, 1, 3, 1}, {v[2], v[0], v[5], v[4], v[3]}));
}

TYPED_TEST(LegacyKeyedChannel, DeletesKeysWithTheirValues)
{
    TypeParam channel;
    const auto v = Values<TypeParam>::Get();
    channel.SetValue(3, v[1]);
    channel.SetValue(6, v[2]);
    channel.SetValue(9, v[3]);
    // A code unlike the others marks the key at 6, so a code that failed to move with its key
    // would be seen.
    channel.SetKeyInterp(6, 2);
    channel.DeleteKey(3);
    EXPECT_TRUE(HasKeys(channel, {0, 6, 9}, {1, 2, 1}, {v[0], v[2], v[3]}));
    channel.DeleteKey(7);
    EXPECT_TRUE(HasKeys(channel, {0, 6, 9}, {1, 2, 1}, {v[0], v[2], v[3]}));
    channel.DeleteKey(0);
    channel.DeleteKey(9);
    EXPECT_TRUE(HasKeys(channel, {6}, {2}, {v[2]}));
    channel.DeleteKey(6);
    EXPECT_EQ(channel.CountKeys(), 0);
    // An emptied channel must take keys again, and the new key has code 1, not the 2 of the key
    // deleted last.
    channel.SetValue(4, v[5]);
    EXPECT_TRUE(HasKeys(channel, {4}, {1}, {v[5]}));
}

TYPED_TEST(LegacyKeyedChannel, StoresTheValueOfFrame0AtAFrame)
{
    TypeParam channel;
    const auto v = Values<TypeParam>::Get();
    // The key at -4 makes frame 0 the second key, so the test tells the value of frame 0 from that
    // of the first key.
    channel.SetValue(-4, v[1]);
    channel.SetValue(0, v[2]);
    channel.SetValue(8, v[3]);
    channel.SetKeyInterp(8, 4);
    // Frame 8 has a key, so its value is replaced and its code 4 stays; frame 12 has none and
    // gains a key with code 1.
    channel.StoreValue(8);
    channel.StoreValue(12);
    EXPECT_TRUE(HasKeys(channel, {-4, 0, 8, 12}, {1, 1, 4, 1}, {v[1], v[2], v[2], v[2]}));
}

TYPED_TEST(LegacyKeyedChannel, GrowsByDoublingAndKeepsItsKeys)
{
    TypeParam channel;
    const auto v = Values<TypeParam>::Get();
    std::vector<int32_t> frames{0}, codes{1}, capacities;
    std::vector<ValueOf<TypeParam>> values{v[0]};
    for (int32_t i = 1; i < 17; ++i) {
        channel.SetValue(i * 3, v[i % 6]);
        frames.push_back(i * 3);
        codes.push_back(1);
        values.push_back(v[i % 6]);
        capacities.push_back(channel.Capacity());
    }
    EXPECT_TRUE(HasKeys(channel, frames, codes, values));
    // Capacity after each added key: the 3rd, 5th, 9th and 17th keys find 2, 4, 8 and 16 places
    // full and double them.
    EXPECT_EQ(capacities, (std::vector<int32_t>{2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32}));
    channel.Grow();
    EXPECT_EQ(channel.Capacity(), 64);
    EXPECT_TRUE(HasKeys(channel, frames, codes, values));
}

} // namespace

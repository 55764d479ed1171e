// The channel factory makes each kind from its type number and nothing for an unknown one.
#include "lib_kavo/channels/animchannelfactory.h"

#include "lib_kavo/channels/animchannel.h"

#include <gtest/gtest.h>

#include <memory>

TEST(NewChannel, MakesTheChannelOfEachKindWithItsOneKeyAtFrameZero)
{
    for (int32_t type : {CHANNEL_VAL, CHANNEL_VEC2, CHANNEL_COLOR, CHANNEL_BOOL, CHANNEL_STRING, CHANNEL_VEC3}) {
        SCOPED_TRACE(type);
        // NewChannel hands over ownership through a raw pointer, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<AnimChannel> channel(NewChannel(type));
        // Stops the test on null, before the calls below would dereference it.
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->ChannelType(), type);
        EXPECT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 0);
    }
}

TEST(NewChannel, AnswersNullForAnUnknownType)
{
    // A braced list in a range-for needs one element type, hence the cast beside the plain
    // numbers.
    for (int32_t type : {int32_t(CHANNEL_UNKNOWN), 7, -1, 1000}) {
        std::unique_ptr<AnimChannel> channel(NewChannel(type));
        EXPECT_EQ(channel, nullptr) << type;
    }
}

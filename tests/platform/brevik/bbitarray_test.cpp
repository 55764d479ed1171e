/*
 * Checks that a bit set grows when a bit beyond its size is set, while reading or clearing such a
 * bit leaves the size alone.
 */
#include "platform/brevik/bbitarray.h"

#include <gtest/gtest.h>

TEST(BBitArray, SettingABitBeyondTheSizeGrowsTheSet)
{
    BBitArray bits;
    EXPECT_EQ(bits.GetSize(), 0u);
    EXPECT_FALSE(bits.GetBit(1000));
    EXPECT_TRUE(bits.SetBit(1000));
    EXPECT_GT(bits.GetSize(), 1000u);
    EXPECT_TRUE(bits.GetBit(1000));
    EXPECT_FALSE(bits.GetBit(999));
    EXPECT_FALSE(bits.GetBit(1001));
    EXPECT_FALSE(bits.GetBit(0));
}

TEST(BBitArray, ClearsBitsAndIgnoresBitsBeyondTheSize)
{
    BBitArray bits(64);
    bits.SetBit(0);
    bits.SetBit(31);
    // Bits 31 and 32 lie on either side of a 32-bit boundary, so clearing one shows whether its
    // neighbour is disturbed.
    bits.SetBit(32);
    bits.ClearBit(31);
    EXPECT_TRUE(bits.GetBit(0));
    EXPECT_FALSE(bits.GetBit(31));
    EXPECT_TRUE(bits.GetBit(32));
    unsigned size = bits.GetSize();
    bits.ClearBit(5000);
    EXPECT_EQ(bits.GetSize(), size);
    BBitArray copy(bits);
    copy.ClearBit(0);
    EXPECT_TRUE(bits.GetBit(0));
}

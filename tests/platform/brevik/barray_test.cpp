/*
 * Checks how the list template grows, shrinks, copies and behaves when memory runs out. Counted
 * elements keep a running total of live objects, which the fixture expects back at zero after each
 * test, when the lists local to the test body are gone. The failure tests arm a hook that makes a
 * coming allocation fail; the fixture disarms it afterwards, so that an unused failure can't reach
 * the next test.
 */
#include "platform/brevik/barray.h"

#include <gtest/gtest.h>

namespace {

// Counts live objects, so that a missed or doubled destruction shows.
struct Counted {
    static int sLive;
    int value;
    // One heap cell per object: a bitwise copy in place of the copy constructor would leave two
    // objects deleting the same cell.
    int* owned;
    Counted(int v = 0) : value(v), owned(new int(v)) { ++sLive; }
    Counted(const Counted& other) : value(other.value), owned(new int(*other.owned)) { ++sLive; }
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        *owned = *other.owned;
        return *this;
    }
    ~Counted()
    {
        delete owned;
        --sLive;
    }
};
int Counted::sLive = 0;

class BArrayTest : public testing::Test {
protected:
    void TearDown() override
    {
        MEM_FailAllocation(0);
        EXPECT_EQ(Counted::sLive, 0);
    }
};

} // namespace

TEST_F(BArrayTest, GrowsByTheStepPlusOneKeepingTheOrder)
{
    BArray<int> list;
    EXPECT_EQ(list.GetCapacity(), 8);
    EXPECT_EQ(list.GetGrowStep(), 4);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(list.Append(i * 10));
    EXPECT_EQ(list.GetCapacity(), 8);
    // The ninth element finds all 8 places taken, so the room becomes 8 + 4 + 1 = 13.
    ASSERT_TRUE(list.Append(80));
    EXPECT_EQ(list.GetCapacity(), 13);
    ASSERT_EQ(list.GetCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list[i], i * 10);
}

TEST_F(BArrayTest, RemovalShiftsDownAndShrinksBelowHalf)
{
    BArray<int> list;
    for (int i = 0; i < 13; ++i)
        list.Append(i);
    ASSERT_EQ(list.GetCapacity(), 13);
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[11], 12);
    // After the first removal 12 elements remain, at 0 to 11, so index 12 is already just past the
    // end.
    EXPECT_FALSE(list.RemoveAt(12));
    EXPECT_FALSE(list.RemoveAt(-1));
    while (list.GetCount() > 7)
        list.RemoveAt(list.GetCount() - 1);
    EXPECT_EQ(list.GetCapacity(), 13); // 7 is not below half of 13
    list.RemoveAt(3);
    EXPECT_EQ(list.GetCapacity(), 11); // 6 is: the room becomes 6 + 4 + 1
    int expected[] = {1, 2, 3, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], expected[i]);
}

TEST_F(BArrayTest, ElementsAreCopiedOnGrowthAndDestroyedOnce)
{
    {
        BArray<Counted> list(1, 2);
        for (int i = 0; i < 20; ++i)
            list.Append(Counted(i));
        // The temporaries are gone by now, and spare room must not hold constructed objects, so
        // only the 20 elements count.
        EXPECT_EQ(Counted::sLive, 20);
        list.Append(list[0]); // an element of the list itself, while the list grows
        EXPECT_EQ(*list[20].owned, 0);
        BArray<Counted> copy(list);
        // 21 elements in the list and 21 in its copy.
        EXPECT_EQ(Counted::sLive, 42);
        for (int i = 0; i < 15; ++i)
            copy.RemoveAt(0);
        EXPECT_EQ(*copy[0].owned, 15);
        list = copy;
        EXPECT_EQ(list.GetCount(), 6);
        list.SetCount(2);
        // The 6 elements of the copy plus the 2 kept here; cutting the count has to destroy the
        // other 4.
        EXPECT_EQ(Counted::sLive, 8);
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0);
    }
    EXPECT_EQ(Counted::sLive, 0);
}

TEST_F(BArrayTest, AFailedGrowthKeepsTheElementsAndAnswersFalse)
{
    BArray<Counted> list;
    for (int i = 0; i < 8; ++i)
        list.Append(Counted(i));
    gMemAllocFailed = false;
    // Armed when the 8 places are full, so the growth for the ninth element is what fails.
    MEM_FailAllocation(1);
    EXPECT_FALSE(list.Append(Counted(8)));
    EXPECT_TRUE(gMemAllocFailed);
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetCapacity(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*list[i].owned, i);
    // The hook fails one allocation only, so the same append now succeeds.
    EXPECT_TRUE(list.Append(Counted(8)));
    EXPECT_EQ(list.GetCount(), 9);
}

TEST_F(BArrayTest, FailedReserveCopyAndShrinkKeepTheList)
{
    BArray<int> list;
    for (int i = 0; i < 12; ++i)
        list.Append(i);
    BArray<int> other;
    other.Append(99);
    MEM_FailAllocation(1);
    EXPECT_FALSE(list.Reserve(100));
    // The 12 elements don't fit the default room of 8, so the copy has to allocate and meets the
    // failure.
    MEM_FailAllocation(1);
    EXPECT_FALSE(other.Copy(list));
    EXPECT_EQ(other.GetCount(), 1);
    MEM_FailAllocation(1);
    while (list.GetCount() > 2)
        list.RemoveAt(0); // the shrink fails once, then succeeds
    EXPECT_EQ(list[0], 10);
    EXPECT_EQ(list[1], 11);
    EXPECT_TRUE(list.FreeExtra());
    EXPECT_EQ(list.GetCapacity(), 2);
}

TEST_F(BArrayTest, SetCountFillsAndTheGrowStepCanChange)
{
    BArray<int> links(256, 256);
    EXPECT_EQ(links.GetCapacity(), 256);
    EXPECT_TRUE(links.SetCount(300, -1));
    EXPECT_EQ(links.GetCount(), 300);
    EXPECT_EQ(links[299], -1);
    links.SetGrowStep(1000);
    EXPECT_EQ(links.GetGrowStep(), 1000);
    EXPECT_FALSE(links.SetCount(-1));
}

// Tests for QV_ArrayList: growth, insertion, removal and search.
#include "framework/core/values/qv_arraylist.h"

#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Distinct addresses to store; the list never looks through them.
int gItems[20];

// The index must stay within the 20 elements of gItems. Equal indexes give equal pointers, which
// is what the searches compare.
void* Item(int i)
{
    return &gItems[i];
}

// Reads only up to the count, so spare slots never reach the comparisons.
std::vector<void*> Entries(const QV_ArrayList& list)
{
    std::vector<void*> entries;
    for (int32_t i = 0; i < list.CountItems(); i++)
        entries.push_back(list[i]);
    return entries;
}

} // namespace

TEST(QV_ArrayList, StartsEmptyWithRoomForFour)
{
    QV_ArrayList list;
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_EQ(list.Capacity(), 4);
}

// The type traits turn a forbidden copy into a checkable result; an actual copy here would stop
// the test from compiling.
TEST(QV_ArrayList, CannotBeCopied)
{
    EXPECT_FALSE(std::is_copy_constructible<QV_ArrayList>::value);
    EXPECT_FALSE(std::is_copy_assignable<QV_ArrayList>::value);
}

TEST(QV_ArrayList, DoublesOnTheFifthAndNinthAddKeepingEntries)
{
    QV_ArrayList list;
    // Entry i is the capacity after add i + 1. The block grows only when an add finds it full, so
    // the fourth add still leaves 4 and the fifth makes it 8.
    const int32_t capacityAfterAdd[] = {4, 4, 4, 4, 8, 8, 8, 8, 16, 16};
    for (int i = 0; i < 10; i++) {
        list.Add(Item(i));
        EXPECT_EQ(list.CountItems(), i + 1);
        EXPECT_EQ(list.Capacity(), capacityAfterAdd[i]) << "after add " << i + 1;
    }
    // Read back only after both growths, so entries lost in either move would show.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(list.ItemAt(i), Item(i));
}

// An index from 0 to count - 1 shifts that entry and the later ones up by one. Any other index,
// negative ones included, adds at the end instead of failing.
TEST(QV_ArrayList, InsertPlacesInsideTheListOrAppends)
{
    struct Case {
        const char* name;
        int32_t index;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"at the front", 0, {9, 0, 1, 2}},
        {"in the middle", 1, {0, 9, 1, 2}},
        {"before the last", 2, {0, 1, 9, 2}},
        {"at the count appends", 3, {0, 1, 2, 9}},
        {"past the count appends", 50, {0, 1, 2, 9}},
        {"at a negative index appends", -1, {0, 1, 2, 9}},
    };
    // Three entries plus the inserted one just fill the starting capacity of 4, so these rows test
    // the shifting without growth.
    for (const Case& c : cases) {
        QV_ArrayList list;
        for (int i = 0; i < 3; i++)
            list.Add(Item(i));
        list.Insert(Item(9), c.index);
        std::vector<void*> expected;
        for (int i : c.expected)
            expected.push_back(Item(i));
        EXPECT_EQ(Entries(list), expected) << c.name;
    }
}

// In an empty list index 0 equals the count, so it appends and there is nothing to shift.
TEST(QV_ArrayList, InsertAtZeroIntoAnEmptyListAppends)
{
    QV_ArrayList list;
    list.Insert(Item(1), 0);
    list.Insert(Item(2), -3);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(1), Item(2)}));
}

TEST(QV_ArrayList, InsertIntoAFullListGrowsAndShiftsEverything)
{
    QV_ArrayList list;
    for (int i = 0; i < 4; i++)
        list.Add(Item(i));
    // All four slots are taken, so the block has to grow before the entries move up; otherwise the
    // last one would be written past its end.
    list.Insert(Item(9), 0);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(9), Item(0), Item(1), Item(2), Item(3)}));
}

// Later entries move down to close the gap and keep their order, so the second Item(1) goes from
// index 3 to 2 and the next Remove finds it there.
TEST(QV_ArrayList, RemoveTakesOnlyTheFirstOccurrence)
{
    QV_ArrayList list;
    list.Add(Item(0));
    list.Add(Item(1));
    list.Add(Item(2));
    list.Add(Item(1));
    list.Remove(Item(1));
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0), Item(2), Item(1)}));
    list.Remove(Item(1));
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0), Item(2)}));
}

// Covers a search of an empty list and a search without a match. A null pointer is looked up like
// any other value, and none is stored here.
TEST(QV_ArrayList, RemovingAnAbsentItemChangesNothing)
{
    QV_ArrayList list;
    list.Remove(Item(0));
    EXPECT_EQ(list.CountItems(), 0);
    list.Add(Item(0));
    list.Add(Item(1));
    list.Remove(Item(5));
    list.Remove(nullptr);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0), Item(1)}));
}

// No entry follows the removed one, so only the count has to drop.
TEST(QV_ArrayList, RemovingTheLastEntryLeavesTheOthers)
{
    QV_ArrayList list;
    list.Add(Item(0));
    list.Add(Item(1));
    list.Remove(Item(1));
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0)}));
}

// Null is a valid entry and can be found, so a caller can't use it to mean an absent item; -1 is
// the sign for that. Item(3) is stored at 0 and 3, and the lower index wins.
TEST(QV_ArrayList, IndexOfAndContainsFindTheFirstEqualPointer)
{
    QV_ArrayList list;
    list.Add(Item(3));
    list.Add(nullptr);
    list.Add(Item(4));
    list.Add(Item(3));
    EXPECT_EQ(list.IndexOf(Item(3)), 0);
    EXPECT_EQ(list.IndexOf(nullptr), 1);
    EXPECT_EQ(list.IndexOf(Item(4)), 2);
    EXPECT_EQ(list.IndexOf(Item(5)), -1);
    EXPECT_TRUE(list.Contains(Item(4)));
    EXPECT_TRUE(list.Contains(nullptr));
    EXPECT_FALSE(list.Contains(Item(5)));
}

// Lowering the count need not clear the slot it gives up, so a search that ran to the capacity
// could still find the removed pointer.
TEST(QV_ArrayList, SearchIgnoresStaleEntriesBeyondTheCount)
{
    QV_ArrayList list;
    list.Add(Item(0));
    list.Add(Item(1));
    list.Remove(Item(1));
    EXPECT_FALSE(list.Contains(Item(1)));
    EXPECT_EQ(list.IndexOf(Item(1)), -1);
}

// Both accessors return a reference to the slot, so assigning through them replaces the entry and
// leaves the count as it was.
TEST(QV_ArrayList, HoldersWriteEntriesByIndex)
{
    QV_ArrayList list;
    list.Add(Item(0));
    list.Add(Item(1));
    list[1] = Item(7);
    list.ItemAt(0) = Item(6);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(6), Item(7)}));
}

TEST(QV_ArrayList, HolderEmptiesTheListThroughTheCount)
{
    QV_ArrayList list;
    for (int i = 0; i < 6; i++)
        list.Add(Item(i));
    // Writing the count directly drops the entries but keeps the block: six adds had grown it to
    // 8, it is still 8 at the end, and the next add goes to slot 0.
    list.fCount = 0;
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_FALSE(list.Contains(Item(0)));
    list.Add(Item(9));
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(9)}));
    EXPECT_EQ(list.Capacity(), 8);
}

TEST(QV_ArrayList, SetCapacityGrowsKeepingEntriesAndNeverShrinks)
{
    QV_ArrayList list;
    for (int i = 0; i < 3; i++)
        list.Add(Item(i));
    list.SetCapacity(32);
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0), Item(1), Item(2)}));
    // 2 is less than the three entries held, so obeying it would lose one. Requests below the
    // current capacity, even zero or negative, are ignored.
    list.SetCapacity(2);
    list.SetCapacity(0);
    list.SetCapacity(-4);
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(Entries(list), (std::vector<void*>{Item(0), Item(1), Item(2)}));
}

TEST(QV_ArrayList, DestroyingTheListLeavesItsItemsAlone)
{
    // Under the address sanitizer, a list that deleted its items would fail here.
    int* owned = new int(42);
    {
        // The inner block runs the list's destructor before the value is read. The list holds only
        // the pointer, so the creator must still delete the item.
        QV_ArrayList list;
        list.Add(owned);
    }
    EXPECT_EQ(*owned, 42);
    delete owned;
}

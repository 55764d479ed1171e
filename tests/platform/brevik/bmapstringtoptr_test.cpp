/*
 * Checks a map from strings to untyped pointers: storing through the index operator, looking up,
 * walking with a position and emptying. The map order is not assumed.
 */
#include "platform/brevik/bmapstringtoptr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(BMapStringToPtr, LooksUpAndReplacesValues)
{
    BMapStringToPtr map;
    int a = 1, b = 2;
    map["/fonts/a.ttf"] = &a;
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup("/fonts/a.ttf", value));
    EXPECT_EQ(value, &a);
    // Given a known value first, to show that a failed lookup leaves the output as it was.
    value = &b;
    EXPECT_FALSE(map.Lookup("/fonts/missing.ttf", value));
    EXPECT_EQ(value, &b);
    map["/fonts/a.ttf"] = &b;
    EXPECT_TRUE(map.Lookup("/fonts/a.ttf", value));
    EXPECT_EQ(value, &b);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(BMapStringToPtr, AWalkVisitsEveryEntryOnceAndRemoveAllEmpties)
{
    BMapStringToPtr map;
    int values[5];
    for (int i = 0; i < 5; ++i)
        map[("key" + std::to_string(i)).c_str()] = &values[i];
    std::map<std::string, void*> seen;
    BPosition position = map.GetStartPosition();
    // GetNextAssoc moves the position on and makes it null after the last entry, which ends the
    // loop.
    while (position) {
        BString key;
        void* value = nullptr;
        map.GetNextAssoc(position, key, value);
        // emplace reports false for a key already seen, so an entry visited twice is caught here.
        EXPECT_TRUE(seen.emplace(key.c_str(), value).second) << key.c_str();
    }
    ASSERT_EQ(seen.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen["key" + std::to_string(i)], &values[i]);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    void* value = nullptr;
    EXPECT_FALSE(map.Lookup("key0", value));
}

// The growth rule both meshes' record arrays share: a count read ahead reserves a bounded
// amount, records arriving past it double the array, and what the slots hold stays.
#include "lib_kavo/geometry/recordslots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(RecordSlots, ACountReservesTwiceWhatItNeedsUpToABoundAhead)
{
    struct Case {
        const char* what;
        size_t capacity;
        int32_t first;
        int32_t announced;
        size_t slots;
    };
    const Case cases[] = {
        {"below the capacity", 16, 0, 3, 16},
        {"one short of the capacity", 16, 10, 5, 16},
        {"reaching the capacity", 16, 10, 6, 32},
        {"past the capacity", 2, 3, 4, 14},
        {"a huge count", 2, 0, 2000000000, 8192},
        {"a huge count after records", 2, 100, 2000000000, 2 * (100 + 4096)},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<int>> slots(c.capacity);
        slots[0] = std::make_unique<int>(7);
        PrepareSlots(slots, c.first, c.announced);
        EXPECT_EQ(slots.size(), c.slots) << c.what;
        ASSERT_NE(slots[0], nullptr) << c.what;
        EXPECT_EQ(*slots[0], 7) << c.what;
    }
}

TEST(RecordSlots, AFullArrayDoubles)
{
    const std::pair<size_t, int32_t> cases[] = {{4, 3}, {4, 4}, {4, 5}, {0, 0}, {8, 20}};
    const size_t expected[] = {4, 8, 8, 1, 21};
    for (size_t i = 0; i < 5; ++i) {
        std::vector<std::unique_ptr<int>> slots(cases[i].first);
        EnsureSlot(slots, cases[i].second);
        EXPECT_EQ(slots.size(), expected[i]) << "capacity " << cases[i].first << ", slot " << cases[i].second;
    }
}

} // namespace

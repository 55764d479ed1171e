// The growth rule of the record arrays a mesh block fills: slots past the count hold no record,
// and a count read from the text reserves only a bounded amount ahead of the records themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A broken count must not allocate before the records are really there: beyond this many the
// slots grow by doubling as records arrive.
constexpr int32_t kSlotsAllocatedAhead = 4096;

// Slots for n more records from the first free one, grown without touching what they hold
// (records of the block being read lie beyond the counts).
template <typename T>
void PrepareSlots(std::vector<std::unique_ptr<T>>& slots, int32_t first, int32_t n)
{
    int64_t wanted = static_cast<int64_t>(first) + std::min(n, kSlotsAllocatedAhead);
    if (wanted >= static_cast<int64_t>(slots.size()))
        slots.resize(static_cast<size_t>(2 * wanted));
}

// A full array doubles before the record at slot is stored.
template <typename T>
void EnsureSlot(std::vector<std::unique_ptr<T>>& slots, int32_t slot)
{
    if (static_cast<size_t>(slot) >= slots.size())
        slots.resize(std::max(2 * slots.size(), static_cast<size_t>(slot) + 1));
}

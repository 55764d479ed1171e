// QV_NameIndex: an open-addressing hash table of a record's entry numbers.
#include "framework/core/records/qv_nameindex.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "framework/core/text/qv_string.h"

namespace {

// Turns a name's hash into a starting slot and steps forward, wrapping round, until the name or an
// empty slot turns up. kFirstSlotCount must be a power of two, and the table may only grow by
// doubling, because the slot count minus one serves as the bit mask.
constexpr size_t kFirstSlotCount = 64;

bool SameName(const QV_String& stored, const char* name, size_t length)
{
    return static_cast<size_t>(stored.Length()) == length && std::memcmp(stored.Buffer(), name, length) == 0;
}

} // namespace

uint64_t QV_NameIndex::Hash(const char* name, size_t length)
{
    return std::hash<std::string_view>()(std::string_view(name, length));
}

void QV_NameIndex::Build(const QV_String* names, int32_t count)
{
    Clear();
    for (int32_t i = 0; i < count; ++i)
        Add(names, i);
}

void QV_NameIndex::Add(const QV_String* names, int32_t index)
{
    // Makes room before inserting: with 64 slots the 33rd name, 66 against 64, doubles the table
    // to 128. The empty half is what ends the loops in Find and Insert.
    if ((fUsed + 1) * 2 > fSlots.size())
        Resize(fSlots.empty() ? kFirstSlotCount : fSlots.size() * 2);
    const QV_String& name = names[index];
    Insert(Hash(name.Buffer(), static_cast<size_t>(name.Length())), index);
    fUsed++;
}

void QV_NameIndex::Clear()
{
    // The slots stay allocated, so a refilled record starts at the size it had reached.
    for (Slot& slot : fSlots)
        slot.index = -1;
    fUsed = 0;
}

int32_t QV_NameIndex::Find(const QV_String* names, const char* name, size_t length, uint64_t hash) const
{
    if (fSlots.empty())
        return -1;
    const size_t mask = fSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = fSlots[at];
        if (slot.index < 0)
            return -1;
        if (slot.hash == hash && SameName(names[slot.index], name, length))
            return slot.index;
    }
}

void QV_NameIndex::Insert(uint64_t hash, int32_t index)
{
    const size_t mask = fSlots.size() - 1;
    size_t at = hash & mask;
    while (fSlots[at].index >= 0)
        at = (at + 1) & mask;
    fSlots[at] = Slot{ hash, index };
}

void QV_NameIndex::Resize(size_t slotCount)
{
    std::vector<Slot> old;
    old.swap(fSlots);
    fSlots.assign(slotCount, Slot{ 0, -1 });
    // The stored hash gives the new slot, so no names are needed here.
    for (const Slot& slot : old) {
        if (slot.index >= 0)
            Insert(slot.hash, slot.index);
    }
}

// A map from texts to pointers.
#include "platform/brevik/bmapstringtoptr.h"

// Maps texts to pointers through a hash map, with a null key treated as the empty text throughout.
// A walk starts at GetStartPosition and goes on through GetNextAssoc until the position is null.
bool BMapStringToPtr::Lookup(const char* key, void*& value) const
{
    auto found = fEntries.find(key ? key : "");
    if (found == fEntries.end())
        return false;
    value = found->second;
    return true;
}

void*& BMapStringToPtr::operator[](const char* key)
{
    return fEntries[key ? key : ""];
}

bool BMapStringToPtr::RemoveKey(const char* key)
{
    return fEntries.erase(key ? key : "") != 0;
}

BPosition BMapStringToPtr::GetStartPosition() const
{
    return fEntries.empty() ? nullptr : &*fEntries.begin();
}

void BMapStringToPtr::GetNextAssoc(BPosition& position, BString& key, void*& value) const
{
    if (!position)
        return;
    const auto* entry = static_cast<const std::pair<const std::string, void*>*>(position);
    key = BString(entry->first.c_str(), static_cast<int>(entry->first.size()));
    value = entry->second;
    // A position is the address of a stored entry, not an iterator, so the entry is looked up
    // again by its key to find its successor.
    auto next = fEntries.find(entry->first);
    ++next;
    position = next == fEntries.end() ? nullptr : &*next;
}

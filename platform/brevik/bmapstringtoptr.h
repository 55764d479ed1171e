// A map from texts to pointers. The map never owns what the pointers point at: whoever stores
// them deletes them (walking the map with GetNextAssoc) before RemoveAll.
#pragma once

#include "platform/brevik/brevik_export.h"
#include "platform/brevik/bstring.h"

#include <string>
#include <unordered_map>

// A place in a walk over a map; null before the first entry and after the last.
typedef const void* BPosition;

class BREVIK_EXPORT BMapStringToPtr {
public:
    // Whether key is present; when it is, value receives its pointer.
    bool Lookup(const char* key, void*& value) const;
    // The pointer stored under key, made (as null) when key is absent.
    void*& operator[](const char* key);
    void SetAt(const char* key, void* value) { (*this)[key] = value; }
    // Whether key was present.
    bool RemoveKey(const char* key);
    void RemoveAll() { fEntries.clear(); }
    int GetCount() const { return static_cast<int>(fEntries.size()); }
    bool IsEmpty() const { return fEntries.empty(); }

    // A walk visits every entry once, in no fixed order; the map must not change during it.
    BPosition GetStartPosition() const;
    void GetNextAssoc(BPosition& position, BString& key, void*& value) const;

private:
    std::unordered_map<std::string, void*> fEntries;
};

// QV_NameIndex: finds a name among a record's names by hashing instead of comparing them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/forward.h"

// An open-addressing table of entry numbers. It holds no text: the record keeps the names and
// passes its array in for every call, so growing that array (which moves the names) leaves the
// index valid. Names are only ever added, or all forgotten at once, so nothing is deleted.
//
// Design note: slots hold the entry number and the name's hash side by side; a lookup compares
// the text only when the hashes agree. The table is kept at most half full and doubles beyond
// that, so a lookup probes about two slots whatever the number of names.
class QV_NameIndex {
public:
    // Hash of a name's bytes, the same for a C text and a QV_String of the same bytes.
    static uint64_t Hash(const char* name, size_t length);

    // Indexes names[0 .. count); forgets whatever was indexed before.
    void Build(const QV_String* names, int32_t count);
    // Adds names[index], which must not be indexed yet.
    void Add(const QV_String* names, int32_t index);
    void Clear();
    bool IsEmpty() const { return fUsed == 0; }

    // The entry number of the name among names, or -1.
    int32_t Find(const QV_String* names, const char* name, size_t length, uint64_t hash) const;

private:
    struct Slot {
        uint64_t hash;
        int32_t index; // -1: empty
    };

    void Insert(uint64_t hash, int32_t index);
    void Resize(size_t slotCount);

    std::vector<Slot> fSlots;
    size_t fUsed = 0;
};

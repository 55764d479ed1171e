// The part documents of one kind (hands, feet, heads, ...): one per document file of the kind's
// folder, in listing order, each read from its file on first use only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/forward.h"

class CharacterPartList {
public:
    // A folder that cannot be listed gives an empty list.
    explicit CharacterPartList(const char* folder);
    ~CharacterPartList();
    CharacterPartList(const CharacterPartList&) = delete;
    CharacterPartList& operator=(const CharacterPartList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fEntries.size()); }
    // The file name without its extension, as the popup shows it; "" outside the list.
    QV_String Label(int32_t index) const;
    // The document, read now when it was not read before; null outside the list or when its
    // file could not be read.
    KavoDoc* Load(int32_t index);
    // The last document whose file name is exactly the name; the first of the list when none
    // is; null for an empty list.
    KavoDoc* Find(const char* fileName);
    // One QV_Rand draw picks among two or more; the only one of a list of one; null for none.
    KavoDoc* Random();
    // The document's place in the list, -1 for null or one from elsewhere.
    int32_t IndexOf(const KavoDoc* document) const;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> fEntries;
};

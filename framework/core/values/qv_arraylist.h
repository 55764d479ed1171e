// A growable array of untyped pointers, the framework's basic list.
#pragma once

#include <cstdint>

// The list never deletes its items: its destructor frees the pointer array only,
// and the object that holds the list deletes whatever the items point to.
// Holders read and write entries by index directly; nothing here checks bounds.
// A holder may empty the list by setting fCount to 0.
class QV_ArrayList {
public:
    QV_ArrayList();
    virtual ~QV_ArrayList();

    QV_ArrayList(const QV_ArrayList&) = delete;
    QV_ArrayList& operator=(const QV_ArrayList&) = delete;

    void Add(void* item);
    // An index outside 0 .. count - 1 appends.
    void Insert(void* item, int32_t index);
    // Removes the first entry equal to the item; an absent item changes nothing.
    void Remove(void* item);
    bool Contains(void* item) const;
    int32_t IndexOf(void* item) const;
    // Only grows: a request that would not hold more entries is ignored.
    void SetCapacity(int32_t n);

    int32_t CountItems() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    void*& ItemAt(int32_t index) { return fItems[index]; }
    void* ItemAt(int32_t index) const { return fItems[index]; }
    void*& operator[](int32_t index) { return fItems[index]; }
    void* operator[](int32_t index) const { return fItems[index]; }

    int32_t fCount;

private:
    int32_t fCapacity;
    void** fItems;
};

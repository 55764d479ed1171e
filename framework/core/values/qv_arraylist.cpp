// A growable array of untyped pointers, the framework's basic list.
#include "framework/core/values/qv_arraylist.h"

#include <cstring>

// Keeps pointers packed in entries 0 to fCount - 1 of a heap array that starts with four slots.
// Add and Insert double the array through SetCapacity when it is full, and Remove closes the gap,
// so order is kept. Remove and Contains search with IndexOf, which compares addresses, not
// contents.
QV_ArrayList::QV_ArrayList()
    : fCount(0)
    , fCapacity(4)
    , fItems(new void*[4])
{
}

QV_ArrayList::~QV_ArrayList()
{
    delete[] fItems;
}

void QV_ArrayList::Add(void* item)
{
    if (fCount == fCapacity)
        SetCapacity(fCapacity * 2);
    fItems[fCount] = item;
    fCount++;
}

void QV_ArrayList::Insert(void* item, int32_t index)
{
    if (index < 0 || index >= fCount) {
        Add(item);
        return;
    }
    if (fCount == fCapacity)
        SetCapacity(fCapacity * 2);
    // Runs from the end downward so that no entry is overwritten before it has been moved.
    for (int32_t i = fCount; i > index; i--)
        fItems[i] = fItems[i - 1];
    fItems[index] = item;
    fCount++;
}

void QV_ArrayList::Remove(void* item)
{
    int32_t index = IndexOf(item);
    if (index < 0)
        return;
    for (int32_t i = index; i < fCount - 1; i++)
        fItems[i] = fItems[i + 1];
    fCount--;
}

bool QV_ArrayList::Contains(void* item) const
{
    return IndexOf(item) >= 0;
}

int32_t QV_ArrayList::IndexOf(void* item) const
{
    for (int32_t i = 0; i < fCount; i++) {
        if (fItems[i] == item)
            return i;
    }
    return -1;
}

void QV_ArrayList::SetCapacity(int32_t n)
{
    // Shrinking below the count would overflow the copy below, so the array only grows.
    if (n <= fCapacity || n < fCount)
        return;
    void** items = new void*[n];
    if (fCount > 0)
        std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
    // The old array is freed only after its entries are copied; references from ItemAt or
    // operator[] into it end here.
    delete[] fItems;
    fItems = items;
    fCapacity = n;
}

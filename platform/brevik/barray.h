// A growing list of values of type T, held in one memory block.
//
// A list starts with room for its capacity (8 unless told otherwise). An append to a full list
// grows the room by the grow step plus one (4 + 1 unless told otherwise), copying the elements
// into the new room; a removal shifts the later elements down and, when the count falls below half
// the room, shrinks the room to count + grow step + 1. Elements are copy-constructed into new
// room and destroyed exactly once. When room cannot be had the list keeps its elements and the
// operation answers false (gMemAllocFailed is set). Indices are not checked.
#pragma once

#include "platform/brevik/bmem.h"

#include <cstddef>
#include <new>

template <typename T>
class BArray {
    static_assert(alignof(T) <= alignof(std::max_align_t), "memory blocks align as malloc does");

public:
    explicit BArray(int growStep = 4, int capacity = 8) : fGrowStep(growStep > 0 ? growStep : 1)
    {
        Relocate(capacity > 0 ? capacity : 0, nullptr);
    }
    BArray(const BArray& other) : fGrowStep(other.fGrowStep) { Copy(other); }
    BArray& operator=(const BArray& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    ~BArray()
    {
        RemoveAll();
        MEM_Free(fItems);
    }

    // Makes this list a copy of other; false (this list unchanged) when room cannot be had.
    bool Copy(const BArray& other)
    {
        if (this == &other)
            return true;
        BArray copy(other.fGrowStep, 0);
        if (!copy.Reserve(other.fCount))
            return false;
        for (int i = 0; i < other.fCount; ++i)
            new (copy.fItems + i) T(other.fItems[i]);
        copy.fCount = other.fCount;
        Swap(copy);
        return true;
    }

    bool Append(const T& item)
    {
        if (fCount == fCapacity) {
            if (fGrowStep + 1 > kMaxCount - fCapacity)
                return Failed();
            return Relocate(fCapacity + fGrowStep + 1, &item);
        }
        new (fItems + fCount) T(item);
        ++fCount;
        return true;
    }

    // False for an index outside the list.
    bool RemoveAt(int index)
    {
        if (index < 0 || index >= fCount)
            return false;
        for (int i = index; i + 1 < fCount; ++i)
            fItems[i] = fItems[i + 1];
        fItems[--fCount].~T();
        if (2 * fCount < fCapacity && fCount + fGrowStep + 1 < fCapacity)
            Relocate(fCount + fGrowStep + 1, nullptr); // a failed shrink keeps the larger room
        return true;
    }

    // Destroys every element; the room stays.
    void RemoveAll()
    {
        while (fCount > 0)
            fItems[--fCount].~T();
    }

    // Room for at least capacity elements.
    bool Reserve(int capacity)
    {
        return capacity <= fCapacity || Relocate(capacity, nullptr);
    }

    // Grows the list to count elements copied from fill, or cuts it down to count.
    bool SetCount(int count, const T& fill = T())
    {
        if (count < 0 || !Reserve(count))
            return false;
        while (fCount > count)
            fItems[--fCount].~T();
        for (; fCount < count; ++fCount)
            new (fItems + fCount) T(fill);
        return true;
    }

    // Shrinks the room to the count.
    bool FreeExtra() { return fCount == fCapacity || Relocate(fCount, nullptr); }

    int GetCount() const { return fCount; }
    int GetCapacity() const { return fCapacity; }
    int GetGrowStep() const { return fGrowStep; }
    void SetGrowStep(int growStep) { fGrowStep = growStep > 0 ? growStep : 1; }

    T& operator[](int index) { return fItems[index]; }
    const T& operator[](int index) const { return fItems[index]; }
    T* GetData() { return fItems; }
    const T* GetData() const { return fItems; }
    T* begin() { return fItems; }
    T* end() { return fItems + fCount; }
    const T* begin() const { return fItems; }
    const T* end() const { return fItems + fCount; }

private:
    static constexpr int kMaxCount = 0x7fffffff;

    static bool Failed()
    {
        gMemAllocFailed = true;
        return false;
    }

    // Moves the elements into new room of capacity elements (at least the count) and, when
    // appended is given, copies it in behind them before the old room goes, since it may lie
    // there. On failure nothing changes.
    bool Relocate(int capacity, const T* appended)
    {
        T* items = nullptr;
        if (capacity > 0) {
            items = static_cast<T*>(MEM_Calloc(static_cast<std::size_t>(capacity), sizeof(T)));
            if (!items)
                return false;
        }
        for (int i = 0; i < fCount; ++i)
            new (items + i) T(fItems[i]);
        if (appended)
            new (items + fCount) T(*appended);
        for (int i = 0; i < fCount; ++i)
            fItems[i].~T();
        MEM_Free(fItems);
        fItems = items;
        fCapacity = capacity;
        if (appended)
            ++fCount;
        return true;
    }

    void Swap(BArray& other)
    {
        T* items = fItems;
        fItems = other.fItems;
        other.fItems = items;
        int value = fCapacity;
        fCapacity = other.fCapacity;
        other.fCapacity = value;
        value = fCount;
        fCount = other.fCount;
        other.fCount = value;
        value = fGrowStep;
        fGrowStep = other.fGrowStep;
        other.fGrowStep = value;
    }

    T* fItems = nullptr;
    int fGrowStep;
    int fCapacity = 0;
    int fCount = 0;
};

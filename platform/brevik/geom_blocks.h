// Memory-block helpers shared by the geometry files: typed copies and resizes that clear new
// room. Internal to the base library.
#pragma once

#include "platform/brevik/bmem.h"

#include <cstddef>
#include <cstring>

namespace geomblocks {

// A copy of the whole block, or of count elements of an array that is no block (a host's); null
// for null, or when memory runs out.
template <typename T>
T* Copy(const T* block, std::size_t count = 0)
{
    if (!block)
        return nullptr;
    std::size_t size = MEM_IsMemBlock(block) ? MEM_Size(block) : count * sizeof(T);
    void* copy = MEM_Alloc(size > 0 ? size : 1);
    if (copy && size > 0)
        std::memcpy(copy, block, size);
    return static_cast<T*>(copy);
}

// Whether a copy was had: nothing to copy, or a copy.
inline bool Copied(const void* from, const void* to) { return !from || to; }

// Resizes the block to exactly size bytes, clearing the bytes beyond its old size; size 0 frees
// it. False (the block untouched) when memory runs out.
template <typename T>
bool ResizeBytes(T*& block, std::size_t size)
{
    if (size == 0) {
        MEM_Free(block);
        block = nullptr;
        return true;
    }
    std::size_t old = MEM_Size(block);
    void* resized = MEM_TotalSize(block, size);
    if (!resized)
        return false;
    if (size > old)
        std::memset(static_cast<unsigned char*>(resized) + old, 0, size - old);
    block = static_cast<T*>(resized);
    return true;
}

template <typename T>
bool Resize(T*& block, std::size_t count)
{
    if (count > kMemMaxBlockSize / sizeof(T)) {
        gMemAllocFailed = true;
        return false;
    }
    return ResizeBytes(block, count * sizeof(T));
}

// The number of whole T a block holds; a pointer that is no block (a host's array) counts as
// holding limit, since its size cannot be known.
template <typename T>
std::size_t Capacity(const T* block, std::size_t limit)
{
    if (!block)
        return 0;
    if (!MEM_IsMemBlock(block))
        return limit;
    return MEM_Size(block) / sizeof(T);
}

inline char* CopyText(const char* text)
{
    std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MEM_Alloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace geomblocks

// Typed resizes of the base library's memory blocks, as the geometry's arrays need them.
// Internal to the engine library.
#pragma once

#include "platform/brevik/bmem.h"

#include <cstddef>
#include <cstring>

namespace vtmem {

// Resizes block to exactly count entries, or makes it when null; every entry beyond the old
// size is zero. A count of 0 (or below) leaves an empty block. False, the block untouched, when
// memory runs out.
template <typename T>
bool Resize(T*& block, long count)
{
    std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (entries > kMemMaxBlockSize / sizeof(T)) {
        gMemAllocFailed = true;
        return false;
    }
    std::size_t size = entries * sizeof(T);
    std::size_t old = MEM_Size(block);
    void* resized = MEM_TotalSize(block, size);
    if (!resized)
        return false;
    if (size > old)
        std::memset(static_cast<char*>(resized) + old, 0, size - old);
    block = static_cast<T*>(resized);
    return true;
}

// As Resize, for an array that may be a host's: one that is no memory block cannot be resized,
// and is refused (false, untouched) rather than handed to the allocator.
template <typename T>
bool ResizeIfBlock(T*& block, long count)
{
    if (block && !MEM_IsMemBlock(block))
        return false;
    return Resize(block, count);
}

} // namespace vtmem

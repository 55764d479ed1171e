// The counting operator new and its deletes. They live apart from their callers so that no
// compiler inlines the free beside a new it cannot see is malloc's.
#include "bench/framework/gui/allocationcounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> gAllocations { 0 };

} // namespace

int64_t CountedAllocations()
{
    return gAllocations.load();
}

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

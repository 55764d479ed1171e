// Makes a deleted object's address come back for a new object, the way allocators do.
#pragma once

#include <new>

namespace test {

// Ends the object and makes a new, unrelated one of the same type in its memory. The allocator
// hands a freed block to the next object of its size sooner or later; doing it here makes the
// address repeat every time, and the memory stays allocated, so the sanitizers see no use after
// free of their own: whatever they report is the code's. The object must be exactly a T (not
// of a derived type), so that deleting the new one frees the block as it was allocated.
template <class T>
T* ReplaceInPlace(T* old)
{
    old->~T();
    return ::new (static_cast<void*>(old)) T;
}

} // namespace test

// Counted memory blocks: a block knows its size and its room, may move when it is resized, and
// is null when it cannot be had (gMemAllocFailed is then set; nothing is thrown).
//
// A block is a header, then the caller's bytes (aligned as malloc aligns), then a guard word at
// the end of the room. Live blocks are recorded, so MEM_IsMemBlock can answer for any pointer
// without reading memory the pointer does not own. A size above kMemMaxBlockSize (1 TiB) is
// refused like a failed allocation, so a count computed from a damaged file fails cleanly instead
// of reaching the allocator; every size computation checks for overflow.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <atomic>
#include <cstddef>

constexpr std::size_t kMemMaxBlockSize = std::size_t(1) << 40;

// Set whenever an allocation of the base library fails; only callers clear it.
extern BREVIK_EXPORT std::atomic<bool> gMemAllocFailed;

// A block of size bytes (not cleared); null on failure.
BREVIK_EXPORT void* MEM_Alloc(std::size_t size);
// A block of count elements of elementSize bytes, all zero; null on failure or overflow.
BREVIK_EXPORT void* MEM_Calloc(std::size_t count, std::size_t elementSize);
// Resizes the block to exactly size bytes of room; the common prefix is kept, new bytes are not
// cleared. Returns the block, which may have moved; null on failure, when the old block is
// untouched and still the caller's. A null block gives a new block.
BREVIK_EXPORT void* MEM_TotalSize(void* block, std::size_t size);
// As MEM_TotalSize, but the room is never taken back and, when the block must grow, extra bytes
// of room are added beyond size, so that a run of growths moves the block rarely.
BREVIK_EXPORT void* MEM_TotalSizeGrowExtra(void* block, std::size_t size, std::size_t extra);
// Appends size bytes at the end of the block (growing with room to spare). Returns the block,
// which may have moved; null on failure, when the old block is untouched.
BREVIK_EXPORT void* MEM_Append(void* block, const void* bytes, std::size_t size);
// Size 0; the block and its room stay.
BREVIK_EXPORT void MEM_Empty(void* block);
// Frees a block; null is allowed.
BREVIK_EXPORT void MEM_Free(void* block);
// The size of a block in bytes; 0 for null or for anything that is no block.
BREVIK_EXPORT std::size_t MEM_Size(const void* block);
// Whether p is a live block of this library (false for null and for memory from elsewhere).
BREVIK_EXPORT bool MEM_IsMemBlock(const void* p);
// Whether p is a live block whose header and guard word are intact (a write past the room
// damages the guard).
BREVIK_EXPORT bool MEM_Verify(const void* p);

// Keeps the registry of live blocks from before the first to after the last object with static
// lifetime of every file that includes this header; the last one gone frees it.
class BREVIK_EXPORT MEM_RegistryUser {
public:
    MEM_RegistryUser();
    ~MEM_RegistryUser();
    MEM_RegistryUser(const MEM_RegistryUser&) = delete;
    MEM_RegistryUser& operator=(const MEM_RegistryUser&) = delete;
};
static MEM_RegistryUser sMemRegistryUser;

// Test hook: the n-th allocation of the base library from now on fails (1 is the next one);
// 0 switches the hook off. Lets tests reach the failure paths of the callers.
BREVIK_EXPORT void MEM_FailAllocation(long n);

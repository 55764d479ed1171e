// Counted memory blocks with a registry of live blocks.
#include "platform/brevik/bmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

// Hands out memory blocks that carry their own size and room, and keeps a set of the live ones.
// Each allocating call that needs a new or larger block ends in Reallocate, which lays out header,
// bytes and guard word and records the block; its caller then sets the final size. MEM_Size,
// MEM_IsMemBlock and MEM_Verify look a pointer up in the set first, while the resizing calls read
// its header at once and so need null or a live block. Refused requests go through Failed, which
// sets this flag.
std::atomic<bool> gMemAllocFailed(false);

namespace {

constexpr std::uint64_t kHeaderMagic = 0x4d454d424c4f434bULL;
constexpr std::uint64_t kGuardWord = 0x9e3779b97f4a7c15ULL;

// The alignment makes the header's size a multiple of the strictest ordinary alignment, so the
// caller's bytes right behind it are suitably aligned too.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    std::uint64_t magic;
    std::size_t size;
    // Bytes between the header and the guard word; size must not exceed it.
    std::size_t room;
};

std::atomic<long> gFailCountdown(0);

// The registry lives from the first to the last MEM_RegistryUser, which every file including
// bmem.h holds: blocks freed by objects with static lifetime still find it, and a shared library
// holding the base library leaves nothing behind when it is unloaded. The mutex needs no
// construction.
std::mutex gRegistryMutex;
using BlockSet = std::unordered_set<const void*>;
alignas(BlockSet) unsigned char gRegistryStorage[sizeof(BlockSet)];
int gRegistryUsers = 0;
bool gRegistryBuilt = false;

std::mutex& RegistryMutex()
{
    return gRegistryMutex;
}

// Call this with the registry mutex held, since the set and its flag are plain data; the first
// call builds the set in place.
BlockSet& Registry()
{
    if (!gRegistryBuilt) {
        new (gRegistryStorage) BlockSet;
        gRegistryBuilt = true;
    }
    return *reinterpret_cast<BlockSet*>(gRegistryStorage);
}

bool IsRegistered(const void* p)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().count(p) != 0;
}

BlockHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

void WriteGuard(BlockHeader* header)
{
    std::memcpy(reinterpret_cast<char*>(header + 1) + header->room, &kGuardWord, sizeof kGuardWord);
}

// Whether the test hook says this allocation fails.
bool HookFails()
{
    long countdown = gFailCountdown.load();
    // With a countdown of 3, two calls lower it to 1 and the third takes it to 0 and fails. A lost
    // race reloads countdown and tries again.
    while (countdown > 0) {
        if (gFailCountdown.compare_exchange_weak(countdown, countdown - 1))
            return countdown == 1;
    }
    return false;
}

void* Failed()
{
    gMemAllocFailed = true;
    return nullptr;
}

// Allocates (or moves, when old is not null) a block with room bytes and records it; the old
// block stays valid when this fails.
void* Reallocate(void* old, std::size_t room)
{
    if (room > kMemMaxBlockSize || HookFails())
        return Failed();
    BlockHeader* oldHeader = old ? HeaderOf(old) : nullptr;
    std::size_t total = sizeof(BlockHeader) + room + sizeof kGuardWord;
    // Held across realloc: once the old address is released, another thread could receive and
    // record it, and the erase below would then drop that thread's record.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    try {
        // Done before realloc, so running out of memory here leaves the old block as it was.
        Registry().reserve(Registry().size() + 1);
    } catch (const std::bad_alloc&) {
        return Failed();
    }
    auto* header = static_cast<BlockHeader*>(std::realloc(oldHeader, total));
    if (!header)
        return Failed();
    if (old)
        Registry().erase(old);
    else
        *header = BlockHeader{kHeaderMagic, 0, 0};
    header->room = room;
    if (header->size > room)
        header->size = room;
    WriteGuard(header);
    Registry().insert(header + 1);
    return header + 1;
}

// Whether size + extra fits within the largest block.
bool SumFits(std::size_t size, std::size_t extra)
{
    return size <= kMemMaxBlockSize && extra <= kMemMaxBlockSize - size;
}

} // namespace

MEM_RegistryUser::MEM_RegistryUser()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    ++gRegistryUsers;
    Registry();
}

MEM_RegistryUser::~MEM_RegistryUser()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (--gRegistryUsers == 0 && gRegistryBuilt) {
        Registry().~BlockSet();
        gRegistryBuilt = false;
    }
}

void* MEM_Alloc(std::size_t size)
{
    void* block = Reallocate(nullptr, size);
    if (block)
        HeaderOf(block)->size = size;
    return block;
}

void* MEM_Calloc(std::size_t count, std::size_t elementSize)
{
    // Dividing first keeps the product below from overflowing; an element size of 0 skips the
    // division.
    if (elementSize && count > kMemMaxBlockSize / elementSize)
        return Failed();
    std::size_t size = count * elementSize;
    void* block = MEM_Alloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void* MEM_TotalSize(void* block, std::size_t size)
{
    if (!block)
        return MEM_Alloc(size);
    void* moved = Reallocate(block, size);
    if (moved)
        HeaderOf(moved)->size = size;
    return moved;
}

void* MEM_TotalSizeGrowExtra(void* block, std::size_t size, std::size_t extra)
{
    if (!SumFits(size, extra))
        return Failed();
    // Room already there is reused without reaching the allocator or the test hook, so such a call
    // does not count down.
    if (block && size <= HeaderOf(block)->room) {
        HeaderOf(block)->size = size;
        return block;
    }
    void* moved = Reallocate(block, size + extra);
    if (moved)
        HeaderOf(moved)->size = size;
    return moved;
}

void* MEM_Append(void* block, const void* bytes, std::size_t size)
{
    std::size_t oldSize = block ? HeaderOf(block)->size : 0;
    if (!SumFits(oldSize, size))
        return Failed();
    std::size_t newSize = oldSize + size;
    // Appending 6 bytes to a full block of 10 asks for size 16 and extra 8; the room becomes 24,
    // and the next 8 bytes fit without a move.
    void* grown = MEM_TotalSizeGrowExtra(block, newSize, newSize / 2);
    if (grown && size)
        std::memcpy(static_cast<char*>(grown) + oldSize, bytes, size);
    return grown;
}

void MEM_Empty(void* block)
{
    if (block)
        HeaderOf(block)->size = 0;
}

void MEM_Free(void* block)
{
    if (!block)
        return;
    {
        // The record goes before the memory: after the free, another thread could be given the
        // same address and have its new record erased.
        std::lock_guard<std::mutex> lock(RegistryMutex());
        Registry().erase(block);
    }
    std::free(HeaderOf(block));
}

std::size_t MEM_Size(const void* block)
{
    return block && IsRegistered(block) ? HeaderOf(block)->size : 0;
}

bool MEM_IsMemBlock(const void* p)
{
    return p && IsRegistered(p);
}

bool MEM_Verify(const void* p)
{
    if (!MEM_IsMemBlock(p))
        return false;
    const BlockHeader* header = HeaderOf(p);
    std::uint64_t guard;
    std::memcpy(&guard, static_cast<const char*>(p) + header->room, sizeof guard);
    return header->magic == kHeaderMagic && header->size <= header->room && guard == kGuardWord;
}

void MEM_FailAllocation(long n)
{
    gFailCountdown = n > 0 ? n : 0;
}

/*
 * Checks an allocator whose blocks know their size and carry a guard word behind their room.
 * Blocks are allocated, resized, appended to and emptied, and a counting byte pattern shows
 * whether their content survived. A failure answers null and raises a global flag, which the
 * fixture clears before each test. The fixture also disarms the failure hook afterwards.
 */
#include "platform/brevik/bmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class MemTest : public testing::Test {
protected:
    void SetUp() override { gMemAllocFailed = false; }
    void TearDown() override { MEM_FailAllocation(0); }
};

void FillCounting(void* block, std::size_t size)
{
    // The pattern repeats after 256 bytes, since each byte holds the low 8 bits of its position.
    for (std::size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(i);
}

bool HoldsCounting(const void* block, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<const unsigned char*>(block)[i] != static_cast<unsigned char>(i))
            return false;
    }
    return true;
}

} // namespace

TEST_F(MemTest, AllocatesClearedAndUnclearedBlocks)
{
    void* block = MEM_Alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_Size(block), 100u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    auto* zeroed = static_cast<unsigned char*>(MEM_Calloc(25, 4));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(MEM_Size(zeroed), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(zeroed[i], 0) << i;
    EXPECT_TRUE(MEM_Verify(block));
    EXPECT_TRUE(MEM_Verify(zeroed));
    MEM_Free(block);
    MEM_Free(zeroed);
    // Freeing null is allowed and does nothing that would raise the flag.
    MEM_Free(nullptr);
    EXPECT_FALSE(gMemAllocFailed);
}

TEST_F(MemTest, ResizingKeepsTheCommonPrefix)
{
    void* block = MEM_Alloc(64);
    FillCounting(block, 64);
    block = MEM_TotalSize(block, 100000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_Size(block), 100000u);
    EXPECT_TRUE(HoldsCounting(block, 64));
    block = MEM_TotalSize(block, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_Size(block), 10u);
    EXPECT_TRUE(HoldsCounting(block, 10));
    EXPECT_TRUE(MEM_Verify(block));
    MEM_Free(block);
    // Resizing null acts as a fresh allocation.
    void* fresh = MEM_TotalSize(nullptr, 8);
    EXPECT_EQ(MEM_Size(fresh), 8u);
    MEM_Free(fresh);
}

TEST_F(MemTest, GrowExtraAppendAndEmptyKeepTheBlock)
{
    void* block = MEM_TotalSizeGrowExtra(nullptr, 10, 90);
    ASSERT_NE(block, nullptr);
    FillCounting(block, 10);
    // Room was made for 10 + 90 bytes, so a size of 100 just fits.
    void* same = MEM_TotalSizeGrowExtra(block, 100, 90);
    EXPECT_EQ(same, block); // within the extra room: no move
    EXPECT_EQ(MEM_Size(same), 100u);
    const char tail[] = "tail";
    // 104 bytes exceed the room of 100, so the block may move; only the returned pointer is used
    // from here on.
    block = MEM_Append(same, tail, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_Size(block), 104u);
    // Only the first 10 bytes were ever filled; those from 10 to 99 have no defined content to
    // compare.
    EXPECT_TRUE(HoldsCounting(block, 10));
    EXPECT_EQ(std::memcmp(static_cast<char*>(block) + 100, "tail", 4), 0);
    MEM_Empty(block);
    EXPECT_EQ(MEM_Size(block), 0u);
    EXPECT_TRUE(MEM_IsMemBlock(block));
    // Emptying sets the size to 0 but keeps the room, so the append starts at offset 0 without a
    // move.
    void* again = MEM_Append(block, tail, 4);
    EXPECT_EQ(again, block);
    EXPECT_EQ(std::memcmp(again, "tail", 4), 0);
    MEM_Free(again);
}

TEST_F(MemTest, OnlyLiveBlocksAreBlocks)
{
    void* block = MEM_Alloc(16);
    int onStack = 0;
    void* fromMalloc = std::malloc(16);
    char* fromNew = new char[4];
    EXPECT_TRUE(MEM_IsMemBlock(block));
    EXPECT_FALSE(MEM_IsMemBlock(nullptr));
    EXPECT_FALSE(MEM_IsMemBlock(&onStack));
    EXPECT_FALSE(MEM_IsMemBlock(fromMalloc));
    EXPECT_FALSE(MEM_IsMemBlock(fromNew));
    // An address inside a block doesn't count, only its start.
    EXPECT_FALSE(MEM_IsMemBlock(static_cast<char*>(block) + 1));
    EXPECT_FALSE(MEM_Verify(fromNew));
    // A foreign pointer gets size 0 instead of a number read from memory before it.
    EXPECT_EQ(MEM_Size(fromMalloc), 0u);
    MEM_Free(block);
    EXPECT_FALSE(MEM_IsMemBlock(block));
    std::free(fromMalloc);
    delete[] fromNew;
}

TEST_F(MemTest, VerifyNoticesAWritePastTheRoom)
{
    void* block = MEM_Alloc(16);
    ASSERT_TRUE(MEM_Verify(block));
    // The guard word lies within the same allocation, so this damages only the guard.
    static_cast<unsigned char*>(block)[16] ^= 0xff;
    EXPECT_FALSE(MEM_Verify(block));
    // The same exclusive-or a second time restores the guard byte, so the block is whole again
    // before it is freed.
    static_cast<unsigned char*>(block)[16] ^= 0xff;
    EXPECT_TRUE(MEM_Verify(block));
    MEM_Free(block);
}

TEST_F(MemTest, ImpossibleSizesFailCleanly)
{
    // Any bookkeeping added to SIZE_MAX wraps round to a small number, while 2^48 doesn't wrap but
    // is more than can be had.
    const std::size_t sizes[] = {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX / 2, std::size_t(1) << 48};
    for (std::size_t size : sizes) {
        gMemAllocFailed = false;
        EXPECT_EQ(MEM_Alloc(size), nullptr);
        EXPECT_TRUE(gMemAllocFailed);
    }
    gMemAllocFailed = false;
    EXPECT_EQ(MEM_Calloc(SIZE_MAX / 2, 4), nullptr); // the product overflows
    EXPECT_TRUE(gMemAllocFailed);
    void* block = MEM_Alloc(8);
    FillCounting(block, 8);
    EXPECT_EQ(MEM_TotalSize(block, SIZE_MAX), nullptr);
    // With 64-bit sizes the sum SIZE_MAX - 4 + 16 wraps to 11, which would look like a modest
    // request.
    EXPECT_EQ(MEM_TotalSizeGrowExtra(block, SIZE_MAX - 4, 16), nullptr);
    // Here 8 + SIZE_MAX - 4 wraps to 3. The size has to be refused before copying, as the source
    // holds only two bytes.
    EXPECT_EQ(MEM_Append(block, "x", SIZE_MAX - 4), nullptr);
    EXPECT_TRUE(HoldsCounting(block, 8)); // the old block is still the caller's
    EXPECT_EQ(MEM_Size(block), 8u);
    MEM_Free(block);
}

TEST_F(MemTest, TheHookFailsTheNthAllocation)
{
    // Alloc, Calloc and a growing resize share one count: the first two calls succeed, and the
    // resize is the third.
    MEM_FailAllocation(3);
    void* first = MEM_Alloc(8);
    void* second = MEM_Calloc(2, 4);
    EXPECT_FALSE(gMemAllocFailed);
    void* grown = MEM_TotalSize(second, 4096);
    EXPECT_EQ(grown, nullptr);
    EXPECT_TRUE(gMemAllocFailed);
    // A failed resize leaves the old block valid and still the caller's to free.
    EXPECT_TRUE(MEM_Verify(second));
    void* fourth = MEM_Alloc(8);
    EXPECT_NE(fourth, nullptr);
    MEM_Free(first);
    MEM_Free(second);
    MEM_Free(fourth);
}

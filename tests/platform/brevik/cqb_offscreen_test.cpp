/*
 * Creates bitmaps by plain new, by placement new and on the stack, and checks their row sizes,
 * zeroed pixels and behaviour when the size or the allocation fails.
 */
#include "platform/brevik/cqb_offscreen.h"

#include "platform/brevik/bmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

TEST(CQB_Offscreen, HoldsZeroedPixelsOfTheGivenSize)
{
    auto* bitmap = new CQB_Offscreen(64, 32, 32, 1, 2);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(bitmap->HasPixels());
    EXPECT_EQ(bitmap->GetWidth(), 64u);
    EXPECT_EQ(bitmap->GetHeight(), 32u);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), 32u);
    // 64 pixels of 32 bits are 64 * 4 = 256 bytes, already a multiple of 4.
    EXPECT_EQ(bitmap->GetRowBytes(), 256u);
    EXPECT_EQ(bitmap->GetFirstByte(), 1);
    EXPECT_EQ(bitmap->GetSecondByte(), 2);
    for (std::size_t i = 0; i < 256u * 32u; ++i)
        ASSERT_EQ(bitmap->GetPixels()[i], 0) << i;
    delete bitmap;
}

TEST(CQB_Offscreen, ConstructedInPtrAllocMemoryGoesWithDelete)
{
    void* memory = QB_PtrAlloc(sizeof(CQB_Offscreen), 0);
    ASSERT_NE(memory, nullptr);
    CQB_Offscreen* bitmap = new (memory) CQB_Offscreen(3, 2, 8, 0, 0);
    EXPECT_EQ(bitmap->GetRowBytes(), 4u); // rows padded to 4 bytes
    // Plain delete must release a block that came from QB_PtrAlloc, so the class's delete and that
    // allocator have to stay matched.
    delete bitmap;
    auto* cleared = static_cast<unsigned char*>(QB_PtrAlloc(16, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cleared[i], 0);
    QB_PtrFree(cleared);
    QB_PtrFree(nullptr);
}

TEST(CQB_Offscreen, AnAbsurdSizeGivesNoPixels)
{
    CQB_Offscreen huge(0xffffffffu, 0xffffffffu, 32, 0, 0);
    EXPECT_FALSE(huge.HasPixels());
    EXPECT_EQ(huge.GetRowBytes(), 0u);
    CQB_Offscreen empty(0, 10, 32, 0, 0);
    EXPECT_FALSE(empty.HasPixels());
    MEM_FailAllocation(1);
    // A failed allocation must come out of new as a null pointer, not as an exception.
    EXPECT_EQ(new CQB_Offscreen(4, 4, 32, 0, 0), nullptr);
    MEM_FailAllocation(0);
}

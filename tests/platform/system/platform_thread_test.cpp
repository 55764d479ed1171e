// Thread priorities belong to each thread; the processor count.
#include "platform/system/platform_thread.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ThreadPriority, LoweringChangesOnlyTheCallingThreadByOneStep)
{
    int before = Platform::CurrentThreadPriority();
    int inside = 0;
    bool lowered = false;
    // The change is made in a thread of its own because an ordinary user may not be allowed to
    // raise a priority again, and the test's thread would stay lowered.
    std::thread worker([&] {
        lowered = Platform::LowerCurrentThreadPriority();
        inside = Platform::CurrentThreadPriority();
    });
    worker.join();
    EXPECT_TRUE(lowered);
    // One step adds 5 and stops at 19: 0 becomes 5, while 16 becomes 19 and not 21.
    EXPECT_EQ(inside, before + 5 > 19 ? 19 : before + 5);
    EXPECT_EQ(Platform::CurrentThreadPriority(), before);
}

TEST(ThreadPriority, TheLowestPriorityIsTheFloor)
{
    int inside = 0;
    std::thread worker([&] {
        // From 0, four steps reach the floor (5, 10, 15, 19), and the last two must change
        // nothing.
        for (int i = 0; i < 6; ++i)
            Platform::LowerCurrentThreadPriority();
        inside = Platform::CurrentThreadPriority();
    });
    worker.join();
    EXPECT_EQ(inside, 19);
}

TEST(ProcessorCount, IsAtLeastOne)
{
    EXPECT_GE(Platform::ProcessorCount(), 1);
}

// Worker threads start through the trampoline, at their priority, and can be waited for.
#include "framework/core/application/threadtrampoline.h"

#include "platform/system/platform_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Probe {
    int argument = 0;
    int priority = -100;
    std::thread::id thread;
};

void Record(void* argument)
{
    Probe* probe = static_cast<Probe*>(argument);
    probe->argument += 1;
    probe->priority = Platform::CurrentThreadPriority();
    probe->thread = std::this_thread::get_id();
}

} // namespace

TEST(ThreadTrampoline, RunsTheFunctionWithItsArgumentOnAThreadOfItsOwnAtItsPriority)
{
    const int normal = Platform::CurrentThreadPriority();
    struct Case {
        ThreadPriority priority;
        int expected;
    };
    for (Case c : { Case { THREAD_PRIORITY_NORMAL, normal }, Case { THREAD_PRIORITY_BELOW_NORMAL, normal + 5 > 19 ? 19 : normal + 5 } }) {
        Probe probe;
        ThreadHandle* handle = StartThread(Record, &probe, c.priority);
        ASSERT_NE(handle, nullptr);
        WaitForThread(handle);
        EXPECT_EQ(probe.argument, 1);
        EXPECT_EQ(probe.priority, c.expected);
        EXPECT_NE(probe.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(Platform::CurrentThreadPriority(), normal);
}

TEST(ThreadTrampoline, AHandleOfAThreadThatAlreadyEndedCanStillBeWaitedFor)
{
    Probe probe;
    ThreadHandle* handle = StartThread(Record, &probe, THREAD_PRIORITY_NORMAL);
    ASSERT_NE(handle, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WaitForThread(handle);
    EXPECT_EQ(probe.argument, 1);
}

TEST(ThreadTrampoline, AReleasedThreadRunsOnByItself)
{
    static std::atomic<int> done { 0 };
    ThreadHandle* handle = StartThread([](void*) { done = 1; }, nullptr, THREAD_PRIORITY_BELOW_NORMAL);
    ASSERT_NE(handle, nullptr);
    ReleaseThread(handle);
    while (done == 0)
        std::this_thread::yield();
}

TEST(ThreadTrampoline, TheTrampolineFreesItsRecordAndAnswersZero)
{
    Probe probe;
    // The sanitizer build fails if the record leaked.
    EXPECT_EQ(ThreadTrampoline(new ThreadStartRecord { Record, &probe, THREAD_PRIORITY_NORMAL }), 0);
    EXPECT_EQ(probe.argument, 1);
    EXPECT_EQ(ThreadTrampoline(nullptr), 0);
    EXPECT_EQ(StartThread(nullptr, nullptr, THREAD_PRIORITY_NORMAL), nullptr);
}

TEST(ProcessorCount, IsAtLeastOneAndAskedOnce)
{
    int count = GetProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_EQ(GetProcessorCount(), count);
}

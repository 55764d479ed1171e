/*
 * Runs a small BThread subclass through its life: Run starts the work, DoRepeatedly decides
 * whether a repeating thread goes on, and DoDone records the end. Apart from the atomic call
 * counter, the worker's fields are plain, so the tests read them only after Join.
 */
#include "platform/brevik/bthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Worker : public BThread {
public:
    explicit Worker(bool repeat, int rounds = 0) : BThread(repeat), fRounds(rounds) {}
    void DoWork() override
    {
        fWorkThread = std::this_thread::get_id();
        ++fWorkCalls;
    }
    // Counts the call before comparing: with fRounds 5 the first four calls return true and the
    // fifth returns false, leaving fRepeats at 5. The default of 0 stops at the first call.
    bool DoRepeatedly() override { return ++fRepeats < fRounds; }
    void DoDone() override { fDone = true; }

    std::thread::id fWorkThread;
    std::atomic<int> fWorkCalls{0};
    int fRounds;
    int fRepeats = 0;
    bool fDone = false;
};

} // namespace

TEST(BThread, RunStartsTheWorkOnANewThreadAndJoinWaits)
{
    Worker worker(false);
    ASSERT_TRUE(worker.Run());
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.fWorkCalls, 1);
    EXPECT_NE(worker.fWorkThread, std::this_thread::get_id());
    EXPECT_EQ(worker.fRepeats, 0);
    EXPECT_TRUE(worker.fDone);
    ASSERT_TRUE(worker.Run()); // once joined, it can run again
    worker.Join();
    EXPECT_EQ(worker.fWorkCalls, 2);
}

TEST(BThread, ARepeatingThreadRepeatsUntilTold)
{
    Worker worker(true, 5);
    worker.Run();
    worker.Join();
    EXPECT_EQ(worker.fRepeats, 5);
    EXPECT_TRUE(worker.fDone);
}

TEST(BThread, AThreadNeverRunJoinsAtOnceAndGoesCleanly)
{
    auto* never = new Worker(false);
    never->Join();
    EXPECT_EQ(never->fWorkCalls, 0);
    delete never;
    auto* joined = new Worker(false);
    joined->Run();
    EXPECT_FALSE(joined->Run()); // not joined yet
    joined->Join();
    delete joined;
}

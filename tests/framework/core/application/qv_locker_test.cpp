// Tests for QV_Locker: re-entrant for its holder, exclusive against other threads.
#include "framework/core/application/qv_locker.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

TEST(QV_Locker, CannotBeCopied)
{
    EXPECT_FALSE(std::is_copy_constructible<QV_Locker>::value);
    EXPECT_FALSE(std::is_copy_assignable<QV_Locker>::value);
}

TEST(QV_Locker, HolderLocksAgainWhileOtherThreadsWaitForTheLastUnlock)
{
    QV_Locker locker;
    locker.Lock();
    locker.Lock();

    std::atomic<bool> started(false);
    std::atomic<bool> acquired(false);
    std::thread other([&] {
        started = true;
        locker.Lock();
        acquired = true;
        locker.Unlock();
    });
    while (!started)
        std::this_thread::yield();

    // A pause cannot prove waiting, but a lock that let the other thread in would show here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired);
    locker.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired) << "one unlock of two must keep the lock held";
    locker.Unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(QV_Locker, AThreadThatDoesNotHoldTheLockCannotReleaseIt)
{
    QV_Locker locker;
    EXPECT_FALSE(locker.Unlock()) << "nobody holds it";
    locker.Lock();
    EXPECT_TRUE(locker.IsLockedByCurrentThread());
    std::atomic<bool> released(true);
    std::atomic<bool> held(true);
    std::thread other([&] {
        released = locker.Unlock();
        held = locker.IsLockedByCurrentThread();
    });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_FALSE(held);
    EXPECT_TRUE(locker.Unlock());
    EXPECT_FALSE(locker.IsLockedByCurrentThread());
}

// The worker side of a window: it waits a limited time for the lock and goes on without it.
TEST(QV_Locker, ATimedTryGivesUpWhileAnotherThreadHoldsTheLockAndTakesItOnceReleased)
{
    QV_Locker locker;
    locker.Lock();
    bool zeroWait = true;
    bool limited = true;
    std::chrono::steady_clock::duration waited {};
    std::thread refused([&] {
        zeroWait = locker.TryLockFor(0);
        const auto start = std::chrono::steady_clock::now();
        limited = locker.TryLockFor(50);
        waited = std::chrono::steady_clock::now() - start;
    });
    refused.join();
    EXPECT_FALSE(zeroWait);
    EXPECT_FALSE(limited);
    EXPECT_GE(waited, std::chrono::milliseconds(45)) << "it waits out its limit";
    EXPECT_TRUE(locker.IsLockedByCurrentThread()) << "a refused try changes nothing";

    std::atomic<bool> trying(false);
    std::atomic<bool> taken(false);
    std::atomic<bool> heldThere(false);
    std::thread waiter([&] {
        trying = true;
        taken = locker.TryLockFor(60000);
        heldThere = locker.IsLockedByCurrentThread();
        locker.Unlock();
    });
    while (!trying)
        std::this_thread::yield();
    locker.Unlock();
    waiter.join();
    EXPECT_TRUE(taken) << "released within the limit";
    EXPECT_TRUE(heldThere);
    EXPECT_FALSE(locker.IsLockedByCurrentThread());
}

TEST(QV_Locker, TheHolderTakesItAgainAtOnceAndReleasesItAsOftenAsItTookIt)
{
    QV_Locker locker;
    ASSERT_TRUE(locker.TryLockFor(0));
    ASSERT_TRUE(locker.TryLockFor(50));
    locker.Lock();
    std::atomic<bool> other(true);
    for (int release = 0; release < 3; ++release) {
        std::thread probe([&] {
            other = locker.TryLockFor(0);
            if (other)
                locker.Unlock();
        });
        probe.join();
        EXPECT_FALSE(other) << "still held after " << release << " releases";
        EXPECT_TRUE(locker.Unlock());
    }
    EXPECT_FALSE(locker.Unlock());
    std::thread probe([&] {
        other = locker.TryLockFor(0);
        if (other)
            locker.Unlock();
    });
    probe.join();
    EXPECT_TRUE(other);
}

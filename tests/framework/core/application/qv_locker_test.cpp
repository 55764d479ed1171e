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

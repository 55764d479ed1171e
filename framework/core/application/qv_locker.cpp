// A mutex that guards shared state, re-entrant for the thread that holds it.
#include "framework/core/application/qv_locker.h"

#include <chrono>

QV_Locker::QV_Locker() : fHolder(std::thread::id()), fDepth(0)
{
}

QV_Locker::~QV_Locker() = default;

void QV_Locker::Lock()
{
    fMutex.lock();
    if (fDepth++ == 0)
        fHolder = std::this_thread::get_id();
}

bool QV_Locker::TryLockFor(int32_t milliseconds)
{
    // Plain tries until the time is up: the thread sanitizer follows them, where it loses track
    // of a lock taken by the C library's timed wait. A fifth of a millisecond between tries
    // keeps the wait close to its limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    while (!fMutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (fDepth++ == 0)
        fHolder = std::this_thread::get_id();
    return true;
}

bool QV_Locker::Unlock()
{
    if (!IsLockedByCurrentThread())
        return false;
    if (--fDepth == 0)
        fHolder = std::thread::id();
    fMutex.unlock();
    return true;
}

bool QV_Locker::IsLockedByCurrentThread() const
{
    return fHolder.load() == std::this_thread::get_id();
}

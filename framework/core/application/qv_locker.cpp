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
    const bool taken = milliseconds <= 0 ? fMutex.try_lock()
                                         : fMutex.try_lock_for(std::chrono::milliseconds(milliseconds));
    if (!taken)
        return false;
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

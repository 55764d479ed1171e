// A mutex that guards shared state, re-entrant for the thread that holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class QV_Locker {
public:
    QV_Locker();
    virtual ~QV_Locker();

    QV_Locker(const QV_Locker&) = delete;
    QV_Locker& operator=(const QV_Locker&) = delete;

    // Waits without time limit; the holding thread may lock again, and unlocks as often.
    void Lock();
    // Waits at most that many milliseconds (0: only tries); true when the lock was taken, which
    // then needs one Unlock like Lock. The holder always gets it again at once.
    bool TryLockFor(int32_t milliseconds);
    // Answers false, changing nothing, when the calling thread does not hold the lock (as
    // releasing a system mutex one does not own fails).
    bool Unlock();
    bool IsLockedByCurrentThread() const;

private:
    std::recursive_mutex fMutex;
    std::atomic<std::thread::id> fHolder;
    // Touched only by the holder.
    int fDepth;
};

// A mutex that guards shared state, re-entrant for the thread that holds it.
#pragma once

#include <mutex>

class QV_Locker {
public:
    QV_Locker();
    virtual ~QV_Locker();

    QV_Locker(const QV_Locker&) = delete;
    QV_Locker& operator=(const QV_Locker&) = delete;

    // Waits without time limit; the holding thread may lock again, and unlocks as often.
    void Lock();
    void Unlock();

private:
    std::recursive_mutex fMutex;
};

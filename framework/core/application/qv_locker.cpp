// A mutex that guards shared state, re-entrant for the thread that holds it.
#include "framework/core/application/qv_locker.h"

QV_Locker::QV_Locker() = default;

QV_Locker::~QV_Locker() = default;

void QV_Locker::Lock()
{
    fMutex.lock();
}

void QV_Locker::Unlock()
{
    fMutex.unlock();
}

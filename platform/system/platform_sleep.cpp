// Pausing the calling thread through the standard library's steady sleep.
#include "platform/system/platform_sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Platform {

namespace {

std::atomic<SleepHook> gSleepHook { nullptr };

} // namespace

void SleepMilliseconds(int32_t milliseconds)
{
    if (SleepHook hook = gSleepHook.load()) {
        hook(milliseconds);
        return;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepHook(SleepHook hook)
{
    gSleepHook = hook;
}

} // namespace Platform

// Pausing the calling thread, with a hook so that tests need not wait.
#pragma once

#include <cstdint>

namespace Platform {

// Blocks the calling thread for the milliseconds (nothing for 0 or less), or hands them to the
// hook while one is set.
void SleepMilliseconds(int32_t milliseconds);

// Replaces the pause while set (tests note the waits instead of waiting); null puts it back.
using SleepHook = void (*)(int32_t milliseconds);
void SetSleepHook(SleepHook hook);

} // namespace Platform

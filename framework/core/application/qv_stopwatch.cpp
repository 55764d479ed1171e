// QV_StopWatch: spans are unsigned 32-bit differences of ticks, so a wrap in between is harmless.
#include "framework/core/application/qv_stopwatch.h"

#include <atomic>
#include <chrono>

namespace {

uint32_t SteadyTicks()
{
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    return static_cast<uint32_t>(ms);
}

// Atomic, so that SetTickSource can replace the source on one thread while Now reads it on
// another.
std::atomic<QV_StopWatch::TickSource> gTickSource { SteadyTicks };

} // namespace

QV_StopWatch::QV_StopWatch()
    : fRunning(false)
    , fElapsed(0.0f)
    , fStartTime(0)
{
}

void QV_StopWatch::SetTickSource(TickSource source)
{
    gTickSource = source ? source : SteadyTicks;
}

uint32_t QV_StopWatch::Now()
{
    return gTickSource.load()();
}

float QV_StopWatch::SecondsSinceStart() const
{
    // The subtraction is modulo 2^32: a start at 4294967290 and a reading of 10 give 16, hence
    // 0.016 seconds. A span of 2^32 ms or more loses its whole wraps.
    uint32_t span = Now() - fStartTime;
    return static_cast<float>(span) / 1000.0f;
}

void QV_StopWatch::Start()
{
    fRunning = true;
    fElapsed = 0.0f;
    fStartTime = Now();
}

void QV_StopWatch::Stop()
{
    // Without this test a second Stop would measure up to now again and overwrite the frozen time.
    if (!fRunning)
        return;
    fElapsed = SecondsSinceStart();
    fRunning = false;
}

float QV_StopWatch::Elapsed()
{
    if (fRunning)
        fElapsed = SecondsSinceStart();
    return fElapsed;
}

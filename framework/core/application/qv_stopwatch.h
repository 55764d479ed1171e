// A stopwatch over the millisecond tick count, for double clicks, timeouts and progress.
#pragma once

#include <cstdint>

class QV_StopWatch {
public:
    QV_StopWatch();

    // Running from now, at 0 seconds.
    void Start();
    // Freezes the elapsed time; nothing happens when it is not running.
    void Stop();
    // Seconds since the start while running (and kept as the elapsed time), else the time
    // frozen by Stop.
    float Elapsed();

    // The millisecond tick count: wraps after 2^32 ms, which spans measured across the wrap
    // survive. Tests install a clock of their own; null restores the system's.
    using TickSource = uint32_t (*)();
    static void SetTickSource(TickSource source);
    static uint32_t Now();

    bool fRunning;
    float fElapsed;
    uint32_t fStartTime;

private:
    float SecondsSinceStart() const;
};

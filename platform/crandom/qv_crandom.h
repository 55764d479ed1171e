// The Windows C library's 15-bit random generator, reproduced so that noise and particles
// come out the same as in documents made on Windows.
#pragma once

#include <cstdint>

constexpr int32_t QV_RAND_MAX = 32767;

class QV_CRandom {
public:
    // An unseeded generator behaves as if seeded with 1, like the C library's.
    explicit QV_CRandom(uint32_t seed = 1u) : fState(seed) {}

    void Seed(uint32_t seed) { fState = seed; }

    // 0 .. QV_RAND_MAX: bits 16 to 30 of the linear congruence.
    int32_t Next()
    {
        fState = fState * 214013u + 2531011u;
        return static_cast<int32_t>((fState >> 16) & 0x7FFFu);
    }

private:
    uint32_t fState;
};

// The shared generator that stands in for srand and rand. Like the platform C library's, each
// thread has its own sequence, starting as if seeded with 1, so a particle simulation on a
// render thread neither disturbs nor is disturbed by the user-interface thread.
void QV_Srand(uint32_t seed);
int32_t QV_Rand();

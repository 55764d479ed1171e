// MT19937 generator that a drawing object owns, so its random strokes repeat after a reseed.
#pragma once

#include <cstdint>
#include <vector>

class MersenneTwister {
public:
    // Allocates the state; the generator stays unseeded until the first draw or Seed.
    MersenneTwister();

    // The reference MT19937 seeding; restarts the sequence.
    void Seed(uint32_t seed);
    // The next tempered word. An unseeded generator seeds itself with 5489 first.
    uint32_t NextInt();
    // The next word scaled to -1 .. 1 (1 itself is reachable through float rounding).
    float NextSignedFloat();

    // The scaling NextSignedFloat applies to one word.
    static float SignedFloatFromInt(uint32_t value);

private:
    void Regenerate();

    std::vector<uint32_t> fState;
    // The next state word to temper; 624 or more means the block must be regenerated
    // first, and 625 that it was never seeded.
    int32_t fIndex;
};

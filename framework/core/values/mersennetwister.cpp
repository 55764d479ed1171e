// MT19937 generator that a drawing object owns, so its random strokes repeat after a reseed.
#include "framework/core/values/mersennetwister.h"

namespace {

// Deals out words from a block of 624, one per draw, and rebuilds the whole block once it is used
// up. NextSignedFloat draws through NextInt, so integer and float draws advance one shared
// sequence. Seed fills the block but marks it as used, so the next draw regenerates it before
// giving out a word.
constexpr int32_t kStateSize = 624;
constexpr int32_t kTwistOffset = 397;
constexpr int32_t kNeverSeeded = 625;
constexpr uint32_t kDefaultSeed = 5489u;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;

uint32_t Twist(uint32_t current, uint32_t following, uint32_t far)
{
    uint32_t mixed = (current & kUpperBit) | (following & kLowerBits);
    return far ^ (mixed >> 1) ^ ((mixed & 1u) ? kMatrixA : 0u);
}

} // namespace

MersenneTwister::MersenneTwister()
    : fState(kStateSize, 0u)
    , fIndex(kNeverSeeded)
{
}

void MersenneTwister::Seed(uint32_t seed)
{
    fState[0] = seed;
    for (int32_t i = 1; i < kStateSize; ++i) {
        uint32_t previous = fState[i - 1];
        fState[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    fIndex = kStateSize;
}

void MersenneTwister::Regenerate()
{
    // The constructor's all-zero state would twist into zeros again, so it has to be seeded first.
    if (fIndex == kNeverSeeded)
        Seed(kDefaultSeed);
    for (int32_t i = 0; i < kStateSize; ++i) {
        // Works in place and in ascending order: from i = 227 the far index wraps to 0 and reads
        // words already renewed in this pass.
        fState[i] = Twist(fState[i], fState[(i + 1) % kStateSize],
                          fState[(i + kTwistOffset) % kStateSize]);
    }
    fIndex = 0;
}

uint32_t MersenneTwister::NextInt()
{
    if (fIndex >= kStateSize)
        Regenerate();
    uint32_t y = fState[fIndex++];
    // Tempering changes the copy only; the stored word feeds the next Regenerate.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float MersenneTwister::SignedFloatFromInt(uint32_t value)
{
    // Both roundings to float are deliberate: strokes must match documents made elsewhere.
    float unit = static_cast<float>(static_cast<double>(value) * (1.0 / 4294967296.0));
    return unit * 2.0f - 1.0f;
}

float MersenneTwister::NextSignedFloat()
{
    return SignedFloatFromInt(NextInt());
}

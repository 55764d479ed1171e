// Value noise over a fixed 32 x 32 x 32 lattice, its turbulence sums and their vector forms.
//
// Noisy channels and sketchy styles must look the same as in documents made on Windows, so the
// lattice holds exactly the values the Windows C library's rand() gives after srand(666), and
// every step is rounded to float where that build rounded. The lattice draws from a private
// generator so that building it never reseeds anybody's rand sequence.
#include "framework/core/values/valuenoise.h"

#include "framework/core/values/qv_crandom.h"

#include <array>
#include <atomic>
#include <cmath>

namespace {

constexpr int32_t kLatticeSide = 32;
constexpr int32_t kLatticeEntries = kLatticeSide * kLatticeSide * kLatticeSide;
constexpr uint32_t kLatticeSeed = 666u;
constexpr double kSmallestAmplitude = 0.000001;
constexpr float kLowestFrequency = 0.001f;

using Lattice = std::array<float, kLatticeEntries>;

std::atomic<bool> gLatticeBuilt{ false };

Lattice BuildLattice()
{
    Lattice lattice;
    QV_CRandom random(kLatticeSeed);
    for (float& entry : lattice)
        entry = static_cast<float>(random.Next() / static_cast<double>(QV_RAND_MAX) * 2.0 - 1.0);
    gLatticeBuilt.store(true);
    return lattice;
}

// Built on first use; the static's guard makes concurrent first calls wait for one build.
const Lattice& TheLattice()
{
    static const Lattice lattice = BuildLattice();
    return lattice;
}

struct LatticeStep {
    int32_t index;
    int32_t next;
    float fraction;
};

// The cell is the coordinate truncated toward zero, one lower for negative coordinates, so a
// negative whole number lands at the far end (fraction 1) of the cell below it.
bool LocateOnLattice(float coordinate, LatticeStep& step)
{
    if (!std::isfinite(coordinate))
        return false;
    double cell = std::trunc(static_cast<double>(coordinate));
    if (coordinate < 0.0f)
        cell -= 1.0;
    step.fraction = coordinate - static_cast<float>(cell);
    // fmod keeps huge cells exact where an integer conversion would overflow.
    double wrapped = std::fmod(cell, static_cast<double>(kLatticeSide));
    if (wrapped < 0.0)
        wrapped += kLatticeSide;
    step.index = static_cast<int32_t>(wrapped);
    step.next = (step.index + 1) % kLatticeSide;
    return true;
}

float Lerp(float from, float to, float fraction)
{
    return from + (to - from) * fraction;
}

float LatticeCoordinate(float value, float frequency, double offset)
{
    return static_cast<float>(static_cast<double>(value * frequency) + offset);
}

} // namespace

float ValueNoise(float x, float y, float z, float amplitude, float frequency)
{
    // Written so that a NaN amplitude also gives 0.
    if (!(amplitude >= kSmallestAmplitude))
        return 0.0f;
    const Lattice& lattice = TheLattice();

    LatticeStep sx, sy, sz;
    if (!LocateOnLattice(LatticeCoordinate(x, frequency, 0.001209), sx)
        || !LocateOnLattice(LatticeCoordinate(y, frequency, 0.001306), sy)
        || !LocateOnLattice(LatticeCoordinate(z, frequency, 0.001413), sz))
        return 0.0f;

    auto at = [&lattice](int32_t i, int32_t j, int32_t k) {
        return lattice[(i * kLatticeSide + j) * kLatticeSide + k];
    };
    float y0z0 = Lerp(at(sx.index, sy.index, sz.index), at(sx.next, sy.index, sz.index), sx.fraction);
    float y1z0 = Lerp(at(sx.index, sy.next, sz.index), at(sx.next, sy.next, sz.index), sx.fraction);
    float y0z1 = Lerp(at(sx.index, sy.index, sz.next), at(sx.next, sy.index, sz.next), sx.fraction);
    float y1z1 = Lerp(at(sx.index, sy.next, sz.next), at(sx.next, sy.next, sz.next), sx.fraction);
    float z0 = Lerp(y0z0, y1z0, sy.fraction);
    float z1 = Lerp(y0z1, y1z1, sy.fraction);
    return Lerp(z0, z1, sz.fraction) * amplitude;
}

float TurbulenceNoise(const QV_Vector3& point, float amplitude, float frequency)
{
    if (!(amplitude >= kSmallestAmplitude))
        return 0.0f;
    // Halving an infinite frequency would never reach the lowest octave.
    if (!std::isfinite(frequency))
        return 0.0f;
    float sum = 0.0f;
    while (frequency > kLowestFrequency) {
        sum += std::fabs(ValueNoise(point.x, point.y, point.z, amplitude, frequency));
        frequency *= 0.5f;
        amplitude *= 0.5f;
    }
    return sum;
}

QV_Vector3 ValueNoiseVector(float x, float y, float z, float amplitude, float frequency)
{
    return QV_Vector3(ValueNoise(x, y, z, amplitude, frequency),
                      ValueNoise(x + 16.0f, y, z, amplitude, frequency),
                      ValueNoise(x + 16.0f, y, z + 16.0f, amplitude, frequency));
}

QV_Vector3 TurbulenceVector(float x, float y, float z, float amplitude, float frequency)
{
    return QV_Vector3(TurbulenceNoise(QV_Vector3(x, y, z), amplitude, frequency),
                      TurbulenceNoise(QV_Vector3(x + 16.0f, y, z), amplitude, frequency),
                      TurbulenceNoise(QV_Vector3(x + 16.0f, y, z + 16.0f), amplitude, frequency));
}

QV_Vector2 ValueNoiseVector2(const QV_Vector2& point, float amplitude, float frequency)
{
    // The plane is z = 0 (a seed of 0 scaled by 1.3 / frequency); taking 0 directly also keeps a
    // frequency of 0 from turning it into NaN.
    const float z = 0.0f;
    return QV_Vector2(ValueNoise(point.x, point.y, z, amplitude, frequency),
                      ValueNoise(point.x + 16.0f, point.y, z, amplitude, frequency));
}

QV_Vector2 TurbulenceOffset2(const QV_Vector2& point, float amplitude, float frequency, int32_t seed)
{
    const float z = static_cast<float>(seed * 1.3 / frequency);
    const float half = amplitude / 2.0f;
    return QV_Vector2(TurbulenceNoise(QV_Vector3(point.x, point.y, z), amplitude, frequency) - half,
                      TurbulenceNoise(QV_Vector3(point.x + 16.0f, point.y, z), amplitude, frequency) - half);
}

const float* ValueNoiseLattice()
{
    return TheLattice().data();
}

bool NoiseLatticeBuilt()
{
    return gLatticeBuilt.load();
}

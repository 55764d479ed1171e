// kavo_v4::ParticleLayer: the particle simulation: the start at frame 0, spawning, and the steps
// forward and backward between frames.
#include "legacy/layers/particlelayer.h"

#include <algorithm>
#include <cmath>

namespace kavo_v4 {

namespace {

// Simulates particles one frame at a time, so their state at a frame is reached by stepping from
// the frame last simulated. SetCurFrame restarts at frame 0 and otherwise runs StepForward or
// StepBackward from fSimulatedFrame, then moves the children and sorts by depth. A particle
// repeats lives of fLifetime frames while the activation channel is on; with a lifetime of 0 or
// less it does not expire. Both directions seed the shared generator from a life's spawn frame, so
// their draws must keep the same order for stepping back to rebuild that life.
constexpr float kTwoPi = 6.2831855f;
// A random start time is one draw taken modulo this.
constexpr int32_t kRandomTimes = 4096;
// Particles are sorted by depth once the source has more depth than this.
constexpr float kFlatSource = 0.000001f;

// The generator is seeded from the frame, the seed and the particle's place; the product wraps
// as the unsigned seed it becomes.
uint32_t SeedOf(int32_t frame, int32_t seed, int32_t n)
{
    return static_cast<uint32_t>(frame) * static_cast<uint32_t>(seed) + static_cast<uint32_t>(n);
}

int32_t Limited(int32_t frame)
{
    return std::min(std::max(frame, -ParticleLayer::kLastFrame), ParticleLayer::kLastFrame);
}

} // namespace

int32_t ParticleLayer::Count() const
{
    // The wanted number can exceed the particles allocated, so loops over fParticles take their
    // bound from here, not from fNumParticles.
    return std::min(fNumParticles, static_cast<int32_t>(fParticles.size()));
}

float ParticleLayer::Unit()
{
    // Both sides become floats before the division; as integers, a draw below QV_RAND_MAX would
    // give 0.
    return static_cast<float>(fRandom.Next()) / static_cast<float>(QV_RAND_MAX);
}

int32_t ParticleLayer::RandomTime()
{
    return fRandom.Next() % kRandomTimes;
}

void ParticleLayer::Place(Particle& particle)
{
    // The start lies in an ellipse as wide and high as the source. The radius is drawn evenly, not
    // by area, so starts crowd toward the centre.
    const float radius = Unit() * 0.5f;
    const float angle = Unit() * kTwoPi;
    particle.start[0] = std::cos(angle) * radius * fSourceWidth;
    particle.start[1] = std::sin(angle) * radius * fSourceHeight;
    particle.start[2] = (Unit() * 2.0f - 1.0f) * fSourceDepth * 0.5f;
    std::copy(particle.start, particle.start + 3, particle.pos);
    // Maps a draw from 0..1 to -1..1, so the spread reaches to both sides: a velocity of 100 with
    // a spread of 20 gives speeds from 80 to 120.
    const float direction = (Unit() * 2.0f - 1.0f) * fStartSpread + fStartDir;
    const float speed = (Unit() * 2.0f - 1.0f) * fVelocitySpread + fVelocity;
    particle.startVelocity[0] = std::cos(direction) * speed;
    particle.startVelocity[1] = std::sin(direction) * speed;
    std::copy(particle.startVelocity, particle.startVelocity + 2, particle.velocity);
}

void ParticleLayer::Emit(Particle& particle, int32_t frame)
{
    GetFullTransform(frame, particle.emission);
    PickChild(particle);
}

void ParticleLayer::PickChild(Particle& particle)
{
    // Without children no number is drawn, which also avoids a modulo by zero. The pointer is
    // borrowed from fLayers.
    particle.child = fNumLayers > 0 ? fLayers[fRandom.Next() % fNumLayers].get() : nullptr;
}

void ParticleLayer::Move(Particle& particle) const
{
    // The position moves by the old velocity before the acceleration changes it; MoveBack relies
    // on this order. The depth, pos[2], is left as Place set it.
    particle.pos[0] += particle.velocity[0] / fTimeBase;
    particle.pos[1] += particle.velocity[1] / fTimeBase;
    particle.velocity[0] += std::cos(fAccelAngle) * fAccelRate / fTimeBase;
    particle.velocity[1] += std::sin(fAccelAngle) * fAccelRate / fTimeBase;
}

void ParticleLayer::MoveBack(Particle& particle) const
{
    // Undoes Move in reverse order: the velocity has to be back at its earlier value before the
    // position is taken back by it. Only float rounding remains.
    particle.velocity[0] -= std::cos(fAccelAngle) * fAccelRate / fTimeBase;
    particle.velocity[1] -= std::sin(fAccelAngle) * fAccelRate / fTimeBase;
    particle.pos[0] -= particle.velocity[0] / fTimeBase;
    particle.pos[1] -= particle.velocity[1] / fTimeBase;
}

void ParticleLayer::SetCurFrame(int32_t frame)
{
    if (fLoading)
        return;
    const int32_t target = Limited(frame);
    if (frame == 0)
        Start();
    else if (target > fSimulatedFrame)
        StepForward(target);
    else if (target < fSimulatedFrame)
        StepBackward(target);
    // The simulation stands at the limited frame, while the children and fCurFrame below get the
    // frame as asked.
    fSimulatedFrame = target;
    SetChildrenFrame(frame);
    if (std::fabs(fSourceDepth) > kFlatSource) {
        std::stable_sort(fParticles.begin(), fParticles.begin() + Count(),
                         [](const Particle& a, const Particle& b) { return a.pos[2] < b.pos[2]; });
    }
    fCurFrame = frame;
}

void ParticleLayer::Start()
{
    const int32_t count = Count();
    for (int32_t n = 0; n < count; ++n) {
        Particle& particle = fParticles[static_cast<size_t>(n)];
        fRandom.Seed(SeedOf(n, fSeed, 0));
        Place(particle);
        // The interval is at least 1, so the modulo tests on it cannot divide by zero. Evenly
        // spaced, a lifetime of 10 with 25 particles gives particle 12 the interval 12 % 10 + 1 =
        // 3; a lifetime of 100 with 10 particles gives particle 3 the interval 100 * 3 / 10 + 1 =
        // 31.
        if (fLifetime <= 0)
            particle.spawnInterval = 1;
        else if (fEvenlySpaced && fLifetime < fNumParticles)
            particle.spawnInterval = n % fLifetime + 1;
        else if (fEvenlySpaced)
            particle.spawnInterval = fLifetime * n / fNumParticles + 1;
        else
            particle.spawnInterval = fRandom.Next() % fLifetime + 1;
        particle.age = 0;
        particle.time = fRandomStart ? RandomTime() : particle.age;
        particle.active = false;
        particle.preview = n < fPreviewParticles;
        Emit(particle, 0);
    }
    // Spreads the preview flags, first set on the leading particles, over the list by swapping,
    // which keeps their number. With 20 particles and 4 previews the spacing is 5, and the flags
    // end on 0, 5, 10 and 15.
    if (fEvenlySpaced && fPreviewParticles > 0 && fPreviewParticles < count) {
        const float spacing = static_cast<float>(fNumParticles) / static_cast<float>(fPreviewParticles);
        for (int32_t i = 0; i < fPreviewParticles; ++i) {
            const int32_t w = std::min(static_cast<int32_t>(std::lround(spacing * i)) % fNumParticles, count - 1);
            std::swap(fParticles[static_cast<size_t>(i)].preview, fParticles[static_cast<size_t>(std::max(w, 0))].preview);
        }
    }
    if (!fStartFull || !fActivation.GetValue(0))
        return;
    // Runs one lifetime ahead so that frame 0 already shows particles of mixed ages. With a
    // lifetime of 10, a particle of interval 3 wakes at e = 3 and ends with age 8.
    for (int32_t e = 1; e <= std::max(fLifetime, 1); ++e) {
        for (int32_t n = 0; n < count; ++n) {
            Particle& particle = fParticles[static_cast<size_t>(n)];
            if (!particle.active && e % particle.spawnInterval == 0)
                particle.active = true;
            if (!particle.active)
                continue;
            ++particle.age;
            ++particle.time;
            if (fLifetime > 0 && particle.age > fLifetime) {
                particle.age = 1;
                particle.time = fRandomStart ? RandomTime() : particle.age;
                std::copy(particle.start, particle.start + 3, particle.pos);
                std::copy(particle.startVelocity, particle.startVelocity + 2, particle.velocity);
            }
            Move(particle);
        }
    }
}

void ParticleLayer::StepForward(int32_t to)
{
    const int32_t count = Count();
    for (int32_t n = 0; n < count; ++n) {
        Particle& particle = fParticles[static_cast<size_t>(n)];
        for (int32_t j = fSimulatedFrame + 1; j <= to; ++j) {
            if (!particle.active && j % particle.spawnInterval == 0 && fActivation.GetValue(j)) {
                particle.active = true;
                // An age past the lifetime sends the particle through the rebirth branch below in
                // this same frame, which places it anew.
                particle.age = fLifetime + 1;
                particle.time = fRandomStart ? RandomTime() : particle.age;
            }
            if (!particle.active)
                continue;
            ++particle.age;
            ++particle.time;
            if (fLifetime > 0 && particle.age > fLifetime) {
                if (fActivation.GetValue(j)) {
                    fRandom.Seed(SeedOf(j, fSeed, n));
                    particle.age = 1;
                    particle.time = fRandomStart ? RandomTime() : particle.age;
                    Place(particle);
                    Emit(particle, j);
                } else {
                    // The life ended while activation was off. The particle rests until an active
                    // frame that its spawn interval divides.
                    particle.active = false;
                    continue;
                }
            }
            Move(particle);
        }
    }
}

void ParticleLayer::StepBackward(int32_t to)
{
    const int32_t count = Count();
    for (int32_t n = 0; n < count; ++n) {
        Particle& particle = fParticles[static_cast<size_t>(n)];
        for (int32_t e = fSimulatedFrame - 1; e >= to; --e) {
            if (!particle.active && e % particle.spawnInterval == 0 && fActivation.GetValue(e)) {
                particle.active = true;
                particle.age = -1;
                particle.time = fRandomStart ? RandomTime() : particle.age;
            }
            if (!particle.active)
                continue;
            --particle.age;
            --particle.time;
            if (particle.age < 1 && fLifetime > 0) {
                // The life that ends at frame e has age 1 at its spawn and age fLifetime at e:
                // with a lifetime of 10 and e = 19 it began at frame 10.
                const int32_t spawn = e - fLifetime + 1;
                if (!fActivation.GetValue(spawn)) {
                    particle.active = false;
                    continue;
                }
                fRandom.Seed(SeedOf(spawn, fSeed, n));
                particle.age = fLifetime;
                particle.time = fRandomStart ? RandomTime() : particle.age;
                Place(particle);
                GetFullTransform(spawn, particle.emission);
                // Runs one step too many because the MoveBack below takes one off. From spawn 10
                // to e = 19 that is 11 moves less one, the 10 that stepping forward makes.
                for (int32_t k = spawn; k <= e + 1; ++k)
                    Move(particle);
                PickChild(particle);
            }
            MoveBack(particle);
        }
    }
}

} // namespace kavo_v4

// ParticleLayer: the simulation that moves the particles to a frame.
//
// f is the layer frame handed in, T the total timing offset, L = f + T the absolute frame and
// C the absolute frame of the previous call (curFrame). One frame forwards is a step of every
// particle; a jump forwards plays every frame between; anything else replays each particle from
// C to L, forwards after a fresh start or backwards by undoing steps. Every draw follows a
// reseed from the particle's number, the seed and a frame (frame-0 values: the number twice and
// the seed), so a frame never depends on the path that reached it or on another thread's draws.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kStartTimes = 4096;
const QV_Vector3 kDefaultCamera(0.0f, 0.0f, 1.7321f);

float Unit()
{
    return static_cast<float>(QV_Rand()) / static_cast<float>(QV_RAND_MAX);
}

float SignedUnit()
{
    return 2.0f * Unit() - 1.0f;
}

int32_t StartTime()
{
    return QV_Rand() % kStartTimes;
}

// The product wraps as the C library's unsigned seed does.
uint32_t SeedOf(int32_t a, int32_t b, int32_t c)
{
    return static_cast<uint32_t>(a) * static_cast<uint32_t>(b) * static_cast<uint32_t>(c);
}

// An interval of 0 belongs to a particle that was never initialised: it divides nothing.
bool Divides(int32_t interval, int32_t frame)
{
    return interval > 0 && frame % interval == 0;
}

// Ages and times count frames; they stop at the ends of the range instead of wrapping.
void Increase(int32_t& value)
{
    if (value < std::numeric_limits<int32_t>::max())
        ++value;
}

void Decrease(int32_t& value)
{
    if (value > std::numeric_limits<int32_t>::min())
        --value;
}

int32_t OneMore(int32_t value)
{
    Increase(value);
    return value;
}

} // namespace

void ParticleLayer::SetCurFrame(int32_t frame)
{
    // Checked first: a frame change while reading (a timing offset read, say) would otherwise
    // play towards a frame that never becomes current, again for every frame on the way.
    if (fReading)
        return;
    const int32_t offset = TotalTimingOffset();
    const int64_t absolute = static_cast<int64_t>(frame) + offset;
    if (absolute < 0) {
        const int32_t start = OffsetFrame(0, -static_cast<int64_t>(offset));
        if (frame == 0 && start != frame)
            SetCurFrame(start);
        return;
    }
    if (absolute > kLastFrame)
        return;
    const int32_t now = static_cast<int32_t>(absolute);
    const int32_t previous = curFrame;
    if (now > static_cast<int64_t>(previous) + 1) {
        // Frames before 0 do nothing, so a previous frame below it plays from 0.
        const int64_t first = static_cast<int64_t>(std::max(previous, -1)) + 1 - offset;
        for (int64_t step = first; step <= frame; ++step)
            SetCurFrame(static_cast<int32_t>(step));
        return;
    }
    if (document && document->Fps() > 0.0f)
        fFps = document->Fps();
    if (!MoveParticles(frame, now, offset))
        return;
    if (std::fabs(fSourceShape.z) > 1e-6f)
        DepthOrder(frame);
    GroupLayer::SetCurFrame(frame);
}

bool ParticleLayer::MoveParticles(int32_t frame, int32_t now, int32_t offset)
{
    const int32_t start = OffsetFrame(0, -static_cast<int64_t>(offset));
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    // Without particles the transforms, which walk every ancestor, are not needed.
    const FrameTransforms transforms = live > 0 ? TransformsAt(frame, now) : FrameTransforms();
    fParticleActivation.SetCurFrame(now);
    if (now == 0) {
        Initialise(transforms.now);
        SpreadReducedSet();
        StartFull();
        return true;
    }
    int32_t previous = curFrame;
    if (live > 0 && fParticles[0].interval == 0) {
        SetCurFrame(start);
        previous = curFrame;
    }
    if (now == static_cast<int64_t>(previous) + 1) {
        const bool on = EmissionOn(now);
        for (int32_t i = 0; i < live; ++i)
            Step(fParticles[static_cast<size_t>(i)], now, on, transforms);
    } else if (now == 1 && previous != now) {
        // Frame 1 from anywhere but 0: a fresh start and one step, all done by those calls.
        SetCurFrame(start);
        SetCurFrame(OffsetFrame(1, -static_cast<int64_t>(offset)));
        return false;
    } else if (now != previous) {
        for (int32_t i = 0; i < live; ++i)
            Replay(fParticles[static_cast<size_t>(i)], previous, now, offset);
    }
    return true;
}

QV_Vector2 ParticleLayer::FrameAcceleration() const
{
    return QV_Vector2(std::cos(fAccelAngle), std::sin(fAccelAngle)) * fAccelRate / fFps;
}

void ParticleLayer::DrawPositionAndVelocity(Particle& particle)
{
    // One draw after another: the order is part of what documents made elsewhere show.
    const float radius = Unit() * 0.5f;
    const float angle = Unit() * kTwoPi;
    const float depth = SignedUnit() * fSourceShape.z * 0.5f;
    particle.startPos = QV_Vector3(radius * std::cos(angle) * fSourceShape.x,
                                   radius * std::sin(angle) * fSourceShape.y, depth);
    particle.pos = particle.startPos;
    const float direction = SignedUnit() * fStartSpread + fStartDir;
    const float speed = SignedUnit() * fVelocitySpread + fVelocity;
    particle.startVel = QV_Vector2(std::cos(direction), std::sin(direction)) * speed;
    particle.vel = particle.startVel;
}

void ParticleLayer::Initialise(const QV_Matrix& birth)
{
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    for (int32_t i = 0; i < live; ++i) {
        Particle& particle = fParticles[static_cast<size_t>(i)];
        QV_Srand(SeedOf(particle.index, particle.index, fSeed));
        DrawPositionAndVelocity(particle);
        if (fLifetime < 1)
            particle.interval = 1;
        else if (fEvenlySpaced && live > fLifetime)
            particle.interval = i % fLifetime + 1;
        else if (fEvenlySpaced)
            particle.interval = static_cast<int32_t>(static_cast<int64_t>(fLifetime) * i / live) + 1;
        else
            particle.interval = QV_Rand() % fLifetime + 1;
        particle.age = 0;
        particle.time = fRandomStart ? StartTime() : 0;
        particle.active = false;
        particle.inPreview = i < fPreviewParticles;
        particle.birthMatrix = birth;
        particle.child = DrawChild();
        particle.dynamicsState->Close();
    }
}

void ParticleLayer::SpreadReducedSet()
{
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    if (!fEvenlySpaced || fPreviewParticles <= 0 || fPreviewParticles >= live)
        return;
    const float spacing = static_cast<float>(live) / static_cast<float>(fPreviewParticles);
    for (int32_t i = 0; i < fPreviewParticles; ++i) {
        const int32_t j = static_cast<int32_t>(std::lround(spacing * static_cast<float>(i)) % live);
        std::swap(fParticles[static_cast<size_t>(i)].inPreview, fParticles[static_cast<size_t>(std::clamp(j, 0, live - 1))].inPreview);
    }
}

void ParticleLayer::StartFull()
{
    if (!fStartFull || !EmissionOn(0))
        return;
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    const int32_t steps = std::max(1, fLifetime);
    for (int32_t frame = 1; frame <= steps; ++frame) {
        for (int32_t i = 0; i < live; ++i) {
            Particle& particle = fParticles[static_cast<size_t>(i)];
            if (!particle.active && Divides(particle.interval, frame))
                particle.active = true;
            if (!particle.active)
                continue;
            Increase(particle.age);
            Increase(particle.time);
            if (fLifetime > 0 && particle.age > fLifetime) {
                // Starts over from what it drew at frame 0; only its start time is new.
                particle.age = 1;
                particle.time = fRandomStart ? StartTime() : 1;
                particle.pos = particle.startPos;
                particle.vel = particle.startVel;
            }
            Move(particle, true);
        }
    }
}

void ParticleLayer::Emit(Particle& particle, int32_t frame, const FrameTransforms& transforms)
{
    QV_Srand(SeedOf(particle.index, fSeed, frame));
    particle.age = 1;
    particle.time = fRandomStart ? StartTime() : 1;
    DrawPositionAndVelocity(particle);
    if (fFreeFloating) {
        // Half the emitter's own motion at the point of emission, back in layer units.
        QV_Vector2 now(particle.startPos.x, particle.startPos.y);
        QV_Vector2 before = now;
        transforms.now.Transform(now);
        transforms.before.Transform(before);
        QV_Vector2 motion = (now - before) * fFps * 0.5f;
        QV_Vector2 origin(0.0f, 0.0f);
        transforms.inverse.Transform(motion);
        transforms.inverse.Transform(origin);
        particle.vel = particle.vel + (motion - origin);
    }
    particle.birthMatrix = transforms.now;
    particle.child = DrawChild();
}

int32_t ParticleLayer::ActivationTime(const Particle& particle, int32_t frame, int32_t plainTime) const
{
    if (!fRandomStart)
        return plainTime;
    QV_Srand(SeedOf(particle.index, fSeed, frame));
    return StartTime();
}

void ParticleLayer::Move(Particle& particle, bool damp) const
{
    particle.pos.x += particle.vel.x / fFps;
    particle.pos.y += particle.vel.y / fFps;
    if (damp && fDamping > 1e-6f)
        particle.vel = particle.vel - particle.vel * fDamping / fFps;
    particle.vel = particle.vel + FrameAcceleration();
}

void ParticleLayer::Step(Particle& particle, int32_t frame, bool emissionOn, const FrameTransforms& transforms)
{
    if (!particle.active && Divides(particle.interval, frame) && emissionOn) {
        particle.active = true;
        particle.age = OneMore(fLifetime);
        particle.time = ActivationTime(particle, frame, particle.age);
    }
    if (!particle.active)
        return;
    Increase(particle.age);
    Increase(particle.time);
    if (fLifetime > 0 && particle.age > fLifetime) {
        if (emissionOn)
            Emit(particle, frame, transforms);
        else
            particle.active = false;
    }
    if (particle.active)
        Move(particle, true);
}

void ParticleLayer::StepBack(Particle& particle, int32_t frame, int32_t timingOffset)
{
    if (!particle.active && Divides(particle.interval, frame) && EmissionOn(frame)) {
        particle.active = true;
        particle.age = -1;
        particle.time = ActivationTime(particle, frame, -1);
    }
    if (!particle.active)
        return;
    Decrease(particle.age);
    Decrease(particle.time);
    if (particle.age < 1 && fLifetime > 0) {
        const int32_t emitted = OffsetFrame(frame, 1 - static_cast<int64_t>(fLifetime));
        if (EmissionOn(emitted)) {
            QV_Srand(SeedOf(particle.index, fSeed, emitted));
            particle.age = fLifetime;
            particle.time = fRandomStart ? StartTime() : fLifetime;
            DrawPositionAndVelocity(particle);
            GetFullTransform(OffsetFrame(emitted, -static_cast<int64_t>(timingOffset)), particle.birthMatrix,
                             document);
            for (int64_t moves = 0; moves <= fLifetime; ++moves)
                Move(particle, false);
            particle.child = DrawChild();
        } else {
            particle.active = false;
        }
    }
    if (particle.active) {
        particle.vel = particle.vel - FrameAcceleration();
        particle.pos.x -= particle.vel.x / fFps;
        particle.pos.y -= particle.vel.y / fFps;
    }
}

void ParticleLayer::Replay(Particle& particle, int32_t fromFrame, int32_t toFrame, int32_t timingOffset)
{
    if (toFrame < fromFrame) {
        for (int64_t frame = static_cast<int64_t>(fromFrame) - 1; frame >= toFrame; --frame)
            StepBack(particle, static_cast<int32_t>(frame), timingOffset);
        return;
    }
    FrameTransforms transforms;
    GetFullTransform(OffsetFrame(fromFrame, -static_cast<int64_t>(timingOffset)), transforms.now, document);
    for (int64_t frame = static_cast<int64_t>(fromFrame) + 1; frame <= toFrame; ++frame) {
        const int32_t absolute = static_cast<int32_t>(frame);
        transforms.before = transforms.now;
        GetFullTransform(OffsetFrame(absolute, -static_cast<int64_t>(timingOffset)), transforms.now, document);
        // The inverse of this frame's transform, as a step at this frame uses, so that a replay
        // and playing frame by frame give the same particles.
        transforms.inverse = transforms.now;
        transforms.inverse.Invert();
        Step(particle, absolute, EmissionOn(absolute), transforms);
    }
}

void ParticleLayer::DepthOrder(int32_t localFrame)
{
    QV_Matrix placement;
    GetFullTransform(localFrame, placement, document);
    const QV_Vector3 camera = document ? document->fCameraTrack.Value() : kDefaultCamera;
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    std::vector<float> keys(static_cast<size_t>(live));
    for (size_t i = 0; i < keys.size(); ++i) {
        QV_Vector3 point = fParticles[i].pos;
        placement.TransformPoint(point);
        const QV_Vector3 towards = point - camera;
        keys[i] = towards.x * towards.x + towards.y * towards.y + towards.z * towards.z;
    }
    // Insertion sort, farthest first: nearly sorted from one frame to the next. Whole records
    // move, so each particle keeps its number and its child.
    for (size_t moving = 1; moving < keys.size(); ++moving) {
        for (size_t j = moving; j > 0 && keys[j - 1] + 0.000001f < keys[j]; --j) {
            std::swap(keys[j - 1], keys[j]);
            std::swap(fParticles[j - 1], fParticles[j]);
        }
    }
}

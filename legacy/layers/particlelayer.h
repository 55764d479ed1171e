// kavo_v4::ParticleLayer: the particle layer of older documents, a group whose children are the
// particles' shapes: its settings read from its block and written as the current particle block,
// and the particle simulation it runs whenever it is set to a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_matrix.h"
#include "legacy/channels/animbool.h"
#include "legacy/layers/grouplayer.h"

namespace kavo_v4 {

// Conversion runs the simulation at frame 0 only, and its state is never written. Each layer
// draws from its own generator, reseeded from the seed and the particle's place, so nothing else
// drawing random numbers on the thread, nor another particle layer, changes its particles.
class ParticleLayer : public GroupLayer {
public:
    // One particle record, its place in the array the number its draws are seeded with.
    struct Particle {
        float start[3] = {0.0f, 0.0f, 0.0f};
        float pos[3] = {0.0f, 0.0f, 0.0f};
        float startVelocity[2] = {0.0f, 0.0f};
        float velocity[2] = {0.0f, 0.0f};
        // The particle starts only on frames that are multiples of it; at least 1.
        int32_t spawnInterval = 1;
        int32_t age = 0;
        int32_t time = 0;
        bool active = false;
        bool preview = false;
        // The layer's full transform at the particle's last spawn.
        QV_Matrix emission;
        KavoLayer* child = nullptr;
    };

    // The current particle layer's limits: a block asking for more fails.
    static constexpr int32_t kMostParticles = 10000;
    static constexpr int32_t kLongestLifetime = 3000;
    // Frames are simulated up to this one and down to its negative; stepping further would play
    // every frame before it.
    static constexpr int32_t kLastFrame = 1000000;

    // The settings' defaults, a seed from the processor clock, the particles at frame 0.
    ParticleLayer();

    int32_t LayerType() const override;
    // The children go to frame 0 first.
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;
    // Frame 0 starts the particles afresh; other frames step them there from the frame they
    // stand at, forward or backward. Nothing while the block's children are added.
    void SetCurFrame(int32_t frame) override;
    // The activation and the base channels; the children do not count.
    int32_t AnimDuration() const override;
    // Each does what the group's does, then rebuilds the particles; AddLayer also when it refuses.
    bool AddLayer(KavoLayer* layer) override;
    void RemoveLayer(KavoLayer* layer) override;
    bool InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after) override;

    int32_t fNumParticles;
    int32_t fPreviewParticles;
    // The array only grows.
    std::vector<Particle> fParticles;
    // Frames per second of the motion.
    float fTimeBase;
    bool fLoading;
    int32_t fLifetime;
    int32_t fSeed;
    bool fOrientParticles;
    bool fFreeFloating;
    bool fEvenlySpaced;
    bool fRandomStart;
    float fSourceWidth;
    float fSourceHeight;
    float fSourceDepth;
    float fStartDir;
    float fStartSpread;
    float fVelocity;
    float fVelocitySpread;
    float fAccelAngle;
    float fAccelRate;
    bool fStartFull;
    AnimBool fActivation;

private:
    void Rebuild();
    void Start();
    void StepForward(int32_t to);
    void StepBackward(int32_t to);
    // Spawn steps 1 and 2: the start position and velocity.
    void Place(Particle& particle);
    // Steps 3 and 4: the emission transform and the child shown.
    void Emit(Particle& particle, int32_t frame);
    void PickChild(Particle& particle);
    void Move(Particle& particle) const;
    void MoveBack(Particle& particle) const;
    int32_t RandomTime();
    float Unit();
    int32_t Count() const;

    QV_CRandom fRandom;
    // The frame the particles stand at, which frames past the limits do not move.
    int32_t fSimulatedFrame;
};

} // namespace kavo_v4

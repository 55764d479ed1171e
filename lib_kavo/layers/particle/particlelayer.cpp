// ParticleLayer: construction, the particle array and its settings, channels and durations.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <algorithm>
#include <ctime>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"

// Keeps a particle layer's array of records, its counts and seed, and the on/off channel that
// gates emission. Changing the seed or finalizing the settings replays the simulation by moving
// the layer to its first frame and back, so the frame change does the simulating. The records
// point at child layers owned by the group, so each path here that removes a child clears those
// pointers first. The layer's own channel sits at id 0, ahead of the group's.
ParticleLayer::ParticleLayer()
    : fSeed(static_cast<int32_t>(std::clock()))
{
    fParticleActivation.SetValue(0, true);
    ReplaceParticles(fParticleCapacity);
    SetCurFrame(LocalFrame());
}

ParticleLayer::~ParticleLayer()
{
    // The particles point at children, which the group deletes after this.
    fParticles.clear();
}

int32_t ParticleLayer::LayerType() const
{
    return LT_PARTICLE;
}

int32_t ParticleLayer::CountRenderItems()
{
    return 1;
}

// Builds fresh records instead of resizing, so all particle state, child pointers included, is
// lost. A negative count gives an empty array, and the capacity is then set from the real size.
void ParticleLayer::ReplaceParticles(int32_t count)
{
    std::vector<Particle> particles(static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i].index = static_cast<int32_t>(i);
    fParticles = std::move(particles);
    fParticleCapacity = static_cast<int32_t>(fParticles.size());
}

const Particle* ParticleLayer::ParticleAt(int32_t i) const
{
    if (i < 0 || i >= CountParticleSlots())
        return nullptr;
    return &fParticles[static_cast<size_t>(i)];
}

void ParticleLayer::SetNumParticles(int32_t number, int32_t previewNumber)
{
    // Scripts hand any number in; each particle costs a record and a memory stream.
    number = std::clamp(number, 0, kMostParticles);
    fNumParticles = number;
    fPreviewParticles = std::min(number, previewNumber);
    // The array only grows here: with 100 slots, asking for 40 keeps all 100 and their state,
    // while asking for 150 rebuilds the lot.
    if (fParticleCapacity < number)
        ReplaceParticles(number);
}

void ParticleLayer::FinalizeSettings()
{
    fPreviewParticles = std::min(fPreviewParticles, fNumParticles);
    if (fParticleCapacity < fNumParticles)
        ReplaceParticles(fNumParticles);
    Resimulate();
}

void ParticleLayer::SetRandomSeed(int32_t seed)
{
    fSeed = seed;
    Resimulate();
}

void ParticleLayer::Resimulate()
{
    const int32_t localFrame = LocalFrame();
    // Layer frame 0 whatever the timing offset, so the particles are initialised anew.
    const int32_t start = OffsetFrame(0, -static_cast<int64_t>(TotalTimingOffset()));
    SetCurFrame(start);
    // Returns to the frame the layer was on; if that was the start frame, the call above has
    // already done the work.
    if (localFrame != start)
        SetCurFrame(localFrame);
}

void ParticleLayer::RemoveLayer(KavoLayer* layer, bool refresh)
{
    for (Particle& particle : fParticles) {
        if (particle.child == layer)
            particle.child = nullptr;
    }
    GroupLayer::RemoveLayer(layer, refresh);
}

void ParticleLayer::DeleteAllChildren()
{
    // Going through RemoveLayer clears the particles' pointers before the delete, and the loop
    // ends only because that call shortens fLayers.
    while (!fLayers.empty()) {
        KavoLayer* child = fLayers.back();
        RemoveLayer(child, false);
        delete child;
    }
    fDepthLayers.clear();
}

KavoLayer* ParticleLayer::DrawChild()
{
    if (fLayers.empty())
        return nullptr;
    // Each pick uses up one number of the shared random sequence; with three children, a draw of 7
    // picks index 1.
    return fLayers[static_cast<size_t>(QV_Rand()) % fLayers.size()];
}

ParticleLayer::FrameTransforms ParticleLayer::TransformsAt(int32_t localFrame, int32_t absoluteFrame)
{
    FrameTransforms transforms;
    GetFullTransform(localFrame, transforms.now, document);
    // Frame 0 has no earlier placement, so both transforms match and the layer shows no movement.
    if (absoluteFrame > 0)
        GetFullTransform(OffsetFrame(localFrame, -1), transforms.before, document);
    else
        transforms.before = transforms.now;
    transforms.inverse = transforms.now;
    transforms.inverse.Invert();
    return transforms;
}

bool ParticleLayer::EmissionOn(int32_t absoluteFrame)
{
    return fParticleActivation.GetValue(absoluteFrame);
}

int32_t ParticleLayer::AnimDuration()
{
    // The base walks this kind's channel table, the activation channel included.
    return KavoLayer::AnimDuration();
}

int32_t ParticleLayer::NumChannels()
{
    return GroupLayer::NumChannels() + 1;
}

void ParticleLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    // Ids above 0 shift down by one for the group, so 3 here is its 2; NumChannels and Channel
    // must keep the same shift.
    if (id != 0) {
        GroupLayer::GetChannelInfo(id - 1, info);
        return;
    }
    info.Reset();
    info.Describe(10075, "channel_particle", "/Animation/Channels/ParticlesOnOff=Particles On/Off");
    info.separatorAfter = true;
    info.drawAsBar = true;
    info.clickToggles = true;
}

AnimChannel* ParticleLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id == 0)
        return OwnFields().ChannelAt(*this, id, sub);
    return GroupLayer::Channel(id - 1, sub, doc);
}

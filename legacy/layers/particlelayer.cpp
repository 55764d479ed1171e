// kavo_v4::ParticleLayer: defaults, its older block, the current particle block and the child
// operations that rebuild the particles.
#include "legacy/layers/particlelayer.h"

#include <algorithm>
#include <ctime>

#include "framework/core/streams/qv_iostream.h"
#include "legacy/layers/layerlines.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

using LayerLines::BeginLine;
using LayerLines::WriteFlagLine;
using LayerLines::WriteFloatLine;
using LayerLines::WriteIntLine;

constexpr int32_t kParticleLayerType = 6;
// Sets both the count and the array's size in the constructor, so the two agree before a block is
// read.
constexpr int32_t kInitialParticles = 100;

struct ParticleKeyword {
    const char* keyword;
    bool (*read)(ParticleLayer& layer, QV_IoStream& stream);
};

// Stores the value as read, with no range check; settings with limits have readers of their own
// below.
template <auto Field>
bool ReadField(ParticleLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

// The array is made at the count once the block has read: a count no document holds is refused.
bool ReadNumParticles(ParticleLayer& layer, QV_IoStream& stream)
{
    // Reads into a local, so a refused count leaves fNumParticles as it was. 0 and 10000 pass; -1
    // and 10001 fail the block.
    int32_t count = 0;
    if (!stream.ReadInt(count) || count < 0 || count > ParticleLayer::kMostParticles)
        return false;
    layer.fNumParticles = count;
    return true;
}

// Frame 0 steps every particle through a whole lifetime.
bool ReadLifetime(ParticleLayer& layer, QV_IoStream& stream)
{
    // 3000 still passes and 3001 fails the block, with the earlier lifetime kept.
    int32_t lifetime = 0;
    if (!stream.ReadInt(lifetime) || lifetime > ParticleLayer::kLongestLifetime)
        return false;
    layer.fLifetime = lifetime;
    return true;
}

bool ReadActivation(ParticleLayer& layer, QV_IoStream& stream)
{
    return layer.fActivation.Load(stream);
}

const ParticleKeyword kKeywords[] = {
    {"num_particles", ReadNumParticles},
    {"preview_particles", ReadField<&ParticleLayer::fPreviewParticles>},
    {"particle_lifetime", ReadLifetime},
    {"seed", ReadField<&ParticleLayer::fSeed>},
    {"expanded", ReadField<&ParticleLayer::fExpanded>},
    {"orient_particles", ReadField<&ParticleLayer::fOrientParticles>},
    {"free_floating", ReadField<&ParticleLayer::fFreeFloating>},
    {"evenly_spaced", ReadField<&ParticleLayer::fEvenlySpaced>},
    {"random_start_time", ReadField<&ParticleLayer::fRandomStart>},
    {"start_full", ReadField<&ParticleLayer::fStartFull>},
    {"source_w", ReadField<&ParticleLayer::fSourceWidth>},
    {"source_h", ReadField<&ParticleLayer::fSourceHeight>},
    {"source_d", ReadField<&ParticleLayer::fSourceDepth>},
    {"start_dir", ReadField<&ParticleLayer::fStartDir>},
    {"start_spread", ReadField<&ParticleLayer::fStartSpread>},
    {"velocity", ReadField<&ParticleLayer::fVelocity>},
    {"velocity_spread", ReadField<&ParticleLayer::fVelocitySpread>},
    {"accel_angle", ReadField<&ParticleLayer::fAccelAngle>},
    {"accel_rate", ReadField<&ParticleLayer::fAccelRate>},
    {"particle_activation", ReadActivation},
};

} // namespace

// A block without a seed keeps the clock's value, so its particles can differ from run to run; a
// block with one replaces it.
ParticleLayer::ParticleLayer()
    : fNumParticles(kInitialParticles)
    , fPreviewParticles(20)
    , fParticles(kInitialParticles)
    , fTimeBase(24.0f)
    , fLoading(false)
    , fLifetime(24)
    , fSeed(static_cast<int32_t>(std::clock()))
    , fOrientParticles(true)
    , fFreeFloating(true)
    , fEvenlySpaced(false)
    , fRandomStart(false)
    , fSourceWidth(0.1f)
    , fSourceHeight(0.1f)
    , fSourceDepth(0.0f)
    , fStartDir(1.5707964f)
    , fStartSpread(0.17453294f)
    , fVelocity(2.0f)
    , fVelocitySpread(0.5f)
    , fAccelAngle(4.712389f)
    , fAccelRate(4.0f)
    , fStartFull(true)
    , fSimulatedFrame(0)
{
    // The activation gets its key at frame 0 before the particles are first set up. Inside a
    // constructor the virtual SetCurFrame call resolves to this class's version, even when a
    // derived object is being built.
    fActivation.SetValue(0, true);
    SetCurFrame(0);
}

int32_t ParticleLayer::LayerType() const
{
    return kParticleLayerType;
}

int32_t ParticleLayer::AnimDuration() const
{
    return std::max(fActivation.LastKeyFrame(), KavoLayer::AnimDuration());
}

// Going through frame 0 discards the old simulation. From frame 48 this runs 0 and then steps to
// 48; from frame 0 it runs only once. The frame is saved first because SetCurFrame(0) may replace
// fCurFrame.
void ParticleLayer::Rebuild()
{
    const int32_t frame = fCurFrame;
    SetCurFrame(0);
    if (frame != 0)
        SetCurFrame(frame);
}

// During Load the rebuild has no effect, as fLoading holds SetCurFrame back; Load does it once at
// its end.
bool ParticleLayer::AddLayer(KavoLayer* layer)
{
    const bool added = GroupLayer::AddLayer(layer);
    Rebuild();
    return added;
}

// The group drops the child before the rebuild, so new particles cannot pick it again.
void ParticleLayer::RemoveLayer(KavoLayer* layer)
{
    GroupLayer::RemoveLayer(layer);
    // No particle may go on showing a layer that is no longer a child.
    for (Particle& particle : fParticles) {
        // The loop runs over the whole array, past fNumParticles too, because the array may be
        // longer than the count in use.
        if (particle.child == layer)
            particle.child = nullptr;
    }
    Rebuild();
}

// The rebuild follows the insertion, so the particles choose from the children in their new order.
bool ParticleLayer::InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after)
{
    const bool inserted = GroupLayer::InsertLayer(layer, neighbour, after);
    Rebuild();
    return inserted;
}

bool ParticleLayer::Load(QV_IoStream& stream)
{
    // The children the particles show go first.
    for (Particle& particle : fParticles)
        particle.child = nullptr;
    // Set before the block is read: each child added would otherwise rebuild the particles from
    // settings that are only partly read.
    fLoading = true;
    const bool read = ReadGroupBlock(stream, [this, &stream](KavoBlockReader& word) {
        const ParticleKeyword* entry = FindKeywordEntry(kKeywords, word.Keyword());
        if (!entry)
            return OwnKeyword::kNotMine;
        return entry->read(*this, stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
    // Cleared before Rebuild, which would otherwise do nothing, and cleared after a failed read as
    // well.
    fLoading = false;
    // Capped only now, because the two keywords may come in either order. With 20 previewed and a
    // count of 5, 5 are previewed.
    fPreviewParticles = std::min(fPreviewParticles, fNumParticles);
    // A count of 250 replaces an array of 100 with 250 blank records; a count of 50 keeps all 100.
    // Without this the count could run past the array.
    if (fNumParticles > static_cast<int32_t>(fParticles.size()))
        fParticles.assign(static_cast<size_t>(fNumParticles), Particle());
    // Runs after a failed read too, so the particles match whatever settings and children were
    // taken in.
    Rebuild();
    return read;
}

// Writes the settings and children only. The opening and closing braces carry a tab here, unlike
// those of MeshLayer::Save.
void ParticleLayer::Save(QV_IoStream& stream)
{
    SetChildrenFrame(0);
    stream.WriteString("\t{");
    stream.WriteNewline();
    WriteValues(stream);
    WriteFlagLine(stream, "expanded", fExpanded);
    WriteIntLine(stream, "num_particles", fNumParticles);
    WriteIntLine(stream, "preview_particles", fPreviewParticles);
    WriteIntLine(stream, "particle_lifetime", fLifetime);
    WriteIntLine(stream, "seed", fSeed);
    WriteFlagLine(stream, "orient_particles", fOrientParticles);
    WriteFlagLine(stream, "free_floating", fFreeFloating);
    WriteFlagLine(stream, "evenly_spaced", fEvenlySpaced);
    WriteFlagLine(stream, "random_start_time", fRandomStart);
    // The older source_w, source_h and source_d become one line in that order; the defaults give
    // 0.1, 0.1 and 0.
    BeginLine(stream, "source_shape");
    stream.WriteFloat(fSourceWidth);
    stream.WriteSpace();
    stream.WriteFloat(fSourceHeight);
    stream.WriteSpace();
    stream.WriteFloat(fSourceDepth);
    stream.WriteNewline();
    WriteFloatLine(stream, "start_dir", fStartDir);
    WriteFloatLine(stream, "start_spread", fStartSpread);
    WriteFloatLine(stream, "velocity", fVelocity);
    WriteFloatLine(stream, "velocity_spread", fVelocitySpread);
    WriteFloatLine(stream, "accel_angle", fAccelAngle);
    WriteFloatLine(stream, "accel_rate", fAccelRate);
    WriteFlagLine(stream, "start_full", fStartFull);
    // No newline is written here, since the saved channel ends its own line.
    BeginLine(stream, "particle_activation");
    fActivation.Save(stream);
    // The children go inside this layer's braces, after all its settings.
    WriteChildren(stream);
    stream.WriteString("\t}");
    stream.WriteNewline();
}

} // namespace kavo_v4

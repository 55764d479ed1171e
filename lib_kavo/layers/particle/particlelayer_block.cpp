// ParticleLayer: the particle block in the document text, with the blocks of its children inside.
#include "lib_kavo/layers/particle/particlelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::WriteWordLine;
using KavoLines::WriteIntLine;

constexpr const char* kSourceName = "particlelayer";
constexpr int32_t kNoWordSite = 89;
constexpr int32_t kChildSite = 125;

using P = ParticleLayer;

// Each particle holds a record and a memory stream: a count no document holds is refused
// before anything is made for it.
bool ReadNumParticles(ParticleLayer& layer, QV_IoStream& stream, int32_t&)
{
    int32_t count = 0;
    if (!stream.ReadInt(count) || count < 0 || count > ParticleLayer::kMostParticles)
        return false;
    layer.fNumParticles = count;
    return true;
}

// Frame 0 steps every particle through a whole lifetime.
bool ReadLifetime(ParticleLayer& layer, QV_IoStream& stream, int32_t&)
{
    int32_t lifetime = 0;
    if (!stream.ReadInt(lifetime) || lifetime > ParticleLayer::kLongestLifetime)
        return false;
    layer.fLifetime = lifetime;
    return true;
}

} // namespace

// The group's own fields are not part of the block: only "expanded" is shared, as a field of
// the particle layer's own.
const KavoFieldTable<ParticleLayer>& ParticleLayer::OwnFields()
{
    static const KavoField<ParticleLayer> kFields[] = {
        {"expanded", 101, FieldAt<&P::fExpanded>},
        {"num_particles", 103, FieldAt<&P::fNumParticles>, {}, 0, nullptr, ReadNumParticles},
        {"preview_particles", 104, FieldAt<&P::fPreviewParticles>},
        {"particle_lifetime", 105, FieldAt<&P::fLifetime>, {}, 0, nullptr, ReadLifetime},
        {"seed", 106, FieldAt<&P::fSeed>},
        {"orient_particles", 107, FieldAt<&P::fOrientParticles>},
        {"free_floating", 108, FieldAt<&P::fFreeFloating>},
        {"evenly_spaced", 109, FieldAt<&P::fEvenlySpaced>},
        {"random_start_time", 110, FieldAt<&P::fRandomStart>},
        {"source_shape", 111, FieldAt<&P::fSourceShape>},
        {"start_dir", 112, FieldAt<&P::fStartDir>},
        {"start_spread", 113, FieldAt<&P::fStartSpread>},
        {"velocity", 114, FieldAt<&P::fVelocity>},
        {"velocity_spread", 115, FieldAt<&P::fVelocitySpread>},
        {"damping", 116, FieldAt<&P::fDamping>},
        {"accel_angle", 117, FieldAt<&P::fAccelAngle>},
        {"accel_rate", 118, FieldAt<&P::fAccelRate>},
        {"start_full", 119, FieldAt<&P::fStartFull>},
        // The keyword line ends with a blank, as files have always had it. The emission reads the
        // channel at each frame it plays, so the channel is never moved to a frame.
        {"particle_activation ", 121, FieldAt<&P::fParticleActivation>, {0}, 0, nullptr, nullptr, nullptr,
         FIELD_NOT_FRAMED},
    };
    static const KavoFieldTable<ParticleLayer> table(kFields);
    return table;
}

void ParticleLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### particle layer values");
    OwnFields().WriteRows(*this, stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### sub-layers");
    for (KavoLayer* child : fLayers) {
        WriteIntLine(stream, "layer_type ", child->LayerType());
        child->Save(stream);
    }
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

bool ParticleLayer::Load(QV_IoStream& stream)
{
    BlockNesting level;
    fReading = true;
    ClearPoses();
    DeleteAllChildren();
    const bool read = ReadBlock(stream);
    fReading = false;
    // Children were added without sorting; one sort of them all.
    FullDepthSort(nullptr);
    if (!read)
        return false;
    FinalizeSettings();
    return true;
}

bool ParticleLayer::ReadBlock(QV_IoStream& stream)
{
    // A keyword neither reader knows is reported without ending the block.
    return ReadLayerBlock(
        stream, kSourceName, kNoWordSite,
        [&](KavoBlockReader& words) {
            if (words.Is("layer_type"))
                return ReadChild(stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
            return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
        },
        false);
}

bool ParticleLayer::ReadChild(QV_IoStream& stream)
{
    int32_t type = 0;
    if (!stream.ReadInt(type) || BlockNesting::Full()) {
        KavoRecordIO::StoreReadError(stream, kSourceName, kChildSite);
        return false;
    }
    KavoLayer* child = CreateLayerOfType(type);
    if (!child->Load(stream) || !AddLayer(child, false)) {
        delete child;
        // The child's own failure is stored first and stays the one reported.
        KavoRecordIO::StoreReadError(stream, kSourceName, kChildSite);
        return false;
    }
    return true;
}

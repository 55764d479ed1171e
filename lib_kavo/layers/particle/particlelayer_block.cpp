// ParticleLayer: the particle block in the document text, with the blocks of its children inside.
#include "lib_kavo/layers/particle/particlelayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteWordLine;
using KavoLines::WriteFlagLine;
using KavoLines::WriteIntLine;
using KavoLines::WriteFloatLine;

constexpr const char* kSourceName = "particlelayer";
constexpr int32_t kNoWordSite = 89;
constexpr int32_t kChildSite = 125;

using ParticleReader = bool (*)(ParticleLayer& layer, QV_IoStream& stream);

struct ParticleKeyword {
    const char* keyword;
    int32_t site;
    ParticleReader read;
};

template <auto Field>
bool ReadValueField(ParticleLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

bool ReadExpanded(ParticleLayer& layer, QV_IoStream& stream)
{
    return stream.ReadBool(layer.fExpanded);
}

// Each particle holds a record and a memory stream: a count no document holds is refused
// before anything is made for it.
bool ReadNumParticles(ParticleLayer& layer, QV_IoStream& stream)
{
    int32_t count = 0;
    if (!stream.ReadInt(count) || count < 0 || count > ParticleLayer::kMostParticles)
        return false;
    layer.fNumParticles = count;
    return true;
}

// Frame 0 steps every particle through a whole lifetime.
bool ReadLifetime(ParticleLayer& layer, QV_IoStream& stream)
{
    int32_t lifetime = 0;
    if (!stream.ReadInt(lifetime) || lifetime > ParticleLayer::kLongestLifetime)
        return false;
    layer.fLifetime = lifetime;
    return true;
}

bool ReadSourceShape(ParticleLayer& layer, QV_IoStream& stream)
{
    return stream.ReadVector3(layer.fSourceShape);
}

bool ReadActivation(ParticleLayer& layer, QV_IoStream& stream)
{
    return layer.fParticleActivation.Load(stream, true);
}

const ParticleKeyword kParticleKeywords[] = {
    {"expanded", 101, ReadExpanded},
    {"num_particles", 103, ReadNumParticles},
    {"preview_particles", 104, ReadValueField<&ParticleLayer::fPreviewParticles>},
    {"particle_lifetime", 105, ReadLifetime},
    {"seed", 106, ReadValueField<&ParticleLayer::fSeed>},
    {"orient_particles", 107, ReadValueField<&ParticleLayer::fOrientParticles>},
    {"free_floating", 108, ReadValueField<&ParticleLayer::fFreeFloating>},
    {"evenly_spaced", 109, ReadValueField<&ParticleLayer::fEvenlySpaced>},
    {"random_start_time", 110, ReadValueField<&ParticleLayer::fRandomStart>},
    {"source_shape", 111, ReadSourceShape},
    {"start_dir", 112, ReadValueField<&ParticleLayer::fStartDir>},
    {"start_spread", 113, ReadValueField<&ParticleLayer::fStartSpread>},
    {"velocity", 114, ReadValueField<&ParticleLayer::fVelocity>},
    {"velocity_spread", 115, ReadValueField<&ParticleLayer::fVelocitySpread>},
    {"damping", 116, ReadValueField<&ParticleLayer::fDamping>},
    {"accel_angle", 117, ReadValueField<&ParticleLayer::fAccelAngle>},
    {"accel_rate", 118, ReadValueField<&ParticleLayer::fAccelRate>},
    {"start_full", 119, ReadValueField<&ParticleLayer::fStartFull>},
    {"particle_activation", 121, ReadActivation},
};

} // namespace

void ParticleLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### particle layer values");
    WriteFlagLine(stream, "expanded ", fExpanded);
    WriteIntLine(stream, "num_particles ", fNumParticles);
    WriteIntLine(stream, "preview_particles ", fPreviewParticles);
    WriteIntLine(stream, "particle_lifetime ", fLifetime);
    WriteIntLine(stream, "seed ", fSeed);
    WriteFlagLine(stream, "orient_particles ", fOrientParticles);
    WriteFlagLine(stream, "free_floating ", fFreeFloating);
    WriteFlagLine(stream, "evenly_spaced ", fEvenlySpaced);
    WriteFlagLine(stream, "random_start_time ", fRandomStart);
    BeginLine(stream, "source_shape ");
    stream.WriteFloat(fSourceShape.x);
    stream.WriteSpace();
    stream.WriteFloat(fSourceShape.y);
    stream.WriteSpace();
    stream.WriteFloat(fSourceShape.z);
    stream.WriteNewline();
    WriteFloatLine(stream, "start_dir ", fStartDir);
    WriteFloatLine(stream, "start_spread ", fStartSpread);
    WriteFloatLine(stream, "velocity ", fVelocity);
    WriteFloatLine(stream, "velocity_spread ", fVelocitySpread);
    WriteFloatLine(stream, "damping ", fDamping);
    WriteFloatLine(stream, "accel_angle ", fAccelAngle);
    WriteFloatLine(stream, "accel_rate ", fAccelRate);
    WriteFlagLine(stream, "start_full ", fStartFull);
    // The keyword line ends with a blank, as files have always had it.
    WriteWordLine(stream, "particle_activation ");
    fParticleActivation.Save(stream, true);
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
            return ReadTableKeyword(kParticleKeywords, *this, stream, words.Keyword(), kSourceName);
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

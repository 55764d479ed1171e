// MeshLayer: the vector layer's block of the document text.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

namespace {

constexpr const char* kSourceName = "meshlayer";
constexpr int32_t kNoWordSite = 191;
// Gap filling was first stored in format 14.
constexpr int32_t kGapFillingVersion = 14;

using M = MeshLayer;

// The mesh reads with its clean-up, as every mesh from a document does.
bool ReadMesh(MeshLayer& layer, QV_IoStream& stream, int32_t&)
{
    return layer.fMesh.Load(stream, false);
}

// Nothing more is written once a write has failed.
void WriteWordLine(QV_IoStream& stream, const char* word)
{
    if (stream.HasWriteError())
        return;
    KavoLines::BeginLine(stream, word);
    stream.WriteNewline();
}

void WriteMesh(MeshLayer& layer, QV_IoStream& stream)
{
    WriteWordLine(stream, "mesh");
    if (!stream.HasWriteError())
        layer.fMesh.Save(stream);
}

} // namespace

const KavoFieldTable<MeshLayer>& MeshLayer::OwnFields()
{
    // After the generic fields, in the order of writing. The layer's channels are those of its
    // points, curves and shapes, reached through its channel table (meshlayer_channels).
    static const KavoField<MeshLayer> kFields[] = {
        {"noisy_shapes", 203, FieldAt<&M::fNoisyShapes>},
        {"noisy_lines", 204, FieldAt<&M::fNoisyLines>},
        {"animated_noise", 205, FieldAt<&M::fAnimatedNoise>},
        {"extra_sketchy", 206, FieldAt<&M::fExtraSketchy>},
        {"noise_amp", 207, FieldAt<&M::fNoiseAmp>},
        {"noise_scale", 208, FieldAt<&M::fNoiseScale>},
        {"extra_lines", 209, FieldAt<&M::fExtraLines>},
        {"gap_filling", 210, FieldAt<&M::fGapFilling>},
        {"exclude_lines_from_mask", 211, FieldAt<&M::fExcludeLinesFromMask>},
        {"fill_texture", 216, FieldAt<&M::fFillTexture>},
        {"line_texture", 222, FieldAt<&M::fLineTexture>},
        {"3d_mode", 212, FieldAt<&M::f3DMode>},
        {"3d_options", 234, RecordAt<&M::f3DOptions>},
        {"mesh", 228, nullptr, {}, 0, nullptr, ReadMesh, WriteMesh},
    };
    static const KavoFieldTable<MeshLayer> table(kFields);
    return table;
}

void MeshLayer::ResetForLoad(int32_t version)
{
    if (version < kGapFillingVersion)
        fGapFilling = KavoGlobals::GapFilling;
    fFlatCache = -1;
    ClearPoses();
    fFillTextureImage.Free();
    fLineTextureImage.Free();
    fMesh.Empty();
    Purge3DLayer();
}

bool MeshLayer::Load(QV_IoStream& stream)
{
    ResetForLoad(stream.Version());
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
    });
}

void MeshLayer::Save(QV_IoStream& stream)
{
    if (stream.HasWriteError())
        return;
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    if (!stream.HasWriteError())
        WriteGenericValues(stream);
    WriteWordLine(stream, "### mesh layer values");
    OwnFields().WriteRows(*this, stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

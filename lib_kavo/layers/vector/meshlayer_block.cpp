// MeshLayer: the vector layer's block of the document text.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

namespace {

using KavoLines::BeginLine;

constexpr const char* kSourceName = "meshlayer";
constexpr int32_t kNoWordSite = 191;
// Gap filling was first stored in format 14.
constexpr int32_t kGapFillingVersion = 14;

// One keyword of the layer's own section: the site it reports and how its value is read.
struct MeshKeyword {
    const char* keyword;
    int32_t site;
    bool (*read)(MeshLayer& layer, QV_IoStream& stream);
};

template <auto Field>
bool ReadField(MeshLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

// The mesh reads with its clean-up, as every mesh from a document does.
bool ReadMesh(MeshLayer& layer, QV_IoStream& stream)
{
    return layer.fMesh.Load(stream, false);
}

bool ReadOptions(MeshLayer& layer, QV_IoStream& stream)
{
    return layer.f3DOptions.Load(stream);
}

const MeshKeyword kKeywords[] = {
    {"noisy_shapes", 203, ReadField<&MeshLayer::fNoisyShapes>},
    {"noisy_lines", 204, ReadField<&MeshLayer::fNoisyLines>},
    {"animated_noise", 205, ReadField<&MeshLayer::fAnimatedNoise>},
    {"extra_sketchy", 206, ReadField<&MeshLayer::fExtraSketchy>},
    {"noise_amp", 207, ReadField<&MeshLayer::fNoiseAmp>},
    {"noise_scale", 208, ReadField<&MeshLayer::fNoiseScale>},
    {"extra_lines", 209, ReadField<&MeshLayer::fExtraLines>},
    {"gap_filling", 210, ReadField<&MeshLayer::fGapFilling>},
    {"exclude_lines_from_mask", 211, ReadField<&MeshLayer::fExcludeLinesFromMask>},
    {"3d_mode", 212, ReadField<&MeshLayer::f3DMode>},
    {"fill_texture", 216, ReadField<&MeshLayer::fFillTexture>},
    {"line_texture", 222, ReadField<&MeshLayer::fLineTexture>},
    {"mesh", 228, ReadMesh},
    {"3d_options", 234, ReadOptions},
};

// Every line checks the stream first: nothing more is written once a write has failed.
void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag)
{
    if (stream.HasWriteError())
        return;
    BeginLine(stream, keyword);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteNewline();
}

void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    if (stream.HasWriteError())
        return;
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteInt(value);
    stream.WriteNewline();
}

void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value)
{
    if (stream.HasWriteError())
        return;
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteFloat(value);
    stream.WriteNewline();
}

void WritePathLine(QV_IoStream& stream, const char* keyword, const QV_Path& path)
{
    if (stream.HasWriteError())
        return;
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WritePath(path.Buffer());
    stream.WriteNewline();
}

void WriteWordLine(QV_IoStream& stream, const char* word)
{
    if (stream.HasWriteError())
        return;
    BeginLine(stream, word);
    stream.WriteNewline();
}

} // namespace

void MeshLayer::ResetForLoad(int32_t version)
{
    if (version < kGapFillingVersion)
        fGapFilling = KavoGlobals::GapFilling;
    fFlatCache = -1;
    ClearPoses();
    fFillTextureImage.Free();
    fLineTextureImage.Free();
    fMesh.Empty();
    delete f3DProxy;
    f3DProxy = nullptr;
    fBuildMesh = nullptr;
}

bool MeshLayer::Load(QV_IoStream& stream)
{
    ResetForLoad(stream.Version());
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return ReadTableKeyword(kKeywords, *this, stream, words.Keyword(), kSourceName);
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
    WriteFlagLine(stream, "noisy_shapes", fNoisyShapes);
    WriteFlagLine(stream, "noisy_lines", fNoisyLines);
    WriteFlagLine(stream, "animated_noise", fAnimatedNoise);
    WriteFlagLine(stream, "extra_sketchy", fExtraSketchy);
    WriteFloatLine(stream, "noise_amp", fNoiseAmp);
    WriteFloatLine(stream, "noise_scale", fNoiseScale);
    WriteIntLine(stream, "extra_lines", fExtraLines);
    WriteFlagLine(stream, "gap_filling", fGapFilling);
    WriteFlagLine(stream, "exclude_lines_from_mask", fExcludeLinesFromMask);
    WritePathLine(stream, "fill_texture", fFillTexture);
    WritePathLine(stream, "line_texture", fLineTexture);
    WriteIntLine(stream, "3d_mode", f3DMode);
    WriteWordLine(stream, "3d_options");
    if (!stream.HasWriteError())
        f3DOptions.Save(stream);
    WriteWordLine(stream, "mesh");
    if (!stream.HasWriteError())
        fMesh.Save(stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

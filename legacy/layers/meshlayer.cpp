// kavo_v4::MeshLayer: its older block, its current block and the layer at a frame.
#include "legacy/layers/meshlayer.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

// The current vector layer's type number.
constexpr int32_t kMeshLayerType = 1;

struct MeshKeyword {
    const char* keyword;
    bool (*read)(MeshLayer& layer, QV_IoStream& stream);
};

template <auto Field>
bool ReadField(MeshLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

bool ReadNoiseValues(MeshLayer& layer, QV_IoStream& stream)
{
    return stream.ReadFloat(layer.fNoiseAmp) && stream.ReadFloat(layer.fNoiseScale);
}

bool ReadMesh(MeshLayer& layer, QV_IoStream& stream)
{
    return layer.fMesh.LoadAfterKeyword(stream);
}

const MeshKeyword kKeywords[] = {
    {"noisy_shapes", ReadField<&MeshLayer::fNoisyShapes>},
    {"noisy_lines", ReadField<&MeshLayer::fNoisyLines>},
    {"animated_noise", ReadField<&MeshLayer::fAnimatedNoise>},
    {"noise_values", ReadNoiseValues},
    {"extra_lines", ReadField<&MeshLayer::fExtraLines>},
    {"cMesh", ReadMesh},
};

void WriteLine(QV_IoStream& stream, const char* keyword)
{
    stream.WriteString("\t");
    stream.WriteString(keyword);
}

} // namespace

MeshLayer::MeshLayer()
    : fNoisyShapes(false)
    , fNoisyLines(false)
    , fAnimatedNoise(false)
    , fNoiseAmp(0.033333335f)
    , fNoiseScale(0.13333334f)
    , fExtraLines(0)
{
}

int32_t MeshLayer::LayerType() const
{
    return kMeshLayerType;
}

bool MeshLayer::Load(QV_IoStream& stream)
{
    fMesh.Empty();
    return ReadBlock(stream, [this, &stream](KavoBlockReader& word) {
        const MeshKeyword* entry = FindKeywordEntry(kKeywords, word.Keyword());
        if (!entry)
            return OwnKeyword::kNotMine;
        return entry->read(*this, stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
}

void MeshLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("{");
    stream.WriteNewline();
    WriteValues(stream);
    WriteLine(stream, "noisy_shapes ");
    KavoRecordIO::WriteFlag(stream, fNoisyShapes);
    stream.WriteNewline();
    WriteLine(stream, "noisy_lines ");
    KavoRecordIO::WriteFlag(stream, fNoisyLines);
    stream.WriteNewline();
    WriteLine(stream, "animated_noise ");
    KavoRecordIO::WriteFlag(stream, fAnimatedNoise);
    stream.WriteNewline();
    WriteLine(stream, "noise_amp ");
    stream.WriteFloat(fNoiseAmp);
    stream.WriteNewline();
    WriteLine(stream, "noise_scale ");
    stream.WriteFloat(fNoiseScale);
    stream.WriteNewline();
    WriteLine(stream, "extra_lines ");
    stream.WriteInt(fExtraLines);
    stream.WriteNewline();
    WriteLine(stream, "mesh");
    stream.WriteNewline();
    if (!stream.HasWriteError())
        fMesh.Save(stream);
    stream.WriteString("}");
    stream.WriteNewline();
}

void MeshLayer::SetCurFrame(int32_t frame)
{
    if (frame == fCurFrame)
        return;
    fMesh.SetFrame(frame);
    fCurFrame = frame;
}

int32_t MeshLayer::AnimDuration() const
{
    return std::max(fMesh.AnimDuration(), KavoLayer::AnimDuration());
}

} // namespace kavo_v4

// Mesh3DLayer: the 3D layer's block of the document text.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

constexpr const char* kSourceName = "mesh3dlayer";
constexpr int32_t kNoWordSite = 859;
// From this version on the stored mesh is the model; older documents read the model file again.
constexpr int32_t kStoredMeshVersion = 20;

struct Mesh3DKeyword {
    const char* keyword;
    int32_t site;
    bool (*read)(Mesh3DLayer& layer, QV_IoStream& stream);
};

bool ReadSourceMesh(Mesh3DLayer& layer, QV_IoStream& stream)
{
    return stream.ReadPath(layer.fSourceMesh);
}

bool ReadOptions(Mesh3DLayer& layer, QV_IoStream& stream)
{
    return layer.f3DOptions.Load(stream);
}

bool ReadEdgeOffset(Mesh3DLayer& layer, QV_IoStream& stream)
{
    return stream.ReadFloat(layer.fEdgeOffset);
}

// A keyword of older documents: its value is read and dropped.
bool ReadOldResetZ(Mesh3DLayer&, QV_IoStream& stream)
{
    bool ignored = false;
    return stream.ReadBool(ignored);
}

bool ReadMesh(Mesh3DLayer& layer, QV_IoStream& stream)
{
    return layer.fMesh.Load(stream);
}

const Mesh3DKeyword kKeywords[] = {
    {"external_model", 873, ReadSourceMesh},
    {"3d_options", 883, ReadOptions},
    {"edge_offset", 887, ReadEdgeOffset},
    {"reset_z", 888, ReadOldResetZ},
    {"mesh", 892, ReadMesh},
};

// Nothing more is written once a write has failed.
void WriteWordLine(QV_IoStream& stream, const char* word)
{
    if (stream.HasWriteError())
        return;
    stream.WriteIndent();
    stream.WriteString(word);
    stream.WriteNewline();
}

} // namespace

bool Mesh3DLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    const bool read = ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return ReadTableKeyword(kKeywords, *this, stream, words.Keyword(), kSourceName);
    });
    if (read && stream.Version() < kStoredMeshVersion) {
        if (!fSourceMesh.IsEmpty()) {
            QV_Path path = fSourceMesh;
            SetSourceMesh(path.Buffer());
        }
        scaleCompensation = false;
    }
    return read;
}

void Mesh3DLayer::Save(QV_IoStream& stream)
{
    if (stream.HasWriteError())
        return;
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    if (!stream.HasWriteError())
        WriteGenericValues(stream);
    WriteWordLine(stream, "### mesh3d layer values");
    if (!stream.HasWriteError()) {
        stream.WriteIndent();
        stream.WriteString("external_model");
        stream.WriteSpace();
        stream.WritePath(fSourceMesh.Buffer());
        stream.WriteNewline();
    }
    WriteWordLine(stream, "3d_options");
    if (!stream.HasWriteError())
        f3DOptions.Save(stream);
    if (!stream.HasWriteError()) {
        stream.WriteIndent();
        stream.WriteString("edge_offset");
        stream.WriteSpace();
        stream.WriteFloat(fEdgeOffset);
        stream.WriteNewline();
    }
    WriteWordLine(stream, "mesh");
    if (!stream.HasWriteError())
        fMesh.Save(stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

// Mesh3DLayer: the 3D layer's block of the document text.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

constexpr const char* kSourceName = "mesh3dlayer";
constexpr int32_t kNoWordSite = 859;
// From this version on the stored mesh is the model; older documents read the model file again.
constexpr int32_t kStoredMeshVersion = 20;

using M = Mesh3DLayer;

// A keyword of older documents: its value is read and dropped, and never written.
bool ReadOldResetZ(Mesh3DLayer&, QV_IoStream& stream, int32_t&)
{
    bool ignored = false;
    return stream.ReadBool(ignored);
}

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

const KavoFieldTable<Mesh3DLayer>& Mesh3DLayer::OwnFields()
{
    // After the generic fields; the layer has no channels of its own.
    static const KavoField<Mesh3DLayer> kFields[] = {
        {"external_model", 873, FieldAt<&M::fSourceMesh>},
        {"3d_options", 883, RecordAt<&M::f3DOptions>},
        {"edge_offset", 887, FieldAt<&M::fEdgeOffset>},
        {"reset_z", 888, nullptr, {}, 0, nullptr, ReadOldResetZ},
        {"mesh", 892, RecordAt<&M::fMesh>},
    };
    static const KavoFieldTable<Mesh3DLayer> table(kFields);
    return table;
}

bool Mesh3DLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    const bool read = ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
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
    OwnFields().WriteRows(*this, stream);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

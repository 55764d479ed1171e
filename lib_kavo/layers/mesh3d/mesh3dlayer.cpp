// Mesh3DLayer: construction, the model file, the channel table and gathering the materials' files.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/mesh3d/k_material3d.h"

namespace {

// Places before the base's entries in the channel table.
constexpr int32_t kOwnEntries = 2;
// The quality bit of the editing overlay, which a 3D layer leaves off.
constexpr int32_t kOverlayQualityBit = 2;
// Bent as a whole by the parent skeleton's flexible binding.
constexpr int32_t kWholeModelBinding = -3;

// The extension as written, without lowering its case.
QV_String WrittenExtension(const QV_Path& path)
{
    QV_Path name(path.FileName());
    int32_t dot = name.FindLast('.');
    if (dot < 0)
        return QV_String();
    return name.Mid(dot + 1, name.Length());
}

void GatherMaterialFile(KavoLayer& layer, const char* folder, QV_Path& path)
{
    if (path.IsEmpty())
        return;
    const char* subKey = path.MimeCategory() == "video" ? "/Layers/Mesh3DLayer/Movies=Movies"
                                                         : "/Layers/Mesh3DLayer/Images=Images";
    layer.GatherFileInto(folder, subKey, path);
}

} // namespace

Mesh3DLayer::Mesh3DLayer()
    : fEdgeOffset(0.05f)
    , fMaxDrawFaces(10000)
    , fSourceLayer(nullptr)
    , fPickedFace(-1)
{
    qualityFlags &= ~kOverlayQualityBit;
    parentBone = kWholeModelBinding;
    scaleCompensation = false;
}

Mesh3DLayer::~Mesh3DLayer() = default;

int32_t Mesh3DLayer::LayerType() const
{
    return LT_3D;
}

void Mesh3DLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

void Mesh3DLayer::SetSourceMesh(const char* path)
{
    fSourceMesh = path ? path : "";
    // Only the lower-case extension reads: documents rely on "OBJ" paths being kept without
    // replacing the stored mesh.
    if (!fSourceMesh.IsEmpty() && WrittenExtension(fSourceMesh) == "obj")
        fMesh.ImportOBJ(fSourceMesh.Buffer());
}

int32_t Mesh3DLayer::CountRenderItems()
{
    return 1;
}

int32_t Mesh3DLayer::NumChannels()
{
    return kOwnEntries + KavoLayer::NumChannels();
}

void Mesh3DLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id >= kOwnEntries) {
        KavoLayer::GetChannelInfo(id - kOwnEntries, info);
        return;
    }
    info.Reset();
}

AnimChannel* Mesh3DLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id < kOwnEntries)
        return nullptr;
    return KavoLayer::Channel(id - kOwnEntries, sub, doc);
}

void Mesh3DLayer::GatherMedia(const char* folder)
{
    KavoLayer::GatherMedia(folder);
    if (!folder || !folder[0])
        return;
    for (int32_t i = 0; i < fMesh.CountMaterials(); ++i) {
        K_Material3D* material = fMesh.Material(i);
        if (!material)
            continue;
        GatherMaterialFile(*this, folder, material->texturePath);
        GatherMaterialFile(*this, folder, material->opacityPath);
    }
}

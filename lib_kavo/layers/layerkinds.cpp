// The layer kinds, one line each.
#include "lib_kavo/layers/layerkinds.h"

#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// Maps layer type numbers to names and factories through one constant table. Each entry carries
// the Make instance for its class, so a caller finds a kind by position or by number and creates
// the layer through it. A factory returns a plain new object, which the caller has to take over.
template <typename Layer>
KavoLayer* Make()
{
    return new Layer;
}

// The vector layer comes first: it stands for every unknown number.
const LayerKind kKinds[] = {
    {"MeshLayer", LT_VECTOR, Make<MeshLayer>},
    {"ImageLayer", LT_IMAGE, Make<ImageLayer>},
    {"GroupLayer", LT_GROUP, Make<GroupLayer>},
    {"BoneLayer", LT_BONE, Make<BoneLayer>},
    {"SwitchLayer", LT_SWITCH, Make<SwitchLayer>},
    {"ParticleLayer", LT_PARTICLE, Make<ParticleLayer>},
    {"NoteLayer", LT_NOTE, Make<NoteLayer>},
    {"Mesh3DLayer", LT_3D, Make<Mesh3DLayer>},
    {"AudioLayer", LT_AUDIO, Make<AudioLayer>},
    {"PatchLayer", LT_PATCH, Make<PatchLayer>},
};

} // namespace

int32_t CountLayerKinds()
{
    return static_cast<int32_t>(sizeof kKinds / sizeof kKinds[0]);
}

// The index is not checked and must lie from 0 to CountLayerKinds() - 1.
const LayerKind& LayerKindAt(int32_t index)
{
    return kKinds[index];
}

const LayerKind& FindLayerKind(int32_t type)
{
    for (const LayerKind& kind : kKinds) {
        if (kind.type == type)
            return kind;
    }
    // The returned kind's type can therefore differ from the one asked for; compare them to detect
    // an unknown number.
    return kKinds[0];
}

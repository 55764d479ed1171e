// kavo_v4::MeshLayer: the vector layer of older documents, its block with the "cMesh" drawing,
// written as the current vector layer's block.
#pragma once

#include <cstdint>

#include "legacy/layers/kavolayer.h"
#include "legacy/mesh/k_mesh.h"

namespace kavo_v4 {

// The noise settings are carried to the current block and used for nothing else.
class MeshLayer : public KavoLayer {
public:
    MeshLayer();

    int32_t LayerType() const override;
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;
    // Points follow their channels; binding to bones comes with a bone layer above.
    void SetCurFrame(int32_t frame) override;
    int32_t AnimDuration() const override;

    K_Mesh fMesh;
    bool fNoisyShapes;
    bool fNoisyLines;
    bool fAnimatedNoise;
    float fNoiseAmp;
    float fNoiseScale;
    int32_t fExtraLines;
};

} // namespace kavo_v4

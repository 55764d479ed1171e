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
    // The lines after the common ones: the noise settings and the mesh block.
    void WriteVectorLines(QV_IoStream& stream);
    bool Load(QV_IoStream& stream) override;
    // Points follow their channels; under a bone layer, away from frame 0, points bound to a
    // bone follow it and those bound to the whole skeleton follow its flexible binding.
    void SetCurFrame(int32_t frame) override;
    int32_t AnimDuration() const override;
    // The points' bones are renumbered with the layer's own.
    void DeleteParentBone(int32_t bone) override;

    K_Mesh fMesh;
    bool fNoisyShapes;
    bool fNoisyLines;
    bool fAnimatedNoise;
    float fNoiseAmp;
    float fNoiseScale;
    int32_t fExtraLines;

private:
    void FollowBones(K_Skeleton& skeleton, int32_t frame);
};

} // namespace kavo_v4

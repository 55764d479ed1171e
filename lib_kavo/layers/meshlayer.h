// The vector layer: one mesh of points, curves, shapes and point groups.
#pragma once

#include <cstdint>

#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/kavolayer.h"

// So far the vector layer holds its mesh and keeps the mesh's cached curve lengths from
// outliving a frame change.
class MeshLayer : public KavoLayer {
public:
    MeshLayer() = default;

    int32_t LayerType() const override;

    // Invalidates the cached length of every curve of the mesh.
    void SetCurFrame(int32_t frame);

    // The artwork, living as long as the layer.
    K_Mesh fMesh;
};

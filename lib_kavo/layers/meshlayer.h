// The vector layer: one mesh of points, curves, shapes and point groups.
#pragma once

#include <cstdint>

#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/kavolayer.h"

// Vector 3D modes.
enum {
    VECTOR3D_NONE = 0,
    VECTOR3D_EXTRUDE = 1,
    VECTOR3D_LATHE = 2,
    VECTOR3D_INFLATE = 3
};

// So far the vector layer holds its mesh and its 3D mode, and keeps the mesh's cached curve
// lengths from outliving a frame change; drawing, deformation and the block come with its own
// work.
class MeshLayer : public KavoLayer {
public:
    MeshLayer() = default;

    int32_t LayerType() const override;
    // Also invalidates the cached length of every curve of the mesh, then runs the layer script.
    void SetCurFrame(int32_t frame) override;

    // The artwork, living as long as the layer.
    K_Mesh fMesh;
    // How the shapes become a 3D model; VECTOR3D_NONE keeps them flat.
    int32_t f3DMode = VECTOR3D_NONE;
};

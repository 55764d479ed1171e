// A layer that shows a 3D model.
#pragma once

#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3doptions.h"

// So far the kind tells its type, holds its drawing options and runs its layer script after a
// frame change; its model and behaviour come with its own work.
class Mesh3DLayer : public KavoLayer {
public:
    Mesh3DLayer() = default;

    int32_t LayerType() const override;
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;

    // How the model is shaded and outlined.
    Mesh3DOptions f3DOptions;
};

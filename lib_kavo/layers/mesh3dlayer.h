// A layer that shows a 3D model.
#pragma once

#include "lib_kavo/layers/kavolayer.h"

// So far the kind only tells its type and runs its layer script after a frame change; its data
// and behaviour come with its own work.
class Mesh3DLayer : public KavoLayer {
public:
    Mesh3DLayer() = default;

    int32_t LayerType() const override;
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;
};

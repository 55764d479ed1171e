// A layer that redraws part of a vector layer above another.
#pragma once

#include "lib_kavo/layers/kavolayer.h"

// So far the kind only tells its type; its data and behaviour come with its own work.
class PatchLayer : public KavoLayer {
public:
    PatchLayer() = default;

    int32_t LayerType() const override;
};

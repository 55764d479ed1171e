// A group whose children are emitted as particles.
#pragma once

#include "lib_kavo/layers/grouplayer.h"

// So far the kind only tells its type; its data and behaviour come with its own work.
class ParticleLayer : public GroupLayer {
public:
    ParticleLayer() = default;

    int32_t LayerType() const override;
};

// ParticleLayer: its type.
#include "lib_kavo/layers/particlelayer.h"

int32_t ParticleLayer::LayerType() const
{
    return LT_PARTICLE;
}

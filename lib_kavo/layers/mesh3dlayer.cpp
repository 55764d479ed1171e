// Mesh3DLayer: its type.
#include "lib_kavo/layers/mesh3dlayer.h"

int32_t Mesh3DLayer::LayerType() const
{
    return LT_3D;
}

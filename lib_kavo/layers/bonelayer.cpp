// BoneLayer: its type.
#include "lib_kavo/layers/bonelayer.h"

int32_t BoneLayer::LayerType() const
{
    return LT_BONE;
}

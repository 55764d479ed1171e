// PatchLayer: its type.
#include "lib_kavo/layers/patchlayer.h"

int32_t PatchLayer::LayerType() const
{
    return LT_PATCH;
}

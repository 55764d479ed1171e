// KavoLayer: the layer base.
#include "lib_kavo/layers/kavolayer.h"

KavoLayer::~KavoLayer() = default;

int32_t KavoLayer::LayerType() const
{
    return LT_UNKNOWN;
}

// Mesh3DLayer: its type and its frame change.
#include "lib_kavo/layers/mesh3dlayer.h"

int32_t Mesh3DLayer::LayerType() const
{
    return LT_3D;
}

void Mesh3DLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

// PatchLayer: its type and its frame change.
#include "lib_kavo/layers/patchlayer.h"

int32_t PatchLayer::LayerType() const
{
    return LT_PATCH;
}

void PatchLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

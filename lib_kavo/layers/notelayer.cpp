// NoteLayer: its type and its frame change.
#include "lib_kavo/layers/notelayer.h"

int32_t NoteLayer::LayerType() const
{
    return LT_NOTE;
}

void NoteLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

// NoteLayer: its type.
#include "lib_kavo/layers/notelayer.h"

int32_t NoteLayer::LayerType() const
{
    return LT_NOTE;
}

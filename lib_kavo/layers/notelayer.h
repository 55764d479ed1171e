// A layer that shows a note on the canvas.
#pragma once

#include "lib_kavo/layers/kavolayer.h"

// So far the kind only tells its type; its data and behaviour come with its own work.
class NoteLayer : public KavoLayer {
public:
    NoteLayer() = default;

    int32_t LayerType() const override;
};

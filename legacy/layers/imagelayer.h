// kavo_v4::ImageLayer: the image layer of older documents: its picture's path and shape, read from
// its block and written as the current image block.
#pragma once

#include <cstdint>

#include "framework/core/streams/qv_path.h"
#include "legacy/layers/kavolayer.h"

namespace kavo_v4 {

// The shape's two numbers belong to the current image layer and pass through unchanged.
class ImageLayer : public KavoLayer {
public:
    ImageLayer();

    int32_t LayerType() const override;
    // Writes "image" and "shape" even when the block held neither.
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;

    QV_Path fImagePath;
    float fShapeWidth;
    float fShapeHeight;
};

} // namespace kavo_v4

// kavo_v4::SS_Texture: the image texture over the fill, as older documents store it.
#pragma once

#include <cstdint>

#include "framework/core/streams/qv_path.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Texture : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    // A path of 512 characters or more fails.
    bool Load(QV_IoStream& stream) override;
    // The path is written as it was read.
    void Save(QV_IoStream& stream) override;

    QV_Path fPath;
    // 0 tile, otherwise stretch.
    int32_t fFillMode = 0;
};

} // namespace kavo_v4

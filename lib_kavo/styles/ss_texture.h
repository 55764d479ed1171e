// SS_Texture: the older image texture, tiled or stretched over the shape.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Texture : public K_ShapeStyle {
public:
    SS_Texture();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    QV_Path fPath;
    // 0 tile, otherwise stretch.
    int32_t fFillMode;
};

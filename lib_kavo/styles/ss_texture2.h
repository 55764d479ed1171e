// SS_Texture2: an image or movie texture placed by the shape's effect handles.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Texture2 : public K_ShapeStyle {
public:
    SS_Texture2();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    bool IsPositionDependent() const override;
    bool HasEditorPreview() const override;

    QV_Path fPath;
    // 0 tile, otherwise show once.
    int32_t fFillMode;
};

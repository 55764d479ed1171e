// SS_Sketchy: the drawn coverage blurred and re-sharpened into rounded strokes.
#pragma once

#include "lib_kavo/styles/k_shapestyle.h"

class SS_Sketchy : public K_ShapeStyle {
public:
    SS_Sketchy();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Blur size, frame-height units.
    float fRadius;
};

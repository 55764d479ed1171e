// SS_AngledPen: the drawn coverage smeared along a flat pen nib held at an angle.
#pragma once

#include "lib_kavo/styles/k_shapestyle.h"

class SS_AngledPen : public K_ShapeStyle {
public:
    SS_AngledPen();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Half-length of the nib, frame-height units.
    float fRadius;
    // Direction of the nib, radians, counter-clockwise from +x with y up.
    float fAngle;
};

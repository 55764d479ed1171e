// SS_Spots: a staggered lattice of elliptic spots over the shape.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Spots : public K_ShapeStyle {
public:
    SS_Spots();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Lengths in frame-height units.
    float fSpotLength;
    float fSpotWidth;
    float fLengthSpacing;
    float fWidthSpacing;
    // Direction of the rows, radians.
    float fAngle;
    rgb_color fSpotColor;
};

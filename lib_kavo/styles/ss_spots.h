// SS_Spots: a staggered lattice of elliptic spots over the shape.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/styles/k_shapestyle.h"

// The steep alpha ramp that makes the blurred spot edges crisp again: 0 up to 64, 128 at 96,
// 255 from 128 on. Built once, shared by every spots effect.
const uint8_t* SpotsAlphaRamp();

class SS_Spots : public K_ShapeStyle {
public:
    SS_Spots();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Spots>& Fields();
    // Colours the drawn shape with the spots; the shape keeps its alpha. The pattern is laid
    // from the image's origin, so rect is not used.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;

    // Lengths in frame-height units.
    float fSpotLength;
    float fSpotWidth;
    float fLengthSpacing;
    float fWidthSpacing;
    // Direction of the rows, radians.
    float fAngle;
    rgb_color fSpotColor;
};

// SS_AngledPen: the drawn coverage smeared along a flat pen nib held at an angle.
#pragma once

#include "lib_kavo/styles/k_shapestyle.h"

// The 256 bytes that turn a smeared alpha into the pen's final alpha: 0 up to 15, then 10.2
// more per step, 255 from 40 on. Built once by the first pen, shared by every pen.
const uint8_t* AngledPenAlphaTable();

// Strokes running across the nib come out thick, strokes along it stay thin: the shape's
// alpha is averaged over the nib and made crisp again through the table. Colours never change.
class SS_AngledPen : public K_ShapeStyle {
public:
    SS_AngledPen();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_AngledPen>& Fields();
    // Works on the whole image; rect is not used.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;

    // The nib's half-length in pixels, before the kernel limits it to 1 ... 30, and its
    // direction in whole degrees, for a frame of the document's height at this scale.
    int32_t NibPixels(const KavoDoc& document, float scale) const;
    int32_t NibDegrees() const;

    // Half-length of the nib, frame-height units.
    float fRadius;
    // Direction of the nib, radians, counter-clockwise from +x with y up.
    float fAngle;
};

// SS_Sketchy: the drawn coverage blurred and re-sharpened into rounded strokes.
#pragma once

#include "lib_kavo/styles/k_shapestyle.h"

// The steep ramp that makes the blurred edge crisp again: 0 up to 56, 128 at 88, 255 from
// 120 on. Built once by the first sketchy effect, shared by all.
const uint8_t* SketchyAlphaRamp();

// Thin parts and corners melt into blobby strokes; only alpha changes, never colour.
class SS_Sketchy : public K_ShapeStyle {
public:
    SS_Sketchy();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Sketchy>& Fields();
    // Works on the whole image; rect is not used.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;

    // The box blur's size in pixels for a frame of the document's height at this scale: at
    // least 1, at most the blur's own limit of 256.
    int32_t BlurPixels(const KavoDoc& document, float scale) const;

    // Blur size, frame-height units.
    float fRadius;
};

// SS_Splotchy: the shape's colours mottled by smooth noise.
#pragma once

#include "lib_kavo/styles/k_shapestyle.h"

// No constructor of its own: whoever creates one (the factory, its editor) sets the three
// settings directly.
class SS_Splotchy : public K_ShapeStyle {
public:
    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Splotchy>& Fields();
    // Changes the colours inside rect; alpha stays. The pattern is taken at each pixel's place
    // inside rect, so it moves with the rect.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;

    // Amplitude of the colour change in 8-bit colour steps.
    int32_t fMagnitude = 0;
    // Size of the splotches, frame-height units.
    float fScale = 0.0f;
    // Lightness only, or red, green and blue separately.
    bool fMonochrome = false;
};

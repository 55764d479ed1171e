// SS_Crayon: the shape redrawn as a mass of short random crayon strokes.
#pragma once

#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

// The fields marked for render styles are set only on the transient crayons the vector layer
// makes for its crayon-like fill render styles; they are not saved.
class SS_Crayon : public K_ShapeStyle {
public:
    // The seed is drawn from the process's generator.
    SS_Crayon();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Stroke width, frame-height units.
    AnimVal fLineWidth;
    // Number of strokes relative to the shape's area, 0 .. 1.
    AnimVal fDensity;
    bool fEraseToBackground;
    // Reseed with fSeed on every render, so the strokes stay from frame to frame.
    bool fMinimizeRandomness;
    // Render styles.
    bool fEraseStrokesOff;
    bool fBrushStrokes;
    int32_t fStrokeAlpha;
    bool fHatching;
    int32_t fSeed;
};

// How a 3D model is shaded and outlined: the options record of 3D layers and of vector layers in 3D.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"

// Shading modes.
enum {
    SHADING_NONE = 0,
    SHADING_TOON = 1,
    SHADING_HATCHED = 2
};

// The values are those of a new 3D layer; the vector layer changes two of them.
struct Mesh3DOptions {
    Mesh3DOptions();

    // The options block: "[", one keyword line per field, "]". Reading takes the keywords in any
    // order and keeps the current value of a field that is missing; false at the first failure,
    // with the text in the stream.
    bool Load(QV_IoStream& stream);
    void Save(QV_IoStream& stream) const;

    int32_t fShadingMode;
    // Hatch strokes; 50 is the reference density.
    int32_t fShadingDensity;
    rgb_color fShadingColor;
    bool fSilhouetteEdges;
    bool fMaterialEdges;
    bool fCreaseEdges;
    // Radians.
    float fCreaseAngle;
    // Random overshoot of edge lines, as a fraction of the model's largest side.
    float fEdgeExtension;
    bool fBackfaceRemoval;
    // The depth buffer is cleared before the layer draws.
    bool fResetZ;
};

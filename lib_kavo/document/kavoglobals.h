// The application-wide preferences that channels, meshes, skeletons and styles read.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

// The application sets these at start-up from its preferences and writes them back at
// shut-down; the document model only reads them (and clears NewShapeProperties when it
// destroys that shape). The defaults are those of a freshly built application object.
struct KavoGlobals {
    // Mode of every new key and the answer for a frame without a key (INTERP_SMOOTH).
    static int32_t DefaultInterp;
    // Curve interpretation a new mesh takes (CURVE_INTERP_V7).
    static int32_t CurveInterpretation;
    // Whether new shapes and bones are named by their 1-based number.
    static bool AutoNaming;
    // The shape whose style new shapes take; not owned, null when unset.
    static K_Shape* NewShapeProperties;
    static rgb_color FillCol;
    static rgb_color LineCol;
    static float LineWidth;
};

// ShapeBuildOptions: the record that turns imported outlines and glyphs into a mesh's points, curves and shapes.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/forward.h"

// Owned by the caller, usually on its stack, for one import or one text insertion; the builders
// (above the model) fill fMesh through it. A point (x, y) in source units lands at
// fScale * (x, y) + fOffset.
struct ShapeBuildOptions {
    // A scale of 1e-6 or less becomes 1/4096.
    ShapeBuildOptions(int32_t frame, K_Mesh* mesh, float scale);

    float fScale;
    bool fSimplify = true;
    // Radians (12 degrees).
    float fSimplifyAngle = 0.2094395f;
    // Caps the samples of a cubic Bezier at 2.
    bool fLimitSamples = false;
    // The mesh's point count at the last move; -1 while no contour is open.
    int32_t fFirstPoint = -1;
    // The first curve begun since the field was last cleared; -1 when cleared.
    int32_t fFirstCurve = -1;
    QV_Vector2 fLastPoint;
    QV_Vector2 fOffset;
    QV_Vector2 fStartPoint;
    bool fFirstSegment = false;
    QV_Vector2 fFirstDirection;
    QV_Vector2 fLastDirection;
    int32_t fFrame;
    // Not owned.
    K_Mesh* fMesh;
    // The document's frame height in pixels, set by the caller; widths in pixels divide by it.
    int32_t fFrameHeight = 0;
};

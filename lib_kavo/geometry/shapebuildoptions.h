// ShapeBuildOptions: the record that turns imported outlines and glyphs into a mesh's points, curves and shapes.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

// Owned by the caller, usually on its stack, for one import or one text insertion; the builder
// operations fill fMesh through it. A point (x, y) in source units lands at
// fScale * (x, y) + fOffset; y is never flipped.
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

// Bits of a run's tag bytes in BuildCurveTo.
constexpr uint8_t BUILD_TAG_ON_CURVE = 1;
constexpr uint8_t BUILD_TAG_CUBIC = 2;

// The builder. Points are in source units; a negative cornerCos means 0.999. The results are
// mesh indices, -1 for none.

// Append false makes the point the mesh's pending lone point; corner marks the point before it.
void BuildAddPoint(ShapeBuildOptions* options, bool append, bool corner, float x, float y);
// Closes an open contour first.
void BuildMoveTo(ShapeBuildOptions* options, float x, float y);
void BuildLineTo(ShapeBuildOptions* options, bool smooth, float cornerCos, float x, float y);
// A run of n control points ending at its end point, one tag byte each; samples is the number
// of points taken inside one cubic segment.
void BuildCurveTo(ShapeBuildOptions* options, const QV_Vector2* points, int32_t n, const uint8_t* tags,
                  int32_t samples);
// The closed curve, or -1 when no contour was open or it got no point.
int32_t BuildClosePath(ShapeBuildOptions* options, float cornerCos);
// The curve left open, or -1.
int32_t BuildEndPath(ShapeBuildOptions* options);
// A shape over the curves firstCurve to lastCurve; a filled one skips curves of fewer than 3
// points. The line width in pixels is divided by fFrameHeight. Answers the shape's index.
int32_t BuildShape(ShapeBuildOptions* options, int32_t firstCurve, int32_t lastCurve, bool fillOn, bool outlineOn,
                   const rgb_color& fillColor, const rgb_color& lineColor, float lineWidthPixels);

// The pixel back end of curve strokes: thin Bezier strokes and tapered Bezier outlines.
#pragma once

#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/context/qv_paintstate.h"
#include "framework/graphics/forward.h"

// Control points are in pixels. A curve is flattened by the rule of bezierflattening.h with the
// state's segment length and largest segment count.
class QV_CurveStroker {
public:
    QV_CurveStroker(const QV_PaintState& state, QV_LineDrawer& lines, QV_ShapeSink& shapes);

    // The curve as straight pixel lines; a pen wider than 1 strokes it as a tapered outline of
    // the pen width over the whole curve instead.
    void DrawPixelBezier(const QV_Vector2 p[4]);

    // Fills the outline of a stroke whose width runs from startWidth to endWidth (smoothly, by
    // 3t^2 - 2t^3) over the part of the curve between the two parameters: start cap, left side,
    // end cap, right side back. A start <= 0 and an end >= 1 mean the whole curve.
    void StrokeTaperedBezier(const QV_Vector2 p[4], float startWidth, float endWidth, float startT, float endT);

private:
    const QV_PaintState& fState;
    QV_LineDrawer& fLines;
    QV_ShapeSink& fShapes;
};

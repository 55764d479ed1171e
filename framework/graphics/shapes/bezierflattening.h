// The rule that turns a cubic Bezier segment into straight pieces, shared by strokes and fills.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"

// Pieces for the cubic p[0..3]: with M the midpoint of the inner control points,
// n = trunc((|p0 - M| + |p3 - M|) / segmentLength), raised to even, then limited to
// 2 .. maxSegments (2 wins when maxSegments is below it). Broken input (NaN, a length of 0)
// gives maxSegments.
int32_t BezierSegmentCount(const QV_Vector2 p[4], float segmentLength, int32_t maxSegments);

// The Bernstein form at t: (1 - t)^3 p0 + 3t(1 - t)^2 p1 + 3t^2(1 - t) p2 + t^3 p3.
QV_Vector2 BezierPoint(const QV_Vector2 p[4], float t);

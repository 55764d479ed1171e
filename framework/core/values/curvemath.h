// Smooth steps, the smooth key-to-key curve, cubic Bezier points and tolerance compares.
#pragma once

#include "framework/core/values/qv_vector2.h"

// a + (b - a) * (3t^2 - 2t^3); t is not clamped.
float SmoothStep(float t, float a, float b);

// The value at time on the smooth curve from key1 to key2, each key a (time, value) pair.
// previous is the key before key1 and next the key after key2; they shape the tangents
// (Catmull-Rom, scaled by the segment's length), and one whose value equals that of its
// neighbouring key gives a flat end. The curve never leaves the range of the two key values.
float SmoothKeyValue(const QV_Vector2& key1, const QV_Vector2& key2, const QV_Vector2& previous,
                     const QV_Vector2& next, float time);

// |a - b| < tolerance, strictly.
bool NearlyEqual(float a, float b, float tolerance);

// The point at t of the cubic Bezier p0 .. p3.
QV_Vector2 BezierPoint(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2,
                       const QV_Vector2& p3, float t);

// Homogeneous points against the eye plane: clip values, cuts and cubic curves before the divide.
#pragma once

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"

// A projected world point (X, Y, Z, W) is in front of the eye when its clip value W - Z is not
// negative. Pieces that cross the plane are cut where the clip value is 0, by interpolating
// between the two ends before the divide by W.
inline float ClipValue(const QV_Vector4& point)
{
    return point.w - point.z;
}

// The point of a-b where the clip value passes 0; clipA and clipB are the ends' clip values
// and must differ.
QV_Vector4 CutAtEyePlane(const QV_Vector4& a, float clipA, const QV_Vector4& b, float clipB);

// The visible part of a-b: both ends visible (clip value >= threshold) leave it alone; one
// visible end keeps it and moves the other onto the eye plane; false when neither is visible.
bool KeepVisiblePart(QV_Vector4& a, QV_Vector4& b, float threshold);

// (X / W, Y / W); false when W is too small to divide by.
bool DivideByW(const QV_Vector4& point, QV_Vector2& pixel);

// The cubic Bezier on four homogeneous control points at t, before the divide.
QV_Vector4 HomogeneousBezierPoint(const QV_Vector4 p[4], float t);

// SVG transforms: the affine matrix of a graphic state and the transform attribute that builds it.
#pragma once

#include <string_view>

#include "framework/core/values/qv_vector2.h"

// x' = a x + c y + e, y' = b x + d y + f.
struct SvgMatrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;

    QV_Vector2 Apply(float x, float y) const { return QV_Vector2(a * x + c * y + e, b * x + d * y + f); }
};

// The matrix that applies right first, then left. False, leaving result alone, when an entry of
// the product would not be a finite float.
bool SvgMultiply(const SvgMatrix& left, const SvgMatrix& right, SvgMatrix& result);

// Joins each matrix, translate, scale and rotate of the list to the matrix, left to right, so
// that the list's transforms apply to a point before the matrix does (M := M x T). Other
// functions (skewX, skewY) are stepped over; a matrix with fewer than six numbers is ignored,
// surplus numbers are dropped, and a transform whose product would not be finite is ignored.
void SvgParseTransform(SvgMatrix& matrix, std::string_view text);

// 4 x 4 float matrices for row vectors, and fast math helpers.
//
// A point is a row vector transformed as p' = p · M, so the translation lies in elements 12 to 14
// (m[3][0], m[3][1], m[3][2]), and the product a · b applies a first, then b. (This is the
// transpose of the column-vector convention.) Every output may be one of the inputs.
#pragma once

#include "platform/brevik/brevik_export.h"

struct VERTEX {
    float x, y, z;
};

BREVIK_EXPORT void MAT_Identity(float m[4][4]);
BREVIK_EXPORT void MAT_Copy(const float source[4][4], float destination[4][4]);
// m becomes the translation by (x, y, z).
BREVIK_EXPORT void MAT_Translate(float m[4][4], float x, float y, float z);
// result = a · b: a applied first.
BREVIK_EXPORT void MAT_Concat4x4(const float a[4][4], const float b[4][4], float result[4][4]);
// Inverts the upper-left size x size part of m (size 1 to 4; the rest of the result is the
// identity's). Returns 0, or -1 for a singular matrix or another size, when inverse is left
// untouched.
BREVIK_EXPORT int MAT_Inverse(const float m[4][4], float inverse[4][4], int size);
// out[i] = (in[i], 1) · m for count vertices, divided by the resulting w when the matrix is
// projective (w neither 1 nor 0); out may be in.
BREVIK_EXPORT void MAT_VertTransform(const VERTEX* in, VERTEX* out, long count, const float m[4][4]);

// About 1/sqrt(x), within 0.2 % for positive x (an estimate refined by one Newton step). A zero
// gives a large finite value rather than a division by zero.
BREVIK_EXPORT float MATH_FastSqrtInv(float x);
// The angle of (x, y) in radians, as atan2.
BREVIK_EXPORT float MATH_atan2(float y, float x);

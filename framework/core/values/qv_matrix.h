// The 4x4 float transform used everywhere: column order, column vectors, translation in elements 12-14.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

// A homogeneous point x, y, z, w; the argument record of QV_Matrix::TransformVector4.
struct QV_Vector4 {
    float x, y, z, w;
};

// Element (row r, column c) is fElements[c * 4 + r]. Every building operation multiplies
// on the right, so the operation applied last is the first one a point goes through.
class QV_Matrix {
public:
    // A new matrix is the identity.
    QV_Matrix() { Identity(); }

    float& operator[](int32_t index) { return fElements[index]; }
    float operator[](int32_t index) const { return fElements[index]; }

    void Identity();
    void Set(const QV_Matrix& other);

    // this = this x other: other acts on points first.
    void Multiply(const QV_Matrix& other);
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    // Axis 0 (x), 1 (y) or 2 (z), angle in radians; any other axis changes nothing.
    void Rotate(int32_t axis, double angle);
    // Maps the near plane to depth +1 and the far plane to -1, so depth grows toward the viewer.
    void Perspective(float fovy, float nearZ, float farZ, float aspect);
    // Moves the eye to the origin and turns the target onto the negative z axis, without roll.
    void LookAt(const QV_Vector3& eye, const QV_Vector3& target);

    // Replaces the matrix by its inverse and returns true. When the determinant's magnitude is
    // below 0.000001 the matrix holds its adjugate instead and the result is false.
    bool Invert();
    float Determinant() const;
    // Replaces the matrix by its adjugate (transposed cofactors).
    void Adjugate();

    // Affine part only: no divide by w.
    void TransformPoint(QV_Vector3& point) const;
    // (x, y, z, 1) through the whole matrix; the incoming w is ignored.
    void TransformVector4(QV_Vector4& point) const;
    // (x, y, 0, 1) with the divide by w; a w below 0.000001 (negative ones too) scales by
    // 1000000 instead, and the results are limited to +-1e30.
    void Transform(QV_Vector2& point) const;
    // (x, y, z, 1) with the divide by w; a w of magnitude below 0.000001 scales by 10. No limit.
    void TransformHomo(QV_Vector3& point) const;

    float fElements[16];
};

// A 3D float vector, copied by value.
#pragma once

#include <cstdint>

class QV_Vector3 {
public:
    // Every element of an array of vectors starts at (0, 0, 0).
    QV_Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    QV_Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    QV_Vector3 Set(float px, float py, float pz);
    QV_Vector3 Set(const QV_Vector3& v);

    QV_Vector3 operator+=(const QV_Vector3& v);
    QV_Vector3 operator-=(const QV_Vector3& v);
    QV_Vector3 operator/=(float s);

    QV_Vector3 operator+(const QV_Vector3& v) const { return QV_Vector3(x + v.x, y + v.y, z + v.z); }
    QV_Vector3 operator-(const QV_Vector3& v) const { return QV_Vector3(x - v.x, y - v.y, z - v.z); }
    QV_Vector3 operator*(float s) const { return QV_Vector3(x * s, y * s, z * s); }
    QV_Vector3 operator/(float s) const { return QV_Vector3(x / s, y / s, z / s); }

    float Dot(const QV_Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // this × v, right-handed.
    QV_Vector3 Cross(const QV_Vector3& v) const;
    float Mag() const;
    float SquaredMag() const { return x * x + y * y + z * z; }

    // A length below 0.000001 normalises to (0, 0, 1).
    QV_Vector3 Norm() const;
    void NormMe();

    // Two unit vectors perpendicular to this one and to each other; a zero vector
    // gives the x and y axes.
    void GetOrthogonals(QV_Vector3& a, QV_Vector3& b) const;
    // Right-handed turn about axis 0 (x), 1 (y) or 2 (z), angle in radians;
    // any other axis leaves the vector as it is.
    void Rotate(int32_t axis, double angle);

    float x;
    float y;
    float z;
};

// The element initialiser for arrays of vectors: sets the element to (0, 0, 0).
void ZeroVector3(QV_Vector3& element);

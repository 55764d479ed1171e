// A 3D float vector, copied by value.
#include "framework/core/values/qv_vector3.h"

#include <cmath>

// Returns a copy, not a reference, so a call chained onto the result changes a temporary and not
// this vector.
QV_Vector3 QV_Vector3::Set(float px, float py, float pz)
{
    x = px;
    y = py;
    z = pz;
    return *this;
}

QV_Vector3 QV_Vector3::Set(const QV_Vector3& v)
{
    return Set(v.x, v.y, v.z);
}

QV_Vector3 QV_Vector3::operator+=(const QV_Vector3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

QV_Vector3 QV_Vector3::operator-=(const QV_Vector3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

QV_Vector3 QV_Vector3::operator/=(float s)
{
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

QV_Vector3 QV_Vector3::Cross(const QV_Vector3& v) const
{
    return QV_Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

float QV_Vector3::Mag() const
{
    return std::sqrt(x * x + y * y + z * z);
}

QV_Vector3 QV_Vector3::Norm() const
{
    QV_Vector3 result(*this);
    result.NormMe();
    return result;
}

void QV_Vector3::NormMe()
{
    float length = Mag();
    if (length < 0.000001f) {
        Set(0.0f, 0.0f, 1.0f);
        return;
    }
    float scale = 1.0f / length;
    x *= scale;
    y *= scale;
    z *= scale;
}

void QV_Vector3::GetOrthogonals(QV_Vector3& a, QV_Vector3& b) const
{
    // Past this exact test the largest component is not zero, so the division by it below is
    // defined.
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        a.Set(1.0f, 0.0f, 0.0f);
        b.Set(0.0f, 1.0f, 0.0f);
        return;
    }
    // Dividing by the largest component keeps a · v = 0 without blowing up.
    float absX = std::fabs(x);
    float absY = std::fabs(y);
    float absZ = std::fabs(z);
    // Ties go to x, then y. For (0, 0, 2) the last branch gives (-1, -1, 0), about (-0.707,
    // -0.707, 0) once normalised, and b becomes about (-0.707, 0.707, 0).
    if (absY <= absX && absZ <= absX)
        a.Set((y + z) / x, -1.0f, -1.0f);
    else if (absX <= absY && absZ <= absY)
        a.Set(-1.0f, (x + z) / y, -1.0f);
    else
        a.Set(-1.0f, -1.0f, (x + y) / z);
    a.NormMe();
    // Reads this vector after a has been written, so a must be a different object from this
    // vector.
    b = a.Cross(*this);
    b.NormMe();
}

void QV_Vector3::Rotate(int32_t axis, double angle)
{
    if (axis < 0 || axis > 2)
        return;
    float c = static_cast<float>(std::cos(angle));
    float s = static_cast<float>(std::sin(angle));
    // The old values are kept because each new component mixes two of them.
    float oldX = x;
    float oldY = y;
    float oldZ = z;
    if (axis == 0) {
        y = c * oldY - s * oldZ;
        z = s * oldY + c * oldZ;
    } else if (axis == 1) {
        // The minus sign sits on the other row than for axes 0 and 2: a quarter turn about y takes
        // (0, 0, 1) to (1, 0, 0) and (1, 0, 0) to (0, 0, -1).
        x = c * oldX + s * oldZ;
        z = c * oldZ - s * oldX;
    } else {
        x = c * oldX - s * oldY;
        y = s * oldX + c * oldY;
    }
}

void ZeroVector3(QV_Vector3& element)
{
    element.Set(0.0f, 0.0f, 0.0f);
}

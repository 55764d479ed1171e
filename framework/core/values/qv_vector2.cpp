// A 2D float vector, copied by value.
#include "framework/core/values/qv_vector2.h"

#include <cmath>

float QV_Vector2::Mag() const
{
    return std::sqrt(x * x + y * y);
}

QV_Vector2 QV_Vector2::Norm() const
{
    QV_Vector2 result(*this);
    result.NormMe();
    return result;
}

void QV_Vector2::NormMe()
{
    float length = Mag();
    if (length < 0.000001f) {
        x = 0.0f;
        y = 1.0f;
        return;
    }
    // One reciprocal serves both components: (3, 4) has length 5, so the scale is 0.2 and the
    // result about (0.6, 0.8).
    float scale = 1.0f / length;
    x *= scale;
    y *= scale;
}

void QV_Vector2::Rotate(double angle)
{
    float c = static_cast<float>(std::cos(angle));
    float s = static_cast<float>(std::sin(angle));
    // Both results are worked out before either field is written, because newY still needs the old
    // x.
    float newX = c * x - s * y;
    float newY = s * x + c * y;
    x = newX;
    y = newY;
}

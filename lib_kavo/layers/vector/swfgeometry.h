// The plane geometry the vector layer's SWF output shares between writing shapes and emitting
// their edges; internal to lib_kavo/layers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"

namespace SwfGeometry {

constexpr float kTiny = 1e-6f;
// Points farther out are pulled towards the target's centre before they are written.
constexpr float kFarCoordinate = 2048.0f;
// The largest coordinate written.
constexpr float kCoordinateLimit = 1638.0f;

inline bool Near(const QV_Vector2& a, const QV_Vector2& b)
{
    return std::fabs(a.x - b.x) < kTiny && std::fabs(a.y - b.y) < kTiny;
}

// Half away from zero; NaN gives 0 and huge values stop well inside the integer range.
inline int32_t RoundWhole(float value)
{
    if (std::isnan(value))
        return 0;
    const float limited = std::min(std::max(value, -1e9f), 1e9f);
    return static_cast<int32_t>(limited > 0.0f ? limited + 0.5f : limited - 0.5f);
}

inline float Clamp(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::min(std::max(value, -kCoordinateLimit), kCoordinateLimit);
}

inline QV_Vector2 Mapped(const QV_Matrix& matrix, QV_Vector2 point)
{
    matrix.Transform(point);
    return point;
}

inline QV_Vector2 Rotated(const QV_Vector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return QV_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

inline QV_Vector2 Unit(const QV_Vector2& v)
{
    const float length = v.Mag();
    return length < kTiny ? QV_Vector2(0.0f, 1.0f) : v / length;
}

inline QV_Vector2 LeftNormal(const QV_Vector2& v)
{
    return Unit(QV_Vector2(-v.y, v.x));
}

} // namespace SwfGeometry

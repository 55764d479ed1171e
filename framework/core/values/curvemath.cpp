// Smooth steps, the smooth key-to-key curve, cubic Bezier points and tolerance compares.
//
// Channels evaluate these for every frame of a document, and saved animations must replay
// identically, so where a step is rounded to float (or kept in double) is part of the result.
#include "framework/core/values/curvemath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFlatDifference = 0.000001;
// The tangent scale and the flat-end factor really are two different constants.
constexpr double kTangentScale = 0.333333;
constexpr float kFlatThird = 0.33333334f;

// Control value after key1. A neighbour at key2's time would divide by zero; it gets a flat start.
float StartControl(float t0, float y0, float t1, float y1, float t2, float y2)
{
    if (std::fabs(y1 - y0) < kFlatDifference)
        return y1 + (y1 - y0) * kFlatThird;
    if (t2 - t0 == 0.0f)
        return y1;
    return static_cast<float>(y1 + kTangentScale * (t2 - t1) * (y2 - y0) / (t2 - t0));
}

// Control value before key2; the mirror of StartControl.
float EndControl(float t1, float y1, float t2, float y2, float t3, float y3)
{
    if (std::fabs(y3 - y2) < kFlatDifference)
        return y2 - (y3 - y2) * kFlatThird;
    if (t3 - t1 == 0.0f)
        return y2;
    return static_cast<float>(y2 - kTangentScale * (t2 - t1) * (y3 - y1) / (t3 - t1));
}

} // namespace

float SmoothStep(float t, float a, float b)
{
    const double s = t;
    const float h = static_cast<float>(3.0 * s * s - 2.0 * s * s * s);
    return a + (b - a) * h;
}

float SmoothKeyValue(const QV_Vector2& key1, const QV_Vector2& key2, const QV_Vector2& previous,
                     const QV_Vector2& next, float time)
{
    const float t0 = previous.x, y0 = previous.y;
    const float t1 = key1.x, y1 = key1.y;
    const float t2 = key2.x, y2 = key2.y;
    const float t3 = next.x, y3 = next.y;

    // Two keys at one time have no span to cross; stay on the first.
    const float span = t2 - t1;
    const float s = span != 0.0f ? (time - t1) / span : 0.0f;

    float a, b;
    const float d = y2 - y1;
    if (std::fabs(d) < kFlatDifference) {
        a = y1 + d * kFlatThird;
        b = y2 - d * kFlatThird;
    } else {
        a = StartControl(t0, y0, t1, y1, t2, y2);
        b = EndControl(t1, y1, t2, y2, t3, y3);
    }
    const float low = std::min(y1, y2);
    const float high = std::max(y1, y2);
    a = std::min(std::max(a, low), high);
    b = std::min(std::max(b, low), high);

    const double v = s;
    const double u = 1.0 - v;
    const double value = u * u * u * y1 + 3.0 * v * u * u * a + 3.0 * v * v * u * b + v * v * v * y2;
    return static_cast<float>(value);
}

bool NearlyEqual(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

QV_Vector2 BezierPoint(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2,
                       const QV_Vector2& p3, float t)
{
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * t * u * u;
    const float w2 = 3.0f * t * t * u;
    const float w3 = t * t * t;
    return QV_Vector2(p0.x * w0 + p1.x * w1 + p2.x * w2 + p3.x * w3,
                      p0.y * w0 + p1.y * w1 + p2.y * w2 + p3.y * w3);
}

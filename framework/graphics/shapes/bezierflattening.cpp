// The rule that turns a cubic Bezier segment into straight pieces, shared by strokes and fills.
#include "framework/graphics/shapes/bezierflattening.h"

#include <algorithm>
#include <cmath>

int32_t BezierSegmentCount(const QV_Vector2 p[4], float segmentLength, int32_t maxSegments)
{
    const int32_t most = std::max(maxSegments, 2);
    QV_Vector2 middle = (p[1] + p[2]) * 0.5f;
    double length = static_cast<double>((p[0] - middle).Mag()) + static_cast<double>((p[3] - middle).Mag());
    double pieces = length / static_cast<double>(segmentLength);
    // Also catches NaN and the infinity of a zero segment length.
    if (!(pieces < static_cast<double>(most)))
        return most;
    int32_t count = static_cast<int32_t>(pieces);
    if (count & 1)
        count++;
    return std::min(std::max(count, 2), most);
}

QV_Vector2 BezierPoint(const QV_Vector2 p[4], float t)
{
    float u = 1.0f - t;
    float w0 = u * u * u;
    float w1 = 3.0f * t * u * u;
    float w2 = 3.0f * t * t * u;
    float w3 = t * t * t;
    return QV_Vector2(w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                      w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y);
}

// An integer rectangle with inclusive corners, and the segment clipping that line drawing uses.
#include "framework/core/values/qv_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/values/qv_vector2.h"

namespace {

int32_t RoundToInt32(float value)
{
    // Half away from zero; the clamp only matters where float rounding passes the int32 range.
    double rounded = std::round(static_cast<double>(value));
    if (!(rounded > std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

// The free coordinate of the moving end point p where the line from p toward q meets
// the edge at fixed coordinate edge. The integer form works in float, rounding the
// slope, the product and the sum to float, so clipped lines match pixel for pixel.
int32_t Interpolate(int32_t pFree, int32_t qFree, int32_t pFixed, int32_t qFixed, int32_t edge)
{
    float slope = static_cast<float>(int64_t(qFree) - pFree) / static_cast<float>(int64_t(qFixed) - pFixed);
    float product = slope * static_cast<float>(int64_t(edge) - pFixed);
    float sum = static_cast<float>(pFree) + product;
    return RoundToInt32(sum);
}

float Interpolate(float pFree, float qFree, float pFixed, float qFixed, float edge)
{
    float slope = (qFree - pFree) / (qFixed - pFixed);
    float product = slope * (edge - pFixed);
    return pFree + product;
}

// Each step only runs when the end points lie on different sides of its edge, so no
// step divides by zero. A step moves at most one end point; the result only rejects
// segments lying wholly beyond one edge, which is all line drawing needs.
template <typename Coord>
bool ClipSegment(Coord& ax, Coord& ay, Coord& bx, Coord& by, Coord left, Coord top, Coord right, Coord bottom)
{
    if (ax < left && left <= bx) {
        ay = Interpolate(ay, by, ax, bx, left);
        ax = left;
    } else if (bx < left && left <= ax) {
        by = Interpolate(by, ay, bx, ax, left);
        bx = left;
    }
    if (ax <= right && right < bx) {
        by = Interpolate(by, ay, bx, ax, right);
        bx = right;
    } else if (bx <= right && right < ax) {
        ay = Interpolate(ay, by, ax, bx, right);
        ax = right;
    }
    if (ay < top && top <= by) {
        ax = Interpolate(ax, bx, ay, by, top);
        ay = top;
    } else if (by < top && top <= ay) {
        bx = Interpolate(bx, ax, by, ay, top);
        by = top;
    }
    if (ay <= bottom && bottom < by) {
        bx = Interpolate(bx, ax, by, ay, bottom);
        by = bottom;
    } else if (by <= bottom && bottom < ay) {
        ax = Interpolate(ax, bx, ay, by, bottom);
        ay = bottom;
    }
    if (ax < left && bx < left)
        return false;
    if (ay < top && by < top)
        return false;
    if (ax > right && bx > right)
        return false;
    if (ay > bottom && by > bottom)
        return false;
    return true;
}

} // namespace

void QV_Rect::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool QV_Rect::Contains(const QV_Point& point) const
{
    return left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
}

void QV_Rect::Union(const QV_Rect& other)
{
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

bool QV_Rect::Intersect(const QV_Rect& other)
{
    Normalize();
    if (left > other.right || top > other.bottom || right < other.left || bottom < other.top)
        return false;
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    return true;
}

bool ClipSegmentToRect(QV_Point& a, const QV_Rect& rect, QV_Point& b)
{
    return ClipSegment<int32_t>(a.x, a.y, b.x, b.y, rect.left, rect.top, rect.right, rect.bottom);
}

bool ClipSegmentToRect(QV_Vector2& a, const QV_Rect& rect, QV_Vector2& b)
{
    return ClipSegment<float>(a.x, a.y, b.x, b.y, static_cast<float>(rect.left), static_cast<float>(rect.top),
                              static_cast<float>(rect.right), static_cast<float>(rect.bottom));
}

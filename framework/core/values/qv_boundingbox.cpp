// An axis-aligned float box grown point by point, copied by value.
#include "framework/core/values/qv_boundingbox.h"

#include <algorithm>

#include "framework/core/values/qv_vector2.h"

// Tracks the lowest and highest coordinates of the points it is given. Reset turns the corners
// inside out and sets fEmpty; Include then pulls them outward and clears the flag, so a reset
// separates one set of points from the next. The measuring methods just subtract the corners,
// while ScaleAboutCentre and Grow look at fEmpty first.
void QV_BoundingBox::Reset()
{
    fMin.Set(1000000.0f, 1000000.0f, 1000000.0f);
    fMax.Set(-1000000.0f, -1000000.0f, -1000000.0f);
    fEmpty = true;
}

void QV_BoundingBox::Include(const QV_Vector3& point)
{
    fMin.x = std::min(fMin.x, point.x);
    fMin.y = std::min(fMin.y, point.y);
    fMin.z = std::min(fMin.z, point.z);
    fMax.x = std::max(fMax.x, point.x);
    fMax.y = std::max(fMax.y, point.y);
    fMax.z = std::max(fMax.z, point.z);
    fEmpty = false;
}

void QV_BoundingBox::Include(const QV_Vector2& point)
{
    fMin.x = std::min(fMin.x, point.x);
    fMin.y = std::min(fMin.y, point.y);
    fMax.x = std::max(fMax.x, point.x);
    fMax.y = std::max(fMax.y, point.y);
    fEmpty = false;
}

float QV_BoundingBox::MaxDimension2D() const
{
    // On a freshly reset box each extent is -1000000 - 1000000 = -2000000, not 0.
    float width = fMax.x - fMin.x;
    float height = fMax.y - fMin.y;
    return std::max(width, height);
}

float QV_BoundingBox::MinDimension2D() const
{
    float width = fMax.x - fMin.x;
    float height = fMax.y - fMin.y;
    return std::min(width, height);
}

int32_t QV_BoundingBox::LargestAxis() const
{
    float dx = fMax.x - fMin.x;
    float dy = fMax.y - fMin.y;
    float dz = fMax.z - fMin.z;
    if (dx > dy && dx > dz)
        return 0;
    if (dy > dx && dy > dz)
        return 1;
    return 2;
}

float QV_BoundingBox::MaxDimension() const
{
    switch (LargestAxis()) {
    case 0:
        return fMax.x - fMin.x;
    case 1:
        return fMax.y - fMin.y;
    default:
        return fMax.z - fMin.z;
    }
}

void QV_BoundingBox::ScaleAboutCentre(float factor)
{
    // Scaling the reset corners by 0.5 would leave them at 500000 and -500000, and a later point
    // outside that range would no longer become both corners.
    if (fEmpty)
        return;
    // Taken before either corner changes, as both are scaled from it: 2 to 6 by 1.5 has centre 4
    // and becomes 1 to 7.
    const QV_Vector3 centre = (fMin + fMax) * 0.5f;
    fMin = centre + (fMin - centre) * factor;
    fMax = centre + (fMax - centre) * factor;
}

void QV_BoundingBox::Grow(float x, float y, float z)
{
    if (fEmpty)
        return;
    fMin = fMin - QV_Vector3(x, y, z);
    fMax = fMax + QV_Vector3(x, y, z);
}

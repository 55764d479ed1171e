// Axis-aligned boxes: growing, moving, scaling, transforming and the slab test.
#include "vantor/vtbbox.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps a box as two corners plus a flag telling whether it holds anything yet. Extend grows it
// from points or other boxes, and Offset and Scale leave an empty box alone. The Axis helpers pick
// a coordinate by number, so that the loops treat x, y and z alike.
float& Axis(VERTEX& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Axis(const VERTEX& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

// The corners are stored as given, without sorting, so pass the smaller values first.
void VTBBox::Set(float x0, float y0, float z0, float x1, float y1, float z1)
{
    fMin = VERTEX{x0, y0, z0};
    fMax = VERTEX{x1, y1, z1};
    fInitialized = true;
}

void VTBBox::Extend(VERTEX point)
{
    if (!fInitialized) {
        // The first point becomes both corners; otherwise the old corner values would stay inside
        // the box.
        fMin = fMax = point;
        fInitialized = true;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        Axis(fMin, axis) = std::min(Axis(fMin, axis), Axis(point, axis));
        Axis(fMax, axis) = std::max(Axis(fMax, axis), Axis(point, axis));
    }
}

void VTBBox::Extend(VERTEX* points, int n)
{
    for (int i = 0; points && i < n; ++i)
        Extend(points[i]);
}

void VTBBox::Extend(const VTBBox& other)
{
    // An empty box's corners mean nothing and must not be merged.
    if (!other.fInitialized)
        return;
    Extend(other.fMin);
    Extend(other.fMax);
}

void VTBBox::Offset(float dx, float dy, float dz)
{
    if (!fInitialized)
        return;
    fMin = VERTEX{fMin.x + dx, fMin.y + dy, fMin.z + dz};
    fMax = VERTEX{fMax.x + dx, fMax.y + dy, fMax.z + dz};
}

// A negative factor scales the extent by its size, so the minimum stays the minimum.
void VTBBox::Scale(float sx, float sy, float sz)
{
    if (!fInitialized)
        return;
    const float factors[3] = {sx, sy, sz};
    for (int axis = 0; axis < 3; ++axis) {
        // Scales about the box's own centre, not the origin: 2..6 with factor -0.5 has centre 4
        // and half 1, giving 3..5.
        float centre = (Axis(fMin, axis) + Axis(fMax, axis)) * 0.5f;
        float half = (Axis(fMax, axis) - Axis(fMin, axis)) * 0.5f * std::fabs(factors[axis]);
        Axis(fMin, axis) = centre - half;
        Axis(fMax, axis) = centre + half;
    }
}

// Row vectors: output axis i gathers m[j][i] times input axis j, plus the translation m[3][i].
void VTBBox::Transform(float m[4][4])
{
    // Each output axis reads all the old ones, so results are collected here and stored only at
    // the end.
    VERTEX low{}, high{};
    for (int i = 0; i < 3; ++i) {
        float lo = m[3][i], hi = m[3][i];
        for (int j = 0; j < 3; ++j) {
            // Taking the smaller and larger product per term bounds all eight transformed corners
            // without visiting them. For 1..3 and a factor of -2 the products are -2 and -6, so lo
            // gains -6 and hi gains -2.
            float a = m[j][i] * Axis(fMin, j), b = m[j][i] * Axis(fMax, j);
            lo += std::min(a, b);
            hi += std::max(a, b);
        }
        Axis(low, i) = lo;
        Axis(high, i) = hi;
    }
    fMin = low;
    fMax = high;
}

bool VTBBox::Intersect(const VERTEX& direction, const VERTEX& origin, float& tNear, float& tFar) const
{
    // The caller must set tNear and tFar to the range to search, since they are only narrowed
    // here; they may have changed even when the result is false.
    for (int axis = 0; axis < 3; ++axis) {
        float d = Axis(direction, axis), o = Axis(origin, axis);
        float lo = Axis(fMin, axis), hi = Axis(fMax, axis);
        // A ray nearly parallel to this pair of planes would divide by almost zero; it can only
        // hit if its origin lies between them.
        if (std::fabs(d) <= 1e-6f) {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        float r = 1.0f / d;
        float t0 = (lo - o) * r, t1 = (hi - o) * r;
        // A negative direction meets the maximum plane first, so the two are put in order.
        if (t1 < t0)
            std::swap(t0, t1);
        if (t0 > tNear)
            tNear = t0;
        if (t1 < tFar)
            tFar = t1;
        if (tFar < tNear || tNear < 0)
            return false;
    }
    return true;
}

// An axis-aligned float box grown point by point, copied by value.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector3.h"

// The reset box is inside out (lower corner 1000000, upper corner -1000000 on every
// axis), so the first point included becomes both corners.
class QV_BoundingBox {
public:
    QV_BoundingBox() { Reset(); }

    void Reset();
    void Include(const QV_Vector3& point);
    // Leaves the z bounds as they are.
    void Include(const QV_Vector2& point);

    float MaxDimension2D() const;
    float MinDimension2D() const;
    // 0 (x), 1 (y) or 2 (z): x or y only when strictly larger than both others, so ties go to z.
    int32_t LargestAxis() const;
    // The extent along LargestAxis.
    float MaxDimension() const;

    // An empty box stays as it is: scaled about its centre, or grown by the amounts on either
    // side along each axis.
    void ScaleAboutCentre(float factor);
    void Grow(float x, float y, float z);

    QV_Vector3 fMin;
    QV_Vector3 fMax;
    bool fEmpty;
};

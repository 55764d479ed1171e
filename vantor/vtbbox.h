// An axis-aligned box of objects, lights and scenes; a new box holds nothing until its first
// point or its corners are set.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "vantor/vantor_export.h"

class VANTOR_EXPORT VTBBox {
public:
    VTBBox() = default;
    VTBBox(const VERTEX& minimum, const VERTEX& maximum) : fMin(minimum), fMax(maximum), fInitialized(true) {}

    bool Initialized() const { return fInitialized; }
    const VERTEX& Min() const { return fMin; }
    const VERTEX& Max() const { return fMax; }
    void Set(float x0, float y0, float z0, float x1, float y1, float z1);
    void Extend(VERTEX point);
    void Extend(VERTEX* points, int n);
    void Extend(const VTBBox& other);
    void Offset(float dx, float dy, float dz);
    // Keeps the centre and multiplies each axis extent by its factor.
    void Scale(float sx, float sy, float sz);
    void Transform(float m[4][4]);
    // The slab test; narrows the caller's [tNear, tFar].
    bool Intersect(const VERTEX& direction, const VERTEX& origin, float& tNear, float& tFar) const;

private:
    VERTEX fMin{};
    VERTEX fMax{};
    bool fInitialized = false;
};

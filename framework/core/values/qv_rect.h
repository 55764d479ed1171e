// An integer rectangle with inclusive corners, and the segment clipping that line drawing uses.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_point.h"

// left, top, right and bottom are all inclusive: left == right is one column of pixels.
// Only Normalize and Intersect reorder the fields; everything else takes them as they stand.
class QV_Rect {
public:
    QV_Rect() : left(0), top(0), right(0), bottom(0) {}
    QV_Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    void Normalize();
    bool Contains(const QV_Point& point) const;

    // The top-left corner is (left, top).
    QV_Point TopRight() const { return QV_Point(right, top); }
    QV_Point BottomLeft() const { return QV_Point(left, bottom); }
    QV_Point BottomRight() const { return QV_Point(right, bottom); }

    void Union(const QV_Rect& other);
    // Normalises this rectangle, then keeps the overlap with other (expected normalised).
    // Without overlap it answers false and leaves the normalised rectangle otherwise unchanged.
    bool Intersect(const QV_Rect& other);

    bool operator==(const QV_Rect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const QV_Rect& other) const { return !(*this == other); }

    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Moves the end points a and b onto rect, edge by edge (left, right, top, bottom), and
// answers whether anything of the segment is left to draw.
bool ClipSegmentToRect(QV_Point& a, const QV_Rect& rect, QV_Point& b);
bool ClipSegmentToRect(QV_Vector2& a, const QV_Rect& rect, QV_Vector2& b);

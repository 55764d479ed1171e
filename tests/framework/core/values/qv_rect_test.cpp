// Tests for QV_Point, QV_Rect and the segment clipping used by line drawing.
#include "framework/core/values/qv_rect.h"

#include <cstdint>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_vector2.h"

// Found by argument lookup, so they sit beside the types rather than in an anonymous namespace.
static std::ostream& operator<<(std::ostream& out, const QV_Rect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

static std::ostream& operator<<(std::ostream& out, const QV_Point& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

TEST(QV_Point, DefaultsToTheOriginAndAddsComponentWise)
{
    QV_Point origin;
    EXPECT_EQ(origin, QV_Point(0, 0));
    EXPECT_EQ(QV_Point(3, -4) + QV_Point(10, 20), QV_Point(13, 16));
    EXPECT_EQ(QV_Point(3, -4) - QV_Point(10, 20), QV_Point(-7, -24));
}

TEST(QV_Point, SetTakesCoordinatesOrAnotherPoint)
{
    QV_Point p;
    p.Set(7, -8);
    EXPECT_EQ(p, QV_Point(7, -8));
    QV_Point q;
    q.Set(p);
    EXPECT_EQ(q, QV_Point(7, -8));
    QV_Point r;
    r = q;
    EXPECT_EQ(r, QV_Point(7, -8));
}

// Sums wrap around in 32 bits: the largest value plus 1 gives the smallest, and the smallest minus
// 1 gives the largest. Plain signed overflow would be undefined in C++, so the arithmetic must not
// rely on it.
TEST(QV_Point, SumsPastTheIntegerRangeWrapInsteadOfOverflowing)
{
    const int32_t maxValue = std::numeric_limits<int32_t>::max();
    const int32_t minValue = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(QV_Point(maxValue, 0) + QV_Point(1, 0), QV_Point(minValue, 0));
    EXPECT_EQ(QV_Point(0, minValue) - QV_Point(0, 1), QV_Point(0, maxValue));
}

TEST(QV_Rect, NormalizeSwapsOnlyReversedPairs)
{
    struct Case {
        QV_Rect in, out;
    };
    // Left with right and top with bottom are handled separately, so {5, 0, 0, 5} changes only in
    // x.
    const Case cases[] = {
        {{0, 0, 5, 5}, {0, 0, 5, 5}},
        {{5, 0, 0, 5}, {0, 0, 5, 5}},
        {{0, 5, 5, 0}, {0, 0, 5, 5}},
        {{10, 10, 0, 0}, {0, 0, 10, 10}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        QV_Rect r = c.in;
        r.Normalize();
        EXPECT_EQ(r, c.out) << "from " << c.in;
    }
}

// All four edges belong to the rectangle, so one from 2 to 8 covers seven whole x positions. The
// outside points lie one unit past an edge.
TEST(QV_Rect, ContainsIncludesEveryCornerAndNothingOutside)
{
    QV_Rect r(2, 3, 8, 9);
    const QV_Point inside[] = {{2, 3}, {8, 3}, {2, 9}, {8, 9}, {5, 5}};
    for (const QV_Point& p : inside)
        EXPECT_TRUE(r.Contains(p)) << p;
    const QV_Point outside[] = {{1, 3}, {9, 3}, {2, 2}, {2, 10}, {9, 10}};
    for (const QV_Point& p : outside)
        EXPECT_FALSE(r.Contains(p)) << p;
}

// Contains does not normalise: left is 5 and right is 0, so no x can satisfy both limits. Call
// Normalize first if the corners may be reversed.
TEST(QV_Rect, ContainsTakesAReversedRectangleAsItStands)
{
    EXPECT_FALSE(QV_Rect(5, 5, 0, 0).Contains(QV_Point(2, 2)));
}

TEST(QV_Rect, CornerAccessorsPairTheRightFields)
{
    QV_Rect r(1, 2, 3, 4);
    EXPECT_EQ(r.TopRight(), QV_Point(3, 2));
    EXPECT_EQ(r.BottomLeft(), QV_Point(1, 4));
    EXPECT_EQ(r.BottomRight(), QV_Point(3, 4));
    EXPECT_TRUE(r.Contains(r.TopRight()));
    EXPECT_TRUE(r.Contains(r.BottomLeft()));
    EXPECT_TRUE(r.Contains(r.BottomRight()));
}

TEST(QV_Rect, UnionTakesTheOuterEdgesWithoutNormalising)
{
    struct Case {
        QV_Rect a, b, out;
    };
    // Smaller left and top, larger right and bottom, taken as they stand. In the last case min(5,
    // 1) = 1 and max(0, 2) = 2, so the reversed rectangle contributes nothing to the result.
    const Case cases[] = {
        {{0, 0, 5, 5}, {3, -2, 8, 4}, {0, -2, 8, 5}},
        {{0, 0, 5, 5}, {1, 1, 2, 2}, {0, 0, 5, 5}},
        {{5, 5, 0, 0}, {1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        QV_Rect r = c.a;
        r.Union(c.b);
        EXPECT_EQ(r, c.out) << c.a << " with " << c.b;
    }
}

TEST(QV_Rect, IntersectKeepsTheOverlapOrAnswersFalse)
{
    struct Case {
        QV_Rect a, b;
        bool overlaps;
        QV_Rect out;
    };
    // Touching edges count as overlap, because edges are inclusive: {0, 0, 5, 5} and {5, 0, 9, 5}
    // share the column x = 5 and give a result of zero width. When the answer is false, the
    // rectangle keeps its own extent instead of becoming empty.
    const Case cases[] = {
        {{10, 10, 0, 0}, {0, 0, 5, 5}, true, {0, 0, 5, 5}},
        {{0, 0, 5, 5}, {6, 0, 9, 5}, false, {0, 0, 5, 5}},
        {{0, 0, 5, 5}, {5, 0, 9, 5}, true, {5, 0, 5, 5}},
        {{0, 0, 5, 5}, {0, 5, 5, 9}, true, {0, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {{2, 3, 4, 5}, {0, 0, 10, 10}, true, {2, 3, 4, 5}},
        {{0, 0, 5, 5}, {3, 3, 9, 9}, true, {3, 3, 5, 5}},
        {{0, 0, 5, 5}, {0, 6, 5, 9}, false, {0, 0, 5, 5}},
        {{0, 6, 5, 9}, {0, 0, 5, 5}, false, {0, 6, 5, 9}},
        {{6, 0, 9, 5}, {0, 0, 5, 5}, false, {6, 0, 9, 5}},
        // Without overlap the rectangle still comes back normalised.
        {{5, 5, 0, 0}, {6, 0, 9, 5}, false, {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        // Intersect changes the rectangle it is called on, so each case works on a copy of the
        // table entry.
        QV_Rect r = c.a;
        EXPECT_EQ(r.Intersect(c.b), c.overlaps) << c.a << " with " << c.b;
        EXPECT_EQ(r, c.out) << c.a << " with " << c.b;
    }
}

TEST(ClipSegmentToRect, IntegerSegmentsAreMovedOntoTheRectangle)
{
    struct Case {
        const char* name;
        QV_Rect rect;
        QV_Point a, b;
        bool visible;
        QV_Point clippedA, clippedB;
    };
    const QV_Rect box(0, 0, 9, 9);
    // A false answer does not promise untouched points. A segment wholly beyond one side comes
    // back as it was, but the one at y = 12 is first cut to x 0 and 9 and only then found to lie
    // below. Likewise, the segment past the corner has its start moved to (0, 13), which is still
    // outside 0 to 10.
    const Case cases[] = {
        {"horizontal through", box, {-10, 5}, {20, 5}, true, {0, 5}, {9, 5}},
        {"horizontal reversed", box, {20, 5}, {-10, 5}, true, {9, 5}, {0, 5}},
        {"vertical through", box, {5, -10}, {5, 20}, true, {5, 0}, {5, 9}},
        {"vertical reversed", box, {5, 20}, {5, -10}, true, {5, 9}, {5, 0}},
        {"diagonal through", box, {-5, -5}, {15, 15}, true, {0, 0}, {9, 9}},
        {"inside", box, {2, 3}, {7, 8}, true, {2, 3}, {7, 8}},
        {"ends on the left edge", box, {-5, 0}, {0, 0}, true, {0, 0}, {0, 0}},
        {"single point inside", box, {4, 4}, {4, 4}, true, {4, 4}, {4, 4}},
        {"below the rectangle", box, {-10, 12}, {20, 12}, false, {0, 12}, {9, 12}},
        {"wholly left", box, {-5, 1}, {-1, 8}, false, {-5, 1}, {-1, 8}},
        {"wholly right", box, {10, 1}, {12, 8}, false, {10, 1}, {12, 8}},
        {"wholly above", box, {1, -5}, {8, -1}, false, {1, -5}, {8, -1}},
        {"single point outside", box, {-1, 4}, {-1, 4}, false, {-1, 4}, {-1, 4}},
        {"outside a corner", {0, 0, 10, 10}, {-5, 8}, {8, 21}, false, {0, 13}, {8, 21}},
        // 0 + 0.5 and 0 - 0.5 round away from zero.
        {"half rounds up", {0, -10, 9, 9}, {-1, 0}, {1, 1}, true, {0, 1}, {1, 1}},
        {"negative half rounds down", {0, -10, 9, 9}, {-1, 0}, {1, -1}, true, {0, -1}, {1, -1}},
        // Exactly -5.5, but the float slope 29/22 brings the sum to -5.499999.
        {"interpolates in float", {0, -30, 20, 30}, {-11, -20}, {11, 9}, true, {0, -5}, {11, 9}},
    };
    for (const Case& c : cases) {
        // Both end points are read and rewritten by the call, so the constant table entries are
        // copied first. Each end keeps its role, which is why the reversed cases come back
        // reversed.
        QV_Point a = c.a;
        QV_Point b = c.b;
        EXPECT_EQ(ClipSegmentToRect(a, c.rect, b), c.visible) << c.name;
        EXPECT_EQ(a, c.clippedA) << c.name;
        EXPECT_EQ(b, c.clippedB) << c.name;
    }
}

TEST(ClipSegmentToRect, FloatSegmentsKeepFractionalCoordinates)
{
    struct Case {
        const char* name;
        QV_Vector2 a, b;
        bool visible;
        QV_Vector2 clippedA, clippedB;
    };
    // The right edge is the coordinate 9 itself, not the end of a pixel, so a segment starting at
    // x = 9.5 is already outside.
    const QV_Rect box(0, 0, 9, 9);
    // In the first case the slope is 5 / 20 = 0.25, so y is 10 * 0.25 = 2.5 at x = 0 and 19 * 0.25
    // = 4.75 at x = 9. Unlike the integer form, nothing is rounded to whole numbers.
    const Case cases[] = {
        {"both ends clipped", {-10.0f, 0.0f}, {10.0f, 5.0f}, true, {0.0f, 2.5f}, {9.0f, 4.75f}},
        {"half stays a half", {-1.0f, 0.0f}, {1.0f, 1.0f}, true, {0.0f, 0.5f}, {1.0f, 1.0f}},
        {"vertical through", {4.5f, -3.0f}, {4.5f, 12.0f}, true, {4.5f, 0.0f}, {4.5f, 9.0f}},
        {"below the rectangle", {-10.0f, 12.0f}, {20.0f, 12.0f}, false, {0.0f, 12.0f}, {9.0f, 12.0f}},
        {"wholly right", {9.5f, 1.0f}, {12.0f, 8.0f}, false, {9.5f, 1.0f}, {12.0f, 8.0f}},
    };
    for (const Case& c : cases) {
        QV_Vector2 a = c.a;
        QV_Vector2 b = c.b;
        EXPECT_EQ(ClipSegmentToRect(a, box, b), c.visible) << c.name;
        EXPECT_FLOAT_EQ(a.x, c.clippedA.x) << c.name;
        EXPECT_FLOAT_EQ(a.y, c.clippedA.y) << c.name;
        EXPECT_FLOAT_EQ(b.x, c.clippedB.x) << c.name;
        EXPECT_FLOAT_EQ(b.y, c.clippedB.y) << c.name;
    }
}

TEST(ClipSegmentToRect, ExtremeIntegerCoordinatesStayInRange)
{
    const int32_t maxValue = std::numeric_limits<int32_t>::max();
    const int32_t minValue = std::numeric_limits<int32_t>::min();
    // The ends are 2^32 - 1 apart, which does not fit a 32-bit integer, so the differences have to
    // be formed in a wider or floating type.
    QV_Point a(minValue, minValue);
    QV_Point b(maxValue, maxValue);
    EXPECT_TRUE(ClipSegmentToRect(a, QV_Rect(0, 0, 9, 9), b));
    // At this size float steps are coarse, so the clipped ends are only required to lie within one
    // unit of the rectangle, not exactly on its corners.
    EXPECT_TRUE(QV_Rect(-1, -1, 10, 10).Contains(a));
    EXPECT_TRUE(QV_Rect(-1, -1, 10, 10).Contains(b));
}

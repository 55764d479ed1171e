// Tests for QV_BoundingBox: reset state, growth and the largest-axis rule.
#include "framework/core/values/qv_boundingbox.h"

#include <memory>

#include <gtest/gtest.h>

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"

namespace {

// Checks a box that starts inside out, with its lower corner at 1000000 and its upper corner at
// -1000000, so that the first included point replaces both. ExpectCorners reads the stored corners
// directly, while BoxWithExtents goes through two Include calls to feed the table of axis cases.
// Each test builds its own boxes, so no state passes from one to the next.
void ExpectCorners(const QV_BoundingBox& box, const QV_Vector3& lower, const QV_Vector3& upper)
{
    EXPECT_FLOAT_EQ(box.fMin.x, lower.x);
    EXPECT_FLOAT_EQ(box.fMin.y, lower.y);
    EXPECT_FLOAT_EQ(box.fMin.z, lower.z);
    EXPECT_FLOAT_EQ(box.fMax.x, upper.x);
    EXPECT_FLOAT_EQ(box.fMax.y, upper.y);
    EXPECT_FLOAT_EQ(box.fMax.z, upper.z);
}

QV_BoundingBox BoxWithExtents(float dx, float dy, float dz)
{
    QV_BoundingBox box;
    box.Include(QV_Vector3(1.0f, 1.0f, 1.0f));
    // The far corner is the first point plus the extents: 5, 1, 1 gives corners (1, 1, 1) and (6,
    // 2, 2). An extent of 0 repeats the coordinate and leaves that axis flat.
    box.Include(QV_Vector3(1.0f + dx, 1.0f + dy, 1.0f + dz));
    return box;
}

} // namespace

TEST(QV_BoundingBox, NewBoxesAndArraysStartInsideOutAndEmpty)
{
    std::unique_ptr<QV_BoundingBox[]> boxes(new QV_BoundingBox[2]);
    for (int i = 0; i < 2; i++) {
        ExpectCorners(boxes[i], {1000000, 1000000, 1000000}, {-1000000, -1000000, -1000000});
        EXPECT_TRUE(boxes[i].fEmpty);
    }
}

TEST(QV_BoundingBox, ResetRestoresTheEmptyState)
{
    QV_BoundingBox box;
    box.Include(QV_Vector3(1.0f, 2.0f, 3.0f));
    box.Reset();
    ExpectCorners(box, {1000000, 1000000, 1000000}, {-1000000, -1000000, -1000000});
    EXPECT_TRUE(box.fEmpty);
}

TEST(QV_BoundingBox, OneIncludedPointBecomesBothCorners)
{
    QV_BoundingBox box;
    box.Include(QV_Vector3(1.0f, 2.0f, 3.0f));
    ExpectCorners(box, {1, 2, 3}, {1, 2, 3});
    EXPECT_FALSE(box.fEmpty);
}

TEST(QV_BoundingBox, IncludeGrowsEachAxisSeparately)
{
    QV_BoundingBox box;
    box.Include(QV_Vector3(1.0f, -2.0f, 3.0f));
    box.Include(QV_Vector3(-4.0f, 5.0f, 0.0f));
    box.Include(QV_Vector3(0.0f, 0.0f, 0.0f));
    ExpectCorners(box, {-4, -2, 0}, {1, 5, 3});
}

TEST(QV_BoundingBox, TwoDimensionalIncludeLeavesTheZBounds)
{
    QV_BoundingBox box;
    box.Include(QV_Vector2(1.0f, 2.0f));
    box.Include(QV_Vector2(-3.0f, 4.0f));
    // A 2D point touches x and y only, so z stays inside out although fEmpty is already false.
    // Code that reads z after 2D growth must allow for this.
    ExpectCorners(box, {-3, 2, 1000000}, {1, 4, -1000000});
    EXPECT_FALSE(box.fEmpty);
}

TEST(QV_BoundingBox, TwoDimensionalSizesCompareWidthAndHeight)
{
    QV_BoundingBox box;
    box.Include(QV_Vector2(0.0f, 0.0f));
    box.Include(QV_Vector2(6.0f, 2.5f));
    EXPECT_FLOAT_EQ(box.MaxDimension2D(), 6.0f);
    EXPECT_FLOAT_EQ(box.MinDimension2D(), 2.5f);
    QV_BoundingBox empty;
    // The sizes are plain differences with no check for emptiness: -1000000 - 1000000 = -2000000.
    EXPECT_FLOAT_EQ(empty.MaxDimension2D(), -2000000.0f);
    EXPECT_FLOAT_EQ(empty.MinDimension2D(), -2000000.0f);
}

TEST(QV_BoundingBox, LargestAxisNeedsAStrictWinnerElseZ)
{
    struct Case {
        float dx, dy, dz;
        int32_t axis;
        float dimension;
    };
    // With extents 4, 4, 1 neither x nor y beats the other, so the answer falls to axis 2 and the
    // expected dimension is z's 1, not 4.
    const Case cases[] = {
        {5, 1, 1, 0, 5},
        {1, 5, 1, 1, 5},
        {1, 1, 5, 2, 5},
        {4, 4, 1, 2, 1},
        {4, 1, 4, 2, 4},
        {1, 4, 4, 2, 4},
        {3, 3, 3, 2, 3},
        {0, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        QV_BoundingBox box = BoxWithExtents(c.dx, c.dy, c.dz);
        EXPECT_EQ(box.LargestAxis(), c.axis) << c.dx << ", " << c.dy << ", " << c.dz;
        EXPECT_FLOAT_EQ(box.MaxDimension(), c.dimension) << c.dx << ", " << c.dy << ", " << c.dz;
    }
}

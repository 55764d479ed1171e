/*
 * Tests the box's ray intersection, its scaling, moving, transforming and growing, and then the
 * membership bits of the selection set. Most box tests change one box step by step, so an expected
 * box includes the effect of the calls before it. An uninitialised box reads as all zeros but must
 * not be treated as a box at the origin.
 */
#include "vantor/vtbbox.h"

#include "vantor/vtselectionset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectBox(const VTBBox& box, VERTEX lo, VERTEX hi, const std::string& what)
{
    EXPECT_EQ(box.Min().x, lo.x) << what;
    EXPECT_EQ(box.Min().y, lo.y) << what;
    EXPECT_EQ(box.Min().z, lo.z) << what;
    EXPECT_EQ(box.Max().x, hi.x) << what;
    EXPECT_EQ(box.Max().y, hi.y) << what;
    EXPECT_EQ(box.Max().z, hi.z) << what;
}

TEST(VTBBoxTest, SlabTestFromInside)
{
    // Intersect takes the direction first, then the origin. tNear and tFar are both input and
    // output: they hold the allowed range and are narrowed to the hit, so they are set afresh
    // before each call. Here the entry at -1 is cut to 0.
    VTBBox box(VERTEX{-1, -1, -1}, VERTEX{1, 1, 1});
    float tNear = 0, tFar = 100;
    EXPECT_TRUE(box.Intersect(VERTEX{1, 0, 0}, VERTEX{0, 0, 0}, tNear, tFar));
    EXPECT_EQ(tNear, 0.0f);
    EXPECT_EQ(tFar, 1.0f);

    // The same ray with a range that starts behind the origin is refused, so a caller who wants
    // hits from inside must start tNear at 0.
    tNear = -1;
    tFar = 100;
    EXPECT_FALSE(box.Intersect(VERTEX{1, 0, 0}, VERTEX{0, 0, 0}, tNear, tFar));

    // From outside: the near face; a ray beside the box along an axis misses it.
    tNear = 0;
    tFar = 100;
    // From x = 5 going left, x = 1 is reached at t = 4 and x = -1 at t = 6.
    EXPECT_TRUE(box.Intersect(VERTEX{-1, 0, 0}, VERTEX{5, 0, 0}, tNear, tFar));
    EXPECT_EQ(tNear, 4.0f);
    EXPECT_EQ(tFar, 6.0f);
    tNear = 0;
    tFar = 100;
    EXPECT_FALSE(box.Intersect(VERTEX{1, 0, 0}, VERTEX{0, 2, 0}, tNear, tFar));
    tNear = 0;
    tFar = 100;
    EXPECT_FALSE(box.Intersect(VERTEX{1, 0, 0}, VERTEX{3, 0, 0}, tNear, tFar)); // pointing away
}

TEST(VTBBoxTest, ScaleOffsetAndTransform)
{
    VTBBox box;
    box.Set(0, 0, 0, 2, 2, 2);
    // Scaling is about the centre: (1, 1, 1) stays put and the half size grows from 1 to 2, giving
    // -1 to 3.
    box.Scale(2, 2, 2);
    ExpectBox(box, {-1, -1, -1}, {3, 3, 3}, "scaled");
    box.Offset(1, 0, -1);
    ExpectBox(box, {0, -1, -2}, {4, 3, 2}, "moved");

    VTBBox empty;
    empty.Scale(2, 2, 2);
    empty.Offset(1, 1, 1);
    EXPECT_FALSE(empty.Initialized());
    ExpectBox(empty, {0, 0, 0}, {0, 0, 0}, "uninitialised");

    // (1, 0, 0) goes to (0, 1, 0) and (0, 1, 0) to (-1, 0, 0), then 5 along x.
    float m[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
    VTBBox unit(VERTEX{0, 0, 0}, VERTEX{1, 1, 1});
    // Min maps to (5, 0, 0) and Max to (4, 1, 1), so the new box needs fresh extremes over the
    // mapped corners.
    unit.Transform(m);
    ExpectBox(unit, {4, 0, 0}, {5, 1, 1}, "transformed");
}

TEST(VTBBoxTest, ExtendByPointsAndBoxes)
{
    VTBBox box;
    box.Extend(VERTEX{1, 2, 3});
    EXPECT_TRUE(box.Initialized());
    ExpectBox(box, {1, 2, 3}, {1, 2, 3}, "first point");
    VERTEX points[] = {{-1, 5, 3}, {2, 0, 4}};
    box.Extend(points, 2);
    ExpectBox(box, {-1, 0, 3}, {2, 5, 4}, "points");
    box.Extend(points, 0);
    box.Extend(nullptr, 3);
    ExpectBox(box, {-1, 0, 3}, {2, 5, 4}, "nothing added");

    VTBBox fromPoints;
    // If the zeros of the new box counted as a point, Min.z would be 0 and not 3.
    fromPoints.Extend(points, 2);
    ExpectBox(fromPoints, {-1, 0, 3}, {2, 5, 4}, "the first point initialises");

    VTBBox other;
    box.Extend(other);
    ExpectBox(box, {-1, 0, 3}, {2, 5, 4}, "an uninitialised box adds nothing");
    other.Set(-3, 1, 1, 0, 1, 9);
    box.Extend(other);
    ExpectBox(box, {-3, 0, 1}, {2, 5, 9}, "box");
}

TEST(VTSelectionSetTest, MembersBeyondTheBitsSize)
{
    VTSelectionSet set;
    EXPECT_STREQ(set.Name().c_str(), "Nameless");
    // Pointers to members let one loop run the same steps on all three kinds.
    struct Kind {
        void (VTSelectionSet::*include)(int);
        void (VTSelectionSet::*remove)(int);
        int (VTSelectionSet::*contains)(int) const;
    };
    const Kind kinds[] = {{&VTSelectionSet::IncludeVert, &VTSelectionSet::RemoveVert, &VTSelectionSet::ContainsVert},
                          {&VTSelectionSet::IncludePoly, &VTSelectionSet::RemovePoly, &VTSelectionSet::ContainsPoly},
                          {&VTSelectionSet::IncludeEdge, &VTSelectionSet::RemoveEdge, &VTSelectionSet::ContainsEdge}};
    for (const Kind& kind : kinds) {
        EXPECT_EQ((set.*kind.contains)(1000), 0);
        (set.*kind.remove)(1000); // beyond the size: nothing to clear
        (set.*kind.include)(1000);
        (set.*kind.include)(3);
        // Including 1000 must enlarge the storage, and including 3 afterwards must not shrink it
        // again.
        EXPECT_EQ((set.*kind.contains)(1000), 1);
        EXPECT_EQ((set.*kind.contains)(3), 1);
        EXPECT_EQ((set.*kind.contains)(4), 0);
        (set.*kind.remove)(1000);
        EXPECT_EQ((set.*kind.contains)(1000), 0);
        (set.*kind.include)(-1);
        EXPECT_EQ((set.*kind.contains)(-1), 0);
    }
    // The loop left 3 in each kind; here it is seen that the later kinds didn't disturb the
    // vertices.
    EXPECT_EQ(set.ContainsVert(3), 1);
    VTSelectionSet copy(set);
    copy.Name() = "copy";
    EXPECT_EQ(copy.ContainsEdge(3), 1);
    EXPECT_STREQ(set.Name().c_str(), "Nameless");
}

} // namespace

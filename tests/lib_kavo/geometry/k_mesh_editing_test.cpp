// Mesh editing: adding, appending, welding and removing points and segments with every reference kept whole.
#include "lib_kavo/geometry/k_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

using Edge = std::pair<int32_t, int32_t>;

class K_MeshEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        ClearRecordedScriptErrors();
    }
    void TearDown() override { ClearRecordedScriptErrors(); }

    // Each edge is a pair of curve index and segment index. The shape is handed to the mesh, and
    // the tests use the returned pointer to see how editing rewrites its edges or whether the
    // shape is still there.
    K_Shape* AddShape(std::initializer_list<Edge> edges, bool filled = false)
    {
        K_Shape* shape = new K_Shape(0);
        shape->fHasFill = filled;
        for (const Edge& edge : edges)
            shape->AppendEdge(edge.first, edge.second, 0);
        mesh.AddShape(shape);
        return shape;
    }

    // The curve's index array is longer than its point count because it grows in steps, so the
    // copy stops at the count.
    std::vector<int32_t> PointIDs(int32_t curve) const
    {
        const K_Curve& c = *mesh.GetCurve(curve);
        return std::vector<int32_t>(c.fPointIDs.begin(), c.fPointIDs.begin() + c.GetNumPoints());
    }

    // Checks the references in both layers of the mesh: points and curves against each other, then
    // each shape edge against its curve. The curve index is tested first because the segment limit
    // is read from that curve.
    bool Valid() const
    {
        if (!mesh.BlockReferencesValid(0, mesh.GetNumPoints(), 0, mesh.GetNumCurves()))
            return false;
        for (int32_t j = 0; j < mesh.GetNumShapes(); ++j) {
            const K_Shape& shape = *mesh.GetShape(j);
            for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
                int32_t c = shape.fEdgeCurveIDs[e];
                if (c < 0 || c >= mesh.GetNumCurves() || shape.fEdgeSegmentIDs[e] >= mesh.GetCurve(c)->GetNumPoints())
                    return false;
            }
        }
        return true;
    }

    static std::vector<Edge> Edges(const K_Shape& shape)
    {
        std::vector<Edge> edges;
        for (int32_t i = 0; i < shape.GetNumEdges(); ++i)
            edges.emplace_back(shape.fEdgeCurveIDs[i], shape.fEdgeSegmentIDs[i]);
        return edges;
    }

    // For tests that care which segments a shape covers and not in which order its edges are
    // stored; splitting an edge can append the new half at the end.
    static std::vector<Edge> SortedEdges(const K_Shape& shape)
    {
        std::vector<Edge> edges = Edges(shape);
        std::sort(edges.begin(), edges.end());
        return edges;
    }

    K_Mesh mesh;
};

} // namespace

TEST_F(K_MeshEditingTest, AddingToNothingStartsATwoPointCurve)
{
    // Attach index -1 means that the new point continues nothing. A curve needs two points, so two
    // are made at once, and just the second is selected.
    mesh.AddPoint(QV_Vector2(2, 3), -1, 0);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(1)->fSelected);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.y, 3.0f);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(1, 0), 0.3f);
    EXPECT_TRUE(Valid());

    K_Mesh later;
    // Frame 5 must be the place of the sole key in both channels. A stray key at frame 0 would
    // turn a newly drawn point into an animated one.
    later.AddPoint(QV_Vector2(1, 1), -1, 5);
    const K_Point& point = *later.GetPoint(1);
    ASSERT_EQ(point.fAnimPos.CountKeys(), 1);
    EXPECT_EQ(point.fAnimPos.GetKeyWhen(0), 5);
    AnimVal* curvature = later.GetCurve(0)->GetCurvature(0);
    ASSERT_EQ(curvature->CountKeys(), 1);
    EXPECT_EQ(curvature->GetKeyWhen(0), 5);
}

TEST_F(K_MeshEditingTest, AnAttachIndexNamingNoPointAddsNothing)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    // -1 is the valid way to attach to nothing, so the bad values start at -2. Index 2 is the
    // first one past the two points.
    for (int32_t attach : {-2, 2, 99}) {
        ClearRecordedScriptErrors();
        mesh.AddPoint(QV_Vector2(5, 5), attach, 0);
        EXPECT_EQ(mesh.GetNumPoints(), 2) << attach;
        EXPECT_EQ(mesh.GetNumCurves(), 1) << attach;
        ASSERT_EQ(RecordedScriptErrorCount(), 1) << attach;
        EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Mesh:AddPoint - out of range");
    }
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AddingFromAnOpenEndAlwaysExtendsThatEnd)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // Even pointing back along the curve, the last point's extension wins.
    mesh.AddPoint(QV_Vector2(-5, 3), 2, 0);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2, 3}));
    // Point 0 is the open start, so the new point 4 goes to the front of the list while the older
    // points keep their indices.
    mesh.AddPoint(QV_Vector2(10, 0), 0, 0);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{4, 0, 1, 2, 3}));
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AtAJunctionALaterOpenStartTakesOverFromAnEarlierOpenEnd)
{
    // Point 2 ends curve 0 and starts curve 1. The end of curve 0 wins first with score 100,
    // but the start of curve 1 resets the score and takes over, though the new position lies
    // straight ahead along curve 0.
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Curve* second = mesh.AddCurve();
    // Reusing point 2 makes the junction: it now has position 2 on curve 0 and position 0 on curve
    // 1.
    second->AddPoint(mesh.GetPoint(2), 0, 0);
    second->AddPoint(mesh.NewPoint(QV_Vector2(2, 1), 0), 1, 0);
    mesh.AddPoint(QV_Vector2(3, 0), 2, 0);
    ASSERT_EQ(mesh.GetNumPoints(), 5);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(PointIDs(1), (std::vector<int32_t>{4, 2, 3}));
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AddingFromAnInnerPointGoesIntoTheSegmentFacingThePosition)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    // One edge for each of the three segments, so that after the insertion the shape must have
    // four. A missing one would show that the split segment was not followed.
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}});
    mesh.GetPoint(1)->fParent = 3;
    // Seen from point 1 at x = 1, the position (1.5, 0.5) lies towards point 2, so the new point
    // goes between the two. The second call, with x = 0.5, lies towards point 0 and picks the
    // segment before. The parent is copied from the attach point.
    mesh.AddPoint(QV_Vector2(1.5f, 0.5f), 1, 0);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 4, 2, 3}));
    EXPECT_EQ(mesh.GetPoint(4)->fParent, 3);
    EXPECT_EQ(SortedEdges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    mesh.AddPoint(QV_Vector2(0.5f, 0.5f), 1, 0);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 5, 1, 4, 2, 3}));
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AddingFromAPointOnNoCurveJoinsItToANewPointAtItsPlace)
{
    // Clean-up is switched off while the mesh holds a point that belongs to no curve, and is on
    // again for the call under test.
    mesh.fAutoCleanup = false;
    mesh.NewPoint(QV_Vector2(4, 4), 0);
    mesh.fAutoCleanup = true;
    mesh.AddPoint(QV_Vector2(9, 9), 0, 0);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    // The second point is created where the lone point is, at (4, 4), and not at the position
    // passed in.
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.x, 4.0f);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, APointOnASegmentTakesTheMeanWidthOfItsNeighbours)
{
    struct Case {
        float previous, next, expected;
    };
    // The mean is plain arithmetic, also for negative widths: (2 + 4) / 2 = 3 and (-1 + 1) / 2 =
    // 0. Two points at -1 give -1 again, so a stretch without widths stays without them.
    for (const Case& c : {Case{2, 4, 3}, Case{-1, 1, 0}, Case{-1, -1, -1}}) {
        K_Mesh mesh;
        test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
        mesh.GetPoint(2)->fWidth.SetValue(0, c.previous);
        mesh.GetPoint(3)->fWidth.SetValue(0, c.next);
        // This overload names the curve and the segment. Segment 2 runs from position 2 to 3, so
        // the new point takes position 3.
        mesh.AddPoint(QV_Vector2(2.5f, 0), 0, 2, 0);
        ASSERT_EQ(mesh.GetNumPoints(), 5);
        EXPECT_FLOAT_EQ(mesh.GetPoint(4)->fWidth.GetValue(0), c.expected) << c.previous << " " << c.next;
        EXPECT_EQ(mesh.GetCurve(0)->fPointIDs[3], 4);
    }
}

TEST_F(K_MeshEditingTest, APointOnASegmentJoinsTheGroupsOfBothEndsAndSplitsTheEdge)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    K_Shape* shape = AddShape({{0, 1}, {0, 2}});
    // A group takes the points selected when it is made, so the selection is set up step by step:
    // first both ends of the segment, then one of them.
    mesh.SelectNone();
    mesh.GetPoint(1)->fSelected = true;
    mesh.GetPoint(2)->fSelected = true;
    mesh.AddGroup("Both");
    mesh.GetPoint(1)->fSelected = false;
    mesh.AddGroup("One");
    mesh.GetPoint(1)->fParent = 7;
    mesh.AddPoint(QV_Vector2(1.5f, 0), 0, 1, 6);
    // The new point 4 joins a group when both ends of its segment are in it. The second group
    // holds point 2 alone and stays as it was.
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(mesh.GetGroup(1)->fPointIDs, (std::vector<int32_t>{2}));
    // The edge on segment 2 becomes segment 3, as everything behind the new point moves up by one.
    // The split segment 1 keeps its edge, and its second half, now segment 2, is added at the end.
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 1}, {0, 3}, {0, 2}}));
    K_Point& added = *mesh.GetPoint(4);
    EXPECT_EQ(added.fParent, 7);
    ASSERT_EQ(added.fWidth.CountKeys(), 1);
    EXPECT_EQ(added.fWidth.GetKeyWhen(0), 6);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AddingOnACurveOrSegmentThatDoesNotExistMakesNothing)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}});
    mesh.AddPoint(QV_Vector2(5, 5), 3, 0, 0);
    // On two points, segment 1 would still append at position 2. Segment 2 asks for position 3,
    // which the curve refuses. The point must not stay behind in the mesh, and the shape's edges
    // must not be shifted.
    mesh.AddPoint(QV_Vector2(5, 5), 0, 2, 0);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:Curve - out of range");
    EXPECT_EQ(RecordedScriptError(1), "K_Curve:AddPoint - out of range");
    EXPECT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}}));
}

TEST_F(K_MeshEditingTest, SegmentMinusOneIsTheSegmentBeforeTheFirstPoint)
{
    test::MakeCurve(mesh, {{0, 0}, {2, 0}, {2, 2}}, true);
    mesh.GetPoint(2)->fWidth.SetValue(0, 2.0f);
    mesh.GetPoint(0)->fWidth.SetValue(0, 4.0f);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}});
    // Segment -1 becomes insert position 0, so the new point heads the list. Its neighbours are
    // the last point with width 2 and the first with width 4, which gives 3. By the same count -2
    // would be position -1 and is refused.
    mesh.AddPoint(QV_Vector2(1, 1), 0, -1, 0);
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
    // The new point 3 lies on the closing segment, between the last point and the first.
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{3, 0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh.GetPoint(3)->fWidth.GetValue(0), 3.0f);
    EXPECT_EQ(SortedEdges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_TRUE(Valid());

    mesh.AddPoint(QV_Vector2(5, 5), 0, -2, 0);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_EQ(RecordedScriptError(0), "K_Curve:AddPoint - out of range");
    EXPECT_EQ(mesh.GetNumPoints(), 4);
}

TEST_F(K_MeshEditingTest, AppendingAfterALonePointDrawsFromThatPoint)
{
    // On an empty mesh there is nothing to append to, so no point is made. AddLonePoint leaves a
    // first point waiting, and the next append joins it in a curve and clears the flag.
    mesh.AppendPoint(QV_Vector2(1, 1), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    mesh.AddLonePoint(QV_Vector2(1, 1), 0);
    EXPECT_TRUE(mesh.fLonePointPending);
    mesh.AppendPoint(QV_Vector2(2, 2), 0);
    EXPECT_FALSE(mesh.fLonePointPending);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.x, 2.0f);
    // Both the current position and the channel must hold the new place; otherwise the next frame
    // change would move the point away.
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fAnimPos.GetValue(0).x, 2.0f);
    mesh.AppendPoint(QV_Vector2(3, 3), 0);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, AppendingToAClosedCurveKeepsItsShapeWhole)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}}, true);
    mesh.AppendPoint(QV_Vector2(0, 1), 0);
    // The fourth point splits the closing segment 2 into 2 and 3. A filled shape that did not gain
    // segment 3 would have a gap in its outline.
    EXPECT_EQ(SortedEdges(*shape), (std::vector<Edge>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

TEST_F(K_MeshEditingTest, WeldingTheEndsOfACurveClosesIt)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false);
    K_Shape* shape = AddShape({{0, 0}, {0, 1}, {0, 2}});
    // Point 0 is merged into point 3 and removed, so the remaining points 1, 2 and 3 are
    // renumbered 0, 1 and 2. The target keeps its place, which is why point 2 is later found at y
    // = 1.
    EXPECT_TRUE(mesh.WeldPoints(0, 3, 0));
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    const K_Curve& curve = *mesh.GetCurve(0);
    EXPECT_TRUE(curve.fClosed);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));
    // The first segment (from the welded point) is now the closing segment.
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 2}, {0, 0}, {0, 1}}));
    EXPECT_FLOAT_EQ(mesh.GetPoint(2)->fPos.y, 1.0f);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, WeldingTheLastPointOntoTheFirstClosesTooAndNoTwoPointCurveCloses)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false);
    // Here the removed point has the highest index, so nothing is renumbered.
    EXPECT_TRUE(mesh.WeldPoints(3, 0, 0));
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));

    K_Mesh pair;
    test::MakeCurve(pair, {{0, 0}, {1, 0}}, false);
    // Closing two points would leave a curve of one. The call gives false and changes nothing, but
    // it is not reported as an error.
    EXPECT_FALSE(pair.WeldPoints(0, 1, 0));
    EXPECT_EQ(pair.GetNumPoints(), 2);
    EXPECT_FALSE(pair.GetCurve(0)->fClosed);
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
}

TEST_F(K_MeshEditingTest, WeldingTheEndsOfTwoCurvesJoinsThemInOrder)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    test::MakeCurve(mesh, {{2, 1}, {3, 1}, {4, 1}}, false);
    mesh.GetCurve(1)->SetCurvature(1, 0.001f, 0);
    K_Shape* shape = AddShape({{1, 0}, {0, 1}, {0, 0}});
    EXPECT_TRUE(mesh.WeldPoints(2, 3, 0));
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    ASSERT_EQ(mesh.GetNumPoints(), 5);
    // The second curve reversed so that the target comes last, then the first going away.
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    EXPECT_FALSE(mesh.GetCurve(0)->fClosed);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(1, 0), 0.001f);
    // Traced by points: the old edge on curve 1, segment 0 now lies between positions 1 and 2. The
    // old segments 1 and 0 of curve 0 lie behind the joint and run the other way, so they become 2
    // and 3.
    EXPECT_EQ(Edges(*shape), (std::vector<Edge>{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, WeldingAnInnerPointHandsItsCurvesToTheTarget)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    test::MakeCurve(mesh, {{0, 1}, {1, 1}, {2, 1}}, false);
    EXPECT_TRUE(mesh.WeldPoints(1, 4, 0));
    ASSERT_EQ(mesh.GetNumPoints(), 5);
    // No ends meet, so the curves stay separate and share a point. Removing point 1 moves old 2 to
    // 1 and old 4 to 3, which turns 0, 4, 2 into 0, 3, 1.
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 3, 1}));
    EXPECT_EQ(PointIDs(1), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(mesh.GetPoint(3)->GetNumCurves(), 2);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, WeldingReportsBadIndices)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    EXPECT_FALSE(mesh.WeldPoints(0, 3, 0));
    // A point welded to itself would be removed as source while still needed as target, so it has
    // its own check after the range check.
    EXPECT_FALSE(mesh.WeldPoints(1, 1, 0));
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:WeldPoints - out of range");
    EXPECT_EQ(RecordedScriptError(1), "K_Mesh:WeldPoints - can't weld a point to itself");
    EXPECT_EQ(mesh.GetNumPoints(), 3);
}

TEST_F(K_MeshEditingTest, DeletingTheClosingSegmentOnlyOpensTheCurve)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    K_Shape* kept = AddShape({{0, 1}});
    // Segment 3 is the closing one. Clearing the closed flag is enough, the other segments keep
    // their numbers, and a shape on segment 1 therefore stays valid.
    mesh.DeleteEdge(0, 3, 0);
    EXPECT_FALSE(mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.GetShapeID(kept), 0);
}

TEST_F(K_MeshEditingTest, DeletingAnInnerSegmentSplitsAnOpenCurve)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
    test::MakeCurve(mesh, {{0, 5}, {1, 5}}, false);
    AddShape({{0, 2}});
    AddShape({{0, 4}});
    K_Shape* elsewhere = AddShape({{1, 0}});
    mesh.DeleteEdge(0, 2, 0);
    ASSERT_EQ(mesh.GetNumCurves(), 3);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));
    // The part behind the gap becomes a new curve at the end of the list, so curve 1 keeps its
    // index and the shape on it stays right. The moved points must get the new curve index and
    // positions counted from 0.
    EXPECT_EQ(PointIDs(2), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(mesh.GetPoint(3)->fCurveIDs[0], 2);
    EXPECT_EQ(mesh.GetPoint(5)->fCurvePositions[0], 2);
    // Every shape on the curve goes; others stay.
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0), elsewhere);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, DeletingAnEndSegmentDropsTheEndPoint)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    // Point 0 would be left without a segment, so it is deleted and the others move down by one.
    // The second call removes the end point at the other end in the same way.
    mesh.DeleteEdge(0, 0, 0);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 1.0f);
    EXPECT_EQ(mesh.GetPoint(0)->fCurvePositions[0], 0);
    mesh.DeleteEdge(0, 1, 0);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.x, 2.0f);
    EXPECT_TRUE(Valid());
    // The last segment takes both its points along, leaving the mesh empty. With clean-up off, as
    // in the next test, the points stay.
    mesh.DeleteEdge(0, 0, 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumCurves(), 0);
}

TEST_F(K_MeshEditingTest, DeletingTheOnlySegmentOfATwoPointCurveRemovesTheCurveItself)
{
    // Without the clean-up nothing else would take a one-point curve away.
    mesh.fAutoCleanup = false;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    mesh.DeleteEdge(0, 0, 0);
    EXPECT_EQ(mesh.GetNumCurves(), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    // The points outlive the curve here, so their stored memberships have to be cleared, or they
    // would name a curve that no longer exists.
    EXPECT_EQ(mesh.GetPoint(0)->GetNumCurves(), 0);
    EXPECT_EQ(mesh.GetPoint(1)->GetNumCurves(), 0);
}

TEST_F(K_MeshEditingTest, DeletingASegmentOfAClosedCurveOpensItThere)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, true);
    mesh.GetCurve(0)->SetCurvature(2, 0.001f, 0);
    mesh.DeleteEdge(0, 1, 0);
    const K_Curve& curve = *mesh.GetCurve(0);
    EXPECT_FALSE(curve.fClosed);
    // The gap between points 1 and 2 becomes the two ends, so the list is rotated to begin at 2.
    // The old closing segment from 4 to 0 is now an ordinary inner one, which is why no point is
    // lost.
    EXPECT_EQ(PointIDs(0), (std::vector<int32_t>{2, 3, 4, 0, 1}));
    EXPECT_FLOAT_EQ(curve.GetCurvature(0, 0), 0.001f);
    EXPECT_EQ(mesh.GetPoint(2)->fCurvePositions[0], 0);
    EXPECT_EQ(mesh.GetPoint(1)->fCurvePositions[0], 4);
    EXPECT_TRUE(Valid());
}

TEST_F(K_MeshEditingTest, TheSplitOffPartKeepsItsCurvatureAtTheFrameOnly)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
    // Position 4 of the old curve becomes position 1 of the split-off part, because that part
    // starts at point 3.
    mesh.GetCurve(0)->SetCurvature(4, 0.001f, 5);
    mesh.DeleteEdge(0, 2, 5);
    AnimVal* curvature = mesh.GetCurve(1)->GetCurvature(1);
    ASSERT_EQ(curvature->CountKeys(), 1);
    EXPECT_EQ(curvature->GetKeyWhen(0), 5);
    // A channel with one key has the same value at all frames, so frame 0 also gives 0.001.
    EXPECT_FLOAT_EQ(curvature->GetValue(0), 0.001f);
    EXPECT_FLOAT_EQ(mesh.GetCurve(1)->GetCurvature(0)->GetValue(0), 0.3f);
}

TEST_F(K_MeshEditingTest, DeleteEdgeReportsBadIndices)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    mesh.DeleteEdge(1, 0, 0);
    // A two-point curve has segment indices 0 and 1, so 2 is the first one refused.
    mesh.DeleteEdge(0, 2, 0);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(1), "K_Mesh:DeleteEdge - out of range");
    EXPECT_EQ(mesh.GetNumPoints(), 2);
}

TEST_F(K_MeshEditingTest, SimplifyingAStraightSelectedCurveKeepsItsEnds)
{
    std::initializer_list<QV_Vector2> line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                              {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    test::MakeCurve(mesh, line, false);
    mesh.SelectAll();
    mesh.SimplifyCurve(0, 0.1f);
    ASSERT_EQ(mesh.GetCurve(0)->GetNumPoints(), 3);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetPoint(0)->fPos.x, 0.0f);
    // Points are dropped from the front while four or more are left, because the test of a point
    // needs the two chords behind it as well. So 1 to 7 go, and 8 stays beside the end point
    // although it lies on the line.
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetPoint(1)->fPos.x, 8.0f);
    EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetPoint(2)->fPos.x, 9.0f);
    EXPECT_TRUE(Valid());

    // Corners and unselected runs stay.
    K_Mesh peaked;
    test::MakeCurve(peaked, line, false, K_Curve::PEAKED);
    peaked.SelectAll();
    peaked.SimplifyCurve(0, 0.1f);
    EXPECT_EQ(peaked.GetCurve(0)->GetNumPoints(), 10);
    K_Mesh unselected;
    test::MakeCurve(unselected, line, false);
    unselected.SelectNone();
    unselected.SimplifyCurve(0, 0.1f);
    EXPECT_EQ(unselected.GetCurve(0)->GetNumPoints(), 10);
    unselected.SimplifyCurve(1, 0.1f);
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:SimplifyCurve - out of range");
}

TEST_F(K_MeshEditingTest, NeighboursOnAClosedCurveWrapAround)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    test::MakeCurve(mesh, {{5, 0}, {6, 0}, {7, 0}}, false);
    EXPECT_TRUE(mesh.ArePointsAdjacent(3, 0));
    EXPECT_TRUE(mesh.ArePointsAdjacent(1, 2));
    EXPECT_FALSE(mesh.ArePointsAdjacent(0, 2));
    // Points 4 and 6 are the two ends of an open curve, which no segment joins, unlike points 3
    // and 0 on the closed one.
    EXPECT_FALSE(mesh.ArePointsAdjacent(4, 6));
    EXPECT_TRUE(mesh.ArePointsAdjacent(5, 4));
    // Consecutive indices are not enough: 3 is the last point of the first curve and 4 the first
    // of the second.
    EXPECT_FALSE(mesh.ArePointsAdjacent(3, 4));
    EXPECT_FALSE(mesh.ArePointsAdjacent(0, 7));
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:ArePointsAdjacent - out of range");
}

namespace {

// Simplification as one deletion after the other, the way it was first written: the reference
// the one-pass removal is compared with.
void SimplifyOneByOne(K_Mesh& mesh, int32_t curveIndex, float angle)
{
    K_Curve* curve = mesh.GetCurve(curveIndex);
    if (!curve || curve->GetNumPoints() < 4)
        return;
    auto at = [&curve](int32_t p) { return curve->GetPoint(p)->fPos; };
    // The angle is in radians. A larger cosine means a smaller turn, so the dot product of two
    // unit chords must exceed this value for the bend to count as flat.
    const float threshold = std::cos(angle);
    QV_Vector2 a = (at(1) - at(0)).Norm();
    QV_Vector2 b = (at(2) - at(1)).Norm();
    for (int32_t i = 3; i < curve->GetNumPoints(); ++i) {
        // a, b and c are the directions of three chords in a row, and point i-2 lies between a and
        // b. It goes when both turns are flat, its curvature is above 0.002 and segment i is
        // selected. At the last i of an open curve that segment wraps to the first point.
        const QV_Vector2 c = (at(i) - at(i - 1)).Norm();
        if (curve->GetCurvature(i - 2)->Value() > 0.002f && a.Dot(b) > threshold && b.Dot(c) > threshold
            && curve->IsSegmentSelected(i)) {
            // Must be computed before the deletion, while i-1 and i-3 still name the right points.
            // It is the direction of the chord that replaces the two meeting at the removed point.
            a = (at(i - 1) - at(i - 3)).Norm();
            b = c;
            mesh.DeletePoint(curve->fPointIDs[static_cast<size_t>(i - 2)]);
            // Deleting a point can take the whole curve out of the mesh. The pointer is looked up
            // by address and not used again if it is gone.
            if (mesh.GetCurveID(curve) < 0)
                return;
            // The points behind have moved down by one, so the same i now names the next point;
            // this cancels the increment of the loop.
            --i;
        } else {
            a = b;
            b = c;
        }
    }
}

// The flags add what the removal has to respect: a shape whose edges must be renumbered, or
// another curve through one of the points. The closed flag brings in the wrapping segment.
struct SimplifyCase {
    const char* what;
    int32_t points;
    bool closed;
    bool shapeOnCurve;
    bool junction;
};

// A curve before and one after the simplified one, a group and a shape over the others, and a
// wavering run whose corners and selection come from the seed.
void BuildSimplifyMesh(K_Mesh& mesh, const SimplifyCase& c, uint32_t seed)
{
    // The generator starts afresh from the seed, so two calls with the same case and seed give
    // identical meshes, which the comparison relies on.
    std::mt19937 random(seed);
    test::MakeCurve(mesh, {{-5, -5}, {-4, -5}, {-4, -4}, {-5, -4}}, true, K_Curve::PEAKED);
    K_Curve* curve = mesh.AddCurve();
    for (int32_t i = 0; i < c.points; ++i) {
        // Most offsets stay below 0.05, which at a spacing of 1 turns by at most about 6 degrees
        // and counts as flat. About one in five reaches up to 0.99 and makes a corner that has to
        // stay.
        const float wobble = static_cast<float>(random() % 100) * (random() % 5 == 0 ? 0.01f : 0.0005f);
        curve->AddPoint(mesh.NewPoint(QV_Vector2(static_cast<float>(i), wobble), 0), curve->GetNumPoints(), 0);
        curve->SetCurvature(i, random() % 7 == 0 ? K_Curve::PEAKED : K_Curve::SMOOTH, 0);
    }
    curve->fClosed = c.closed;
    test::MakeCurve(mesh, {{0, 9}, {1, 9}, {2, 9}}, false);
    // The group holds the last curve's points and one of the first curve's.
    mesh.SelectNone();
    for (int32_t i = mesh.GetNumPoints() - 3; i < mesh.GetNumPoints(); ++i)
        mesh.GetPoint(i)->fSelected = true;
    mesh.GetPoint(1)->fSelected = true;
    mesh.AddGroup("others");
    // Replaces the selection used for the group. Around one point in nine is left out, which
    // breaks the run into selected stretches.
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        mesh.GetPoint(i)->fSelected = random() % 9 != 0;
    test::ShapeOver(mesh, mesh.GetCurve(0), true);
    test::ShapeOver(mesh, mesh.GetCurve(2), false);
    if (c.shapeOnCurve)
        test::ShapeOver(mesh, curve, false);
    if (c.junction && c.points > 6) {
        K_Curve* across = mesh.AddCurve();
        // The first curve owns points 0 to 3, so 4 + 5 is the point at position 5 of the
        // simplified curve. The size check above keeps that position inside the curve.
        across->AddPoint(mesh.GetPoint(4 + 5), 0, 0);
        across->AddPoint(mesh.NewPoint(QV_Vector2(2, 5), 0), 1, 0);
    }
}

void ExpectSameMesh(K_Mesh& left, K_Mesh& right, const std::string& what)
{
    // The counts are fatal checks because the loops below index both meshes by the counts of the
    // left one.
    ASSERT_EQ(left.GetNumPoints(), right.GetNumPoints()) << what;
    ASSERT_EQ(left.GetNumCurves(), right.GetNumCurves()) << what;
    ASSERT_EQ(left.GetNumShapes(), right.GetNumShapes()) << what;
    for (int32_t i = 0; i < left.GetNumPoints(); ++i) {
        // Exact equality is right for these floats: both meshes are built from the same numbers,
        // and removing points does not compute new positions.
        EXPECT_EQ(left.GetPoint(i)->fPos.x, right.GetPoint(i)->fPos.x) << what << ", point " << i;
        EXPECT_EQ(left.GetPoint(i)->fPos.y, right.GetPoint(i)->fPos.y) << what << ", point " << i;
        EXPECT_EQ(left.GetPoint(i)->fCurveIDs, right.GetPoint(i)->fCurveIDs) << what << ", point " << i;
        EXPECT_EQ(left.GetPoint(i)->fCurvePositions, right.GetPoint(i)->fCurvePositions) << what << ", point " << i;
    }
    for (int32_t c = 0; c < left.GetNumCurves(); ++c) {
        const K_Curve* l = left.GetCurve(c);
        const K_Curve* r = right.GetCurve(c);
        ASSERT_EQ(l->GetNumPoints(), r->GetNumPoints()) << what << ", curve " << c;
        EXPECT_EQ(l->fClosed, r->fClosed) << what << ", curve " << c;
        for (int32_t p = 0; p < l->GetNumPoints(); ++p) {
            EXPECT_EQ(l->fPointIDs[static_cast<size_t>(p)], r->fPointIDs[static_cast<size_t>(p)]) << what;
            EXPECT_EQ(l->IsSegmentOn(p), r->IsSegmentOn(p)) << what << ", curve " << c << " segment " << p;
            EXPECT_EQ(l->GetCurvature(p, 0), r->GetCurvature(p, 0)) << what << ", curve " << c << " point " << p;
        }
    }
    for (int32_t s = 0; s < left.GetNumShapes(); ++s) {
        EXPECT_EQ(left.GetShape(s)->fEdgeCurveIDs, right.GetShape(s)->fEdgeCurveIDs) << what;
        EXPECT_EQ(left.GetShape(s)->fEdgeSegmentIDs, right.GetShape(s)->fEdgeSegmentIDs) << what;
    }
    ASSERT_EQ(left.GetNumGroups(), right.GetNumGroups()) << what;
    for (int32_t g = 0; g < left.GetNumGroups(); ++g)
        EXPECT_EQ(left.GetGroup(g)->fPointIDs, right.GetGroup(g)->fPointIDs) << what;
}

} // namespace

TEST_F(K_MeshEditingTest, SimplifyingRemovesTheSamePointsAsDeletingThemOneByOne)
{
    // Four points is the smallest curve that is worked on at all. The long runs make many removals
    // in one pass, and the last two check that shape edges and a shared point are renumbered as
    // with single deletions.
    const SimplifyCase cases[] = {
        {"four points", 4, false, false, false},
        {"a short open run", 12, false, false, false},
        {"a long open run", 400, false, false, false},
        {"a long closed run", 400, true, false, false},
        {"a shape on the curve", 60, false, true, false},
        {"a junction on the curve", 60, true, false, true},
    };
    for (const SimplifyCase& c : cases) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            K_Mesh batch, reference;
            BuildSimplifyMesh(batch, c, seed);
            BuildSimplifyMesh(reference, c, seed);
            // Curve 1 is the simplified one, between two that must come through unchanged apart
            // from their point indices. The angle is 12 degrees in radians.
            batch.SimplifyCurve(1, 0.2094395f);
            SimplifyOneByOne(reference, 1, 0.2094395f);
            ExpectSameMesh(batch, reference, what);
        }
    }
    // The long runs did lose points, so the comparison saw removals.
    K_Mesh mesh;
    // Case 2 is the open run of 400 points. Two meshes left untouched would also compare equal, so
    // at least 101 points must have gone here.
    BuildSimplifyMesh(mesh, cases[2], 1);
    mesh.SimplifyCurve(1, 0.2094395f);
    EXPECT_LT(mesh.GetCurve(1)->GetNumPoints(), 300);
}

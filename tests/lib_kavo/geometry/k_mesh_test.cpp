// The mesh core: lookups, capacities, deletion with renumbering, clean-up, loose points, unique
// names and the mesh block.
#include "lib_kavo/geometry/k_mesh.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Has no mesh member: a mesh takes its curve rule from the global when it is constructed, so each
// test builds its meshes after setting the globals it needs.
class KMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        // Tests change these globals, and a value left behind would reach the tests that run later
        // in the same process.
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        KavoGlobals::AutoNaming = false;
        KavoGlobals::NewShapeProperties = nullptr;
        ClearRecordedScriptErrors();
    }
};

// A shape of the mesh over the edges (curve, segment).
K_Shape* AddShape(K_Mesh& mesh, std::initializer_list<std::pair<int32_t, int32_t>> edges, const char* name = "",
                  bool filled = true)
{
    K_Shape* shape = new K_Shape(0);
    // The name is set before the shape joins the mesh, because with AutoNaming on, AddShape
    // numbers a shape whose name is still empty.
    shape->SetName(name);
    shape->fHasFill = filled;
    for (const auto& edge : edges)
        shape->AppendEdge(edge.first, edge.second, 0);
    // The mesh holds the shape from here on. The returned pointer is good only until the mesh
    // deletes the shape or is emptied.
    mesh.AddShape(shape);
    return shape;
}

// The saved text lets a test compare two whole meshes, or one mesh before and after a call, as
// strings.
std::string Block(K_Mesh& mesh)
{
    return test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
}

// Reads through a memory stream, which Load and Save treat differently from a file: the curve
// rule, the line ends and the invisible shapes all depend on it.
bool ReadBlock(K_Mesh& mesh, const std::string& text, std::string& error, bool skipCleanup = false)
{
    QV_MemStream stream;
    test::FillStream(stream, text);
    bool ok = mesh.Load(stream, skipCleanup);
    error = stream.ErrorText().Buffer();
    return ok;
}

// Takes only the first GetNumPoints entries, so anything stored beyond the curve's count cannot
// upset a comparison.
std::vector<int32_t> PointIDs(const K_Curve& curve)
{
    return std::vector<int32_t>(curve.fPointIDs.begin(), curve.fPointIDs.begin() + curve.GetNumPoints());
}

// A closed square of four points with a filled shape over it and a group of two corners.
void MakeSquare(K_Mesh& mesh)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    // A closed curve of four points has four segments. Segment 3 runs from point 3 back to point
    // 0.
    AddShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, "Square");
    // New points start out selected, so without this the group would hold all four corners.
    mesh.SelectNone();
    mesh.GetPoint(1)->fSelected = true;
    mesh.GetPoint(2)->fSelected = true;
    mesh.AddGroup("Right");
}

// Checks the links in both directions, from points to curves and from curves to points, over the
// whole mesh.
bool AllValid(const K_Mesh& mesh)
{
    return mesh.BlockReferencesValid(0, mesh.GetNumPoints(), 0, mesh.GetNumCurves());
}

} // namespace

TEST_F(KMeshTest, ANewMeshIsEmptyWithThePreferredCurveRule)
{
    // Must come before the mesh is constructed, since the constructor reads it.
    KavoGlobals::CurveInterpretation = CURVE_INTERP_LEGACY;
    K_Mesh mesh;
    EXPECT_EQ(mesh.CurveInterpretation(), CURVE_INTERP_LEGACY);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumCurves(), 0);
    // Room is reserved before the first element arrives.
    EXPECT_EQ(mesh.PointCapacity(), 16);
    EXPECT_EQ(mesh.CurveCapacity(), 2);
    EXPECT_TRUE(mesh.fAutoCleanup);
    EXPECT_FALSE(mesh.fLonePointPending);
    // Any number is stored as given. This 7 is not CURVE_INTERP_V7, which a block writes as 1.
    mesh.SetCurveInterpretation(7);
    EXPECT_EQ(mesh.CurveInterpretation(), 7);
}

TEST_F(KMeshTest, ElementsAreFoundByIndexAndIndicesByElement)
{
    K_Mesh mesh;
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    K_Point* point = curve->GetPoint(1);
    EXPECT_EQ(mesh.GetPoint(1), point);
    EXPECT_EQ(mesh.GetPointID(point), 1);
    EXPECT_EQ(mesh.GetCurveID(curve), 0);
    EXPECT_EQ(curve->fMesh, &mesh);
    EXPECT_EQ(point->fMesh, &mesh);
    K_Point stray(0);
    // Looking for an element the mesh does not have gives -1 and records nothing. Only the two
    // index lookups below leave messages.
    EXPECT_EQ(mesh.GetPointID(&stray), -1);
    EXPECT_EQ(mesh.GetPointID(nullptr), -1);

    EXPECT_EQ(mesh.GetPoint(2), nullptr);
    EXPECT_EQ(mesh.GetCurve(-1), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "K_Mesh:Point - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_Mesh:Curve - out of range");
}

TEST_F(KMeshTest, CapacitiesDoubleAsElementsArriveAndEmptyKeepsThem)
{
    K_Mesh mesh;
    for (int32_t i = 0; i < 3; ++i)
        mesh.AddCurve();
    // The third curve no longer fits into the first capacity of 2, which doubles to 4.
    EXPECT_EQ(mesh.CurveCapacity(), 4);
    for (int32_t i = 0; i < 13; ++i)
        mesh.NewPoint(QV_Vector2(), 0);
    // The point array grows while it still has free slots: 13 points leave it at 16, and the 14th
    // doubles it to 32.
    EXPECT_EQ(mesh.PointCapacity(), 16);
    mesh.NewPoint(QV_Vector2(), 0);
    EXPECT_EQ(mesh.PointCapacity(), 32);
    // A capacity can be set below the present one as long as the points fit. The 14 points fit
    // into 20, and point 13 is still there.
    mesh.SetPointCapacity(20);
    EXPECT_EQ(mesh.PointCapacity(), 20);
    EXPECT_NE(mesh.GetPoint(13), nullptr);
    // Drops the elements but keeps the storage for refilling.
    mesh.Empty();
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumCurves(), 0);
    EXPECT_EQ(mesh.PointCapacity(), 20);
    EXPECT_EQ(mesh.CurveCapacity(), 4);
}

TEST_F(KMeshTest, ANewPointIsSelectedAndKeyedOnlyAtItsFrame)
{
    K_Mesh mesh;
    K_Point* point = mesh.NewPoint(QV_Vector2(2, 3), 9);
    EXPECT_TRUE(point->fSelected);
    EXPECT_FLOAT_EQ(point->fPos.x, 2.0f);
    // There is a single key, at frame 9, and none is added at frame 0.
    ASSERT_EQ(point->fAnimPos.CountKeys(), 1);
    EXPECT_EQ(point->fAnimPos.GetKeyWhen(0), 9);
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(9).y, 3.0f);
}

TEST_F(KMeshTest, TheReferenceCheckFindsEveryBrokenLink)
{
    K_Mesh mesh;
    K_Curve* first = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    test::MakeCurve(mesh, {{0, 1}, {1, 1}}, true);
    ASSERT_TRUE(AllValid(mesh));
    K_Point* point = first->GetPoint(1);

    // There are only curves 0 and 1, so 5 names a curve that does not exist.
    point->fCurveIDs[0] = 5;
    EXPECT_FALSE(AllValid(mesh));
    // Curve 1 exists, but it has point 4 at position 1, not this point.
    point->fCurveIDs[0] = 1;
    EXPECT_FALSE(AllValid(mesh));
    point->fCurveIDs[0] = 0;
    // The first curve has positions 0 to 2.
    point->fCurvePositions[0] = 3;
    EXPECT_FALSE(AllValid(mesh));
    point->fCurvePositions[0] = 1;
    ASSERT_TRUE(AllValid(mesh));

    first->fPointIDs[2] = 40;
    EXPECT_FALSE(AllValid(mesh));
    first->fPointIDs[2] = -1;
    EXPECT_FALSE(AllValid(mesh));
    // A curve naming a point that does not know it.
    first->fPointIDs[2] = 3;
    EXPECT_FALSE(AllValid(mesh));
    first->fPointIDs[2] = 2;
    ASSERT_TRUE(AllValid(mesh));

    // Only the given slots are examined, against the given ends.
    first->fPointIDs[0] = 40;
    // The broken entry is in curve 0, while this call looks only at points 3 and 4 and at curve 1.
    EXPECT_TRUE(mesh.BlockReferencesValid(3, 5, 1, 2));
    // The ID 40 is below the given end of 99, but the mesh has only five points, and the answer
    // must still be false.
    EXPECT_FALSE(mesh.BlockReferencesValid(0, 99, 0, 2));
}

TEST_F(KMeshTest, ShapesAndGroupsAreFoundByIndexWithMessagesOutsideTheRange)
{
    K_Mesh mesh;
    MakeSquare(mesh);
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetNumGroups(), 1);
    K_Shape* shape = mesh.GetShape(0);
    EXPECT_EQ(shape->fMesh, &mesh);
    EXPECT_EQ(mesh.GetShapeID(shape), 0);
    EXPECT_EQ(mesh.GetGroupID(mesh.GetGroup(0)), 0);
    EXPECT_EQ(mesh.GetShapeID(nullptr), -1);
    // Empties the list so that the messages below are counted from 0.
    ClearRecordedScriptErrors();
    EXPECT_EQ(mesh.GetShape(1), nullptr);
    EXPECT_EQ(mesh.GetGroup(-1), nullptr);
    mesh.DeleteShape(4);
    // The square has points 0 to 3 and a single curve, so 4 here and 1 in the next call are the
    // first indices past the end.
    mesh.DeletePoint(4);
    mesh.DeleteCurve(1);
    const char* expected[] = {"K_Mesh:Shape - out of range", "K_Mesh:Group - out of range",
                              "K_Mesh:DeleteShape - out of range", "K_Mesh:DeletePoint - out of range",
                              "K_Mesh:DeleteCurve - out of range"};
    ASSERT_EQ(RecordedScriptErrorCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(RecordedScriptError(i), expected[i]);
    // A refused deletion leaves the mesh as it was.
    EXPECT_EQ(mesh.GetNumPoints(), 4);
}

TEST_F(KMeshTest, AutoNamingNamesUnnamedShapesByTheirNumber)
{
    K_Mesh mesh;
    AddShape(mesh, {}, "Kept");
    AddShape(mesh, {});
    // Naming happens when a shape is added, so this one stays unnamed after the switch is turned
    // on.
    EXPECT_TRUE(mesh.GetShape(1)->Name().IsEmpty());
    KavoGlobals::AutoNaming = true;
    AddShape(mesh, {});
    AddShape(mesh, {}, "Named");
    // The number counts from one: the shape at index 2 becomes "3".
    EXPECT_EQ(mesh.GetShape(2)->Name(), "3");
    EXPECT_EQ(mesh.GetShape(3)->Name(), "Named");
    EXPECT_EQ(mesh.ShapeCapacity(), 4);
}

TEST_F(KMeshTest, DestroyingTheNewShapeStyleShapeForgetsIt)
{
    K_Mesh mesh;
    AddShape(mesh, {});
    // The global points at a shape the mesh owns, so it must be cleared when that shape is
    // destroyed or it would dangle.
    KavoGlobals::NewShapeProperties = AddShape(mesh, {});
    // Removes the other shape, and the style shape moves down to index 0. It has no edges and
    // still survives, so DeleteShape must not run the clean-up.
    mesh.DeleteShape(0);
    EXPECT_NE(KavoGlobals::NewShapeProperties, nullptr);
    mesh.DeleteShape(0);
    EXPECT_EQ(KavoGlobals::NewShapeProperties, nullptr);
    KavoGlobals::NewShapeProperties = AddShape(mesh, {});
    // Empty destroys shapes by another route and must clear the global as well.
    mesh.Empty();
    EXPECT_EQ(KavoGlobals::NewShapeProperties, nullptr);
    EXPECT_EQ(mesh.GetNumShapes(), 0);
}

TEST_F(KMeshTest, DeletingAPointOfAThreePointCurveLeavesTwoPoints)
{
    K_Mesh mesh;
    K_Curve* curve = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // The old point 2 becomes point 1 and takes position 1 on the curve, but keeps its place at x
    // = 2.
    mesh.DeletePoint(1);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(PointIDs(*curve), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mesh.GetPoint(1)->fCurvePositions[0], 1);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.x, 2.0f);
    EXPECT_TRUE(AllValid(mesh));
}

TEST_F(KMeshTest, DeletingAPointOfATwoPointCurveTakesTheCurveAndTheOtherPoint)
{
    K_Mesh mesh;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    test::MakeCurve(mesh, {{5, 5}, {6, 6}}, false);
    // The second curve holds points 3 and 4. Without 4 it has one point left and is removed, and
    // then point 3 lies on no curve and goes too.
    mesh.DeletePoint(4);
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_TRUE(AllValid(mesh));
}

TEST_F(KMeshTest, DeletingAJunctionRemovesTheFilledShapesAroundItAndRenumbers)
{
    K_Mesh mesh;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Curve* second = mesh.AddCurve();
    // Point 1 is the junction. The first curve holds 0, 1, 2, the second 1, 3, 4 and the third 5,
    // 6, 7.
    second->AddPoint(mesh.GetPoint(1), 0, 0);
    second->AddPoint(mesh.NewPoint(QV_Vector2(1, 1), 0), 1, 0);
    second->AddPoint(mesh.NewPoint(QV_Vector2(1, 2), 0), 2, 0);
    test::MakeCurve(mesh, {{9, 9}, {9, 8}, {8, 8}}, true);
    // Segment 0 of curve 0 ends at the junction, while segment 1 of curve 1 runs from 3 to 4 and
    // does not touch it. One touching edge is enough to remove a filled shape.
    AddShape(mesh, {{0, 0}, {1, 1}}, "Around");
    // Its only edge runs from point 1 to point 3, so losing that edge leaves it empty and it goes
    // as well.
    AddShape(mesh, {{1, 0}}, "Outline", false);
    AddShape(mesh, {{2, 0}, {2, 1}, {2, 2}}, "Far");
    mesh.SelectNone();
    mesh.GetPoint(6)->fSelected = true;
    mesh.GetPoint(4)->fSelected = true;
    mesh.AddGroup("Mixed");
    ASSERT_TRUE(AllValid(mesh));

    // Points 2 to 7 become 1 to 6, so the group of 4 and 6 turns into 3 and 5, and the far
    // triangle of 5, 6, 7 into 4, 5, 6.
    mesh.DeletePoint(1);
    // The filled shape on a segment at the junction goes; the unfilled one loses that edge.
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->Name(), "Far");
    EXPECT_TRUE(AllValid(mesh));
    EXPECT_EQ(mesh.GetNumPoints(), 7);
    // Points above 1 moved down; the group and the far shape follow.
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{3, 5}));
    EXPECT_FLOAT_EQ(mesh.GetPoint(5)->fPos.x, 9.0f);
    // The curve is reached through the shape's own edge, which tests the shape's curve ID along
    // with the point IDs.
    const K_Curve& far = *mesh.GetCurve(mesh.GetShape(0)->fEdgeCurveIDs[0]);
    EXPECT_EQ(PointIDs(far), (std::vector<int32_t>{4, 5, 6}));
}

TEST_F(KMeshTest, DeletingACurveRenumbersEdgesMembershipsAndProfileLinks)
{
    K_Mesh mesh;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}}, false);
    test::MakeCurve(mesh, {{0, 1}, {1, 1}}, false);
    K_Curve* third = test::MakeCurve(mesh, {{0, 2}, {1, 2}}, false);
    K_Curve* fourth = test::MakeCurve(mesh, {{0, 3}, {1, 3}}, false);
    // Curve 3 becomes curve 2, and this link must follow it. The link from the fourth curve to
    // curve 1 loses its target and becomes -1.
    third->fProfileCurveID = 3;
    fourth->fProfileCurveID = 1;
    // This is a raw pointer to the curve about to be deleted, so DeleteCurve has to clear it
    // together with the ID.
    fourth->fResolvedProfile = mesh.GetCurve(1);
    K_Curve* other = mesh.GetCurve(0);
    // With another layer named here, the curve ID counts that layer's curves, which this deletion
    // does not change.
    other->fProfileLayerID = 4;
    other->fProfileCurveID = 3;
    // Goes with its only edge although the clean-up is off, so DeleteCurve removes such shapes
    // itself.
    AddShape(mesh, {{1, 0}}, "Only on 1", false);
    // Unlike a filled shape at a deleted point, this one stays and only loses the edge. Its other
    // edges move from curves 2 and 3 to 1 and 2.
    AddShape(mesh, {{1, 0}, {2, 0}, {3, 0}}, "Across");
    // Keeps the two points of the deleted curve in place, so that their cleared memberships can be
    // checked.
    mesh.fAutoCleanup = false;
    mesh.DeleteCurve(1);
    ASSERT_EQ(mesh.GetNumCurves(), 3);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(mesh.GetShape(0)->fEdgeCurveIDs, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(third->fProfileCurveID, 2);
    EXPECT_EQ(fourth->fProfileCurveID, -1);
    EXPECT_EQ(fourth->fResolvedProfile, nullptr);
    EXPECT_EQ(other->fProfileCurveID, 3) << "a profile in another layer is not renumbered";
    // Points 2 and 3 belonged to the deleted curve. Point 4 lies on the old curve 2, which is now
    // curve 1.
    EXPECT_EQ(mesh.GetPoint(2)->GetNumCurves(), 0);
    EXPECT_EQ(mesh.GetPoint(4)->fCurveIDs[0], 1);
    // With clean-up off the two points of the deleted curve stay.
    EXPECT_EQ(mesh.GetNumPoints(), 8);
    mesh.fAutoCleanup = true;
    // The 8 points lose the two that no longer lie on a curve.
    mesh.RemoveInvalidElements();
    EXPECT_EQ(mesh.GetNumPoints(), 6);
    EXPECT_TRUE(AllValid(mesh));
}

TEST_F(KMeshTest, CleanUpRemovesEveryKindOfBrokenElementUnlessItIsOff)
{
    K_Mesh mesh;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    // Point 3 lies on no curve, and the curve added next has only one point, which is too few.
    mesh.NewPoint(QV_Vector2(5, 5), 0);
    K_Curve* single = mesh.AddCurve();
    single->AddPoint(mesh.NewPoint(QV_Vector2(7, 7), 0), 0, 0);
    AddShape(mesh, {}, "No edges", false);
    AddShape(mesh, {{0, 0}}, "Filled with one edge");
    AddShape(mesh, {{0, 0}}, "Outline with one edge", false);
    mesh.SelectAll();
    mesh.AddGroup("All");
    mesh.GetGroup(0)->fPointIDs.push_back(40);
    mesh.fAutoCleanup = false;
    // With the switch off the call changes nothing, even though it is made directly.
    mesh.RemoveInvalidElements();
    EXPECT_EQ(mesh.GetNumPoints(), 5);
    EXPECT_EQ(mesh.GetNumCurves(), 2);
    EXPECT_EQ(mesh.GetNumShapes(), 3);
    EXPECT_EQ(mesh.GetNumGroups(), 1);

    mesh.fAutoCleanup = true;
    mesh.RemoveInvalidElements();
    // Only the three points of the first curve are left: the loose point goes, and so does the
    // point of the one-point curve.
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    // One edge is enough for an outline but not for a filled shape.
    EXPECT_EQ(mesh.GetShape(0)->Name(), "Outline with one edge");
    // The group goes as a whole, although three of its points are still there.
    EXPECT_EQ(mesh.GetNumGroups(), 0);
    EXPECT_TRUE(AllValid(mesh));
}

TEST_F(KMeshTest, LoosePointsAreTheDanglingBranches)
{
    K_Mesh mesh;
    // A closed square with an open tail of three points hanging off corner 2.
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    K_Curve* tail = mesh.AddCurve();
    // The tail starts at corner 2 itself, which therefore has three neighbours: 1, 3 and 4.
    tail->AddPoint(mesh.GetPoint(2), 0, 0);
    for (int32_t k = 1; k <= 3; ++k)
        tail->AddPoint(mesh.NewPoint(QV_Vector2(1.0f + k, 1), 0), k, 0);
    // The mark starts at the open end, point 6, and spreads through 5 to 4. It stops at corner 2,
    // whose neighbours 1 and 3 are not loose.
    mesh.MarkLoosePoints(false);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(mesh.GetPoint(i)->fLoose) << i;
    for (int32_t i = 4; i < 7; ++i)
        EXPECT_TRUE(mesh.GetPoint(i)->fLoose) << i;

    // With the flag, unselected points count as loose and their marks spread too.
    mesh.SelectAll();
    // Point 0 is the only unselected one, so the marks on the square can only have started there.
    mesh.GetPoint(0)->fSelected = false;
    mesh.MarkLoosePoints(true);
    // Point 0 marks the rest of the square up to the corner, which then has only loose
    // neighbours.
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_TRUE(mesh.GetPoint(i)->fLoose) << i;

    K_Mesh open;
    test::MakeCurve(open, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, false);
    // Both ends of an open curve dangle, and the marks spread inwards until they cover it.
    open.MarkLoosePoints(false);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(open.GetPoint(i)->fLoose) << i;
}

TEST_F(KMeshTest, AJunctionWhoseNeighboursAreAllLooseBecomesLoose)
{
    K_Mesh mesh;
    // Two open curves crossing at a shared middle point: every end dangles.
    test::MakeCurve(mesh, {{-1, 0}, {0, 0}, {1, 0}}, false);
    K_Curve* cross = mesh.AddCurve();
    cross->AddPoint(mesh.NewPoint(QV_Vector2(0, -1), 0), 0, 0);
    // Point 1 belongs to both curves and has four neighbours, 0, 2, 3 and 4, each of them an open
    // end.
    cross->AddPoint(mesh.GetPoint(1), 1, 0);
    cross->AddPoint(mesh.NewPoint(QV_Vector2(0, 1), 0), 2, 0);
    mesh.MarkLoosePoints(false);
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        EXPECT_TRUE(mesh.GetPoint(i)->fLoose) << i;
}

TEST_F(KMeshTest, LaterShapesWithAnEarlierNameAreNumbered)
{
    struct Case {
        std::vector<const char*> names;
        std::vector<const char*> expected;
    };
    // The first shape with a name keeps it, and numbering starts at 2. In the fourth case the last
    // "B" becomes "B 3" and so does not clash with the "B 2" before it. Empty names stay empty,
    // even when repeated.
    const Case cases[] = {
        {{"Leaf", "Leaf"}, {"Leaf", "Leaf 2"}},
        {{"Leaf", "Leaf", "Leaf"}, {"Leaf", "Leaf 2", "Leaf 3"}},
        {{"A", "A", "A 2"}, {"A", "A 2", "A 2"}},
        {{"B", "B 2", "B"}, {"B", "B 2", "B 3"}},
        {{"", "", "C"}, {"", "", "C"}},
    };
    for (const Case& c : cases) {
        K_Mesh mesh;
        for (const char* name : c.names)
            AddShape(mesh, {}, name);
        mesh.MakeShapeNamesUnique();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(mesh.GetShape(static_cast<int32_t>(i))->Name(), c.expected[i]) << c.names[0] << " " << i;
    }
}

TEST_F(KMeshTest, ABlockReadIntoAnEmptyMeshGivesTheSameIndices)
{
    K_Mesh mesh;
    MakeSquare(mesh);
    // Gives the block a curvature other than zero, which must survive being written and read back.
    mesh.GetCurve(0)->SetCurvature(2, 0.001f, 0);
    std::string text = Block(mesh);
    // The block opens with the curve rule, and in memory its lines end with a bare newline.
    EXPECT_EQ(text.substr(0, 26), "[\n\tcurve_interpretation 1\n");
    EXPECT_EQ(text.substr(text.size() - 2), "]\n");

    K_Mesh copy;
    // Set to the other rule, so the check below proves that the rule came from the text and not
    // from the constructor.
    copy.SetCurveInterpretation(CURVE_INTERP_LEGACY);
    std::string error;
    ASSERT_TRUE(ReadBlock(copy, text, error)) << error;
    EXPECT_EQ(copy.CurveInterpretation(), CURVE_INTERP_V7);
    EXPECT_EQ(copy.GetNumPoints(), 4);
    EXPECT_EQ(PointIDs(*copy.GetCurve(0)), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(copy.GetCurve(0)->fClosed);
    EXPECT_EQ(copy.GetShape(0)->fEdgeSegmentIDs, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(copy.GetGroup(0)->fPointIDs, (std::vector<int32_t>{1, 2}));
    // Writing the copy must give the same text again, which also covers what the checks above
    // leave out, such as the curvature.
    EXPECT_EQ(Block(copy), text);
}

TEST_F(KMeshTest, ABlockReadIntoAFilledMeshRefersToItsOwnElements)
{
    K_Mesh source;
    MakeSquare(source);
    std::string text = Block(source);

    K_Mesh mesh;
    // The three curves bring 4 + 3 + 3 = 10 points, so the block's point IDs must be raised by 10
    // and its curve IDs by 3.
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    test::MakeCurve(mesh, {{0, 1}, {1, 1}, {2, 1}}, false);
    test::MakeCurve(mesh, {{0, 2}, {1, 2}, {2, 2}}, false);
    AddShape(mesh, {{1, 0}, {1, 1}}, "Old");
    std::string error;
    ASSERT_TRUE(ReadBlock(mesh, text, error)) << error;
    EXPECT_EQ(mesh.GetNumPoints(), 14);
    EXPECT_EQ(mesh.GetNumCurves(), 4);
    // The square's points 0 to 3 become 10 to 13 and its curve 0 becomes curve 3. The group of 1
    // and 2 becomes 11 and 12.
    EXPECT_EQ(PointIDs(*mesh.GetCurve(3)), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(mesh.GetPoint(10)->fCurveIDs, (std::vector<int32_t>{3}));
    EXPECT_EQ(mesh.GetShape(1)->fEdgeCurveIDs, (std::vector<int32_t>{3, 3, 3, 3}));
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{11, 12}));
    EXPECT_TRUE(AllValid(mesh));
    // The old elements are as they were.
    EXPECT_EQ(PointIDs(*mesh.GetCurve(1)), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(mesh.GetShape(0)->fEdgeCurveIDs, (std::vector<int32_t>{1, 1}));
}

TEST_F(KMeshTest, AFileBlockWithoutTheRuleReadsWithTheLegacyRule)
{
    test::TempFolder folder;
    std::string path = folder.Join("mesh.txt");
    // The block has no curve_interpretation entry. The mesh below is built under the V7 rule, so
    // the legacy rule can only come from the load.
    test::WriteFile(path, "[\r\npoints 0\r\ncurves 0\r\nshapes 0\r\ngroups 0\r\n]\r\n");
    K_Mesh mesh;
    QV_FileStream file;
    ASSERT_EQ(file.Open(path.c_str(), true), 0);
    file.SetVersion(32);
    ASSERT_TRUE(mesh.Load(file, false));
    EXPECT_EQ(mesh.CurveInterpretation(), CURVE_INTERP_LEGACY);

    K_Mesh memory;
    // From memory, a block without the entry leaves the mesh's own rule in place, here 5.
    memory.SetCurveInterpretation(5);
    std::string error;
    // A note runs to the end of its line, so the closing bracket must stand on the next one to be
    // read.
    ASSERT_TRUE(ReadBlock(memory, "[ points 0 # a note that is skipped\n ]", error)) << error;
    EXPECT_EQ(memory.CurveInterpretation(), 5);
}

TEST_F(KMeshTest, AFileLeavesOutShapesWithoutFillOrOutlineButTheMeshKeepsThem)
{
    K_Mesh mesh;
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
    AddShape(mesh, {{0, 0}, {0, 1}}, "Visible");
    K_Shape* invisible = AddShape(mesh, {{0, 0}, {0, 1}}, "Invisible", false);
    // The shape has no outline either, so there is nothing of it to draw.
    EXPECT_FALSE(invisible->fHasOutline);

    test::TempFolder folder;
    std::string path = folder.Join("mesh.txt");
    QV_FileStream file;
    ASSERT_EQ(file.Open(path.c_str(), false), 0);
    file.SetVersion(32);
    mesh.Save(file);
    // Closed so that the text is complete on disk before it is read, and so that the same stream
    // can be opened again for reading.
    file.Close();
    EXPECT_EQ(mesh.GetNumShapes(), 2);
    std::string written = test::ReadFile(path);
    // The written count must leave out the skipped shape as well, or a reader would look for a
    // second record.
    EXPECT_NE(written.find("shapes 1\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Invisible"), std::string::npos);

    // The same mesh written to memory keeps both shapes, so such a round trip loses nothing.
    std::string memory = Block(mesh);
    EXPECT_NE(memory.find("shapes 2\n"), std::string::npos);
    EXPECT_NE(memory.find("Invisible"), std::string::npos);

    K_Mesh copy;
    ASSERT_EQ(file.Open(path.c_str(), true), 0);
    file.SetVersion(32);
    ASSERT_TRUE(copy.Load(file, false));
    EXPECT_EQ(copy.GetNumShapes(), 1);
}

TEST_F(KMeshTest, AStrayWordFailsTheBlock)
{
    K_Mesh mesh;
    std::string error;
    EXPECT_FALSE(ReadBlock(mesh, "[\n\tpoints 0\n\twings 3\n]", error));
    EXPECT_EQ(error, "Unknown keyword: wings at line 3");
}

TEST_F(KMeshTest, EachFailingReadNamesItsSite)
{
    struct Case {
        const char* text;
        // The number that ends the expected message. It is fixed in this table, so a change to the
        // numbers the reader reports must be made here too.
        int32_t site;
    };
    const Case cases[] = {
        {"[ points 0", 139},
        {"[ curve_interpretation x ]", 153},
        {"[ points x ]", 159},
        {"[ points -2 ]", 159},
        {"[ points 1 [ keys 1 0 1 0.1 0.5 0 0 ] [ keys 1 0 1 0.1 0.5 -1 ] x", 169},
        {"[ curves x ]", 176},
        {"[ curves 1 2 true 0 0 16 x", 186},
        {"[ shapes x ]", 199},
        {"[ shapes 1 \"A\" x", 209},
        {"[ groups x ]", 218},
        {"[ groups 1 \"G\" 2 0", 228},
    };
    for (const Case& c : cases) {
        K_Mesh mesh;
        // Starts from a filled mesh, because a failed read has to leave the elements that were
        // there unchanged.
        MakeSquare(mesh);
        std::string before = Block(mesh);
        std::string error;
        EXPECT_FALSE(ReadBlock(mesh, c.text, error)) << c.text;
        EXPECT_EQ(error, test::ReadError("k_mesh", 1, c.site)) << c.text;
        // Some cases fail only after a complete record, such as the one point before the x, so
        // what was already added must be taken out again.
        EXPECT_EQ(Block(mesh), before) << c.text;
    }
}

TEST_F(KMeshTest, AReferenceToAnElementTheBlockLacksFailsTheRead)
{
    K_Mesh source;
    // The block has four points, one closed curve with segments 0 to 3, one shape and one group,
    // and IDs outside these ranges must be refused. An edge naming segment 4, for example, is one
    // past the end.
    MakeSquare(source);
    const std::string text = Block(source);
    struct Case {
        const char* from;
        const char* to;
        int32_t site;
    };
    // Each case breaks one reference of the block written above.
    const Case cases[] = {
        {"\t\t1\n\t\t\t0 0 \n", "\t\t1\n\t\t\t5 0 \n", 169},
        {"\t\t\t3 true\n", "\t\t\t7 true\n", 169},
        {"\t\t\t\t0 2 0\n", "\t\t\t\t9 2 0\n", 209},
        {"\t\t\t\t0 2 0\n", "\t\t\t\t0 4 0\n", 209},
        {"\t\t\t\t0 2 0\n", "\t\t\t\t-1 2 0\n", 209},
        {"\t\t\t1 2 \n", "\t\t\t1 50 \n", 228},
        {"\t\t\t1 2 \n", "\t\t\t1 -3 \n", 228},
    };
    for (const Case& c : cases) {
        std::string broken = text;
        size_t at = broken.find(c.from);
        // If the written layout changes, the search text is no longer found, and the test must
        // stop here, since replace cannot work from npos.
        ASSERT_NE(at, std::string::npos) << c.from << "\n" << text;
        broken.replace(at, std::string(c.from).size(), c.to);
        K_Mesh mesh;
        std::string error;
        EXPECT_FALSE(ReadBlock(mesh, broken, error)) << c.to;
        // Compares only the end of the message, from the last comma on.
        EXPECT_EQ(error.substr(error.rfind(',')), ", line " + std::to_string(c.site) + ".") << c.to;
        // The points come before the shapes and groups in the block, so a bad group is found when
        // they have already been read, and they must be removed again.
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(mesh.GetNumShapes(), 0);
    }
}

TEST_F(KMeshTest, AHugeCountDoesNotAllocateAheadOfTheRecords)
{
    // The count promises records that never come, so the read fails at the first missing one.
    for (const char* text : {"[ points 2000000000 ]", "[ curves 2000000000 ]", "[ shapes 2000000000 ]",
                             "[ groups 2000000000 ]"}) {
        K_Mesh mesh;
        std::string error;
        EXPECT_FALSE(ReadBlock(mesh, text, error)) << text;
        // Storage may be reserved only in bounded steps, up to 8192 slots here, and not for the
        // two billion announced.
        EXPECT_LE(mesh.PointCapacity(), 2 * 4096) << text;
        EXPECT_LE(mesh.CurveCapacity(), 2 * 4096) << text;
        EXPECT_LE(mesh.ShapeCapacity(), 2 * 4096) << text;
        EXPECT_LE(mesh.GroupCapacity(), 2 * 4096) << text;
    }
}

TEST_F(KMeshTest, ReadingWithCleanUpSkippedKeepsDegenerateElements)
{
    K_Mesh source;
    source.fAutoCleanup = false;
    // A point on no curve and a shape with no edges are both things the clean-up would remove.
    source.NewPoint(QV_Vector2(1, 1), 0);
    AddShape(source, {}, "Empty");
    std::string text = Block(source);
    std::string error;
    K_Mesh kept;
    // The mesh's own fAutoCleanup is still on, so it is the last argument alone that keeps the two
    // elements.
    ASSERT_TRUE(ReadBlock(kept, text, error, true)) << error;
    EXPECT_EQ(kept.GetNumPoints(), 1);
    EXPECT_EQ(kept.GetNumShapes(), 1);
    K_Mesh cleaned;
    // The argument defaults to false here, so the load ends with a clean-up and nothing is left.
    ASSERT_TRUE(ReadBlock(cleaned, text, error)) << error;
    EXPECT_EQ(cleaned.GetNumPoints(), 0);
    EXPECT_EQ(cleaned.GetNumShapes(), 0);
}

TEST_F(KMeshTest, ManyPointsWithoutCurvesAreCleanedUpWithoutNesting)
{
    K_Mesh mesh;
    // Lets the 3000 points gather first, so that a single call has to remove them together.
    mesh.fAutoCleanup = false;
    for (int32_t i = 0; i < 3000; ++i)
        mesh.NewPoint(QV_Vector2(static_cast<float>(i), 0), 0);
    mesh.fAutoCleanup = true;
    // Deleting an element can leave others to clean up. If each deletion started a clean-up inside
    // the last, this would nest thousands of calls deep.
    mesh.RemoveInvalidElements();
    EXPECT_EQ(mesh.GetNumPoints(), 0);
}

TEST_F(KMeshTest, ResolvingProfilesLinksEachCurveToItsOpenProfile)
{
    K_Mesh mesh;
    K_Curve* profile = test::MakeCurve(mesh, {{0, 0}, {1, 1}}, false);
    K_Curve* user = test::MakeCurve(mesh, {{0, 2}, {1, 2}}, false);
    K_Curve* closedUser = test::MakeCurve(mesh, {{0, 3}, {1, 3}, {1, 4}}, false);
    user->fProfileCurveID = 0;
    // Curve 2 is this curve itself, and the next line closes it, so the ID is valid but the curve
    // it names cannot serve as a profile.
    closedUser->fProfileCurveID = 2;
    closedUser->fClosed = true;
    // A wrong link left from before, which resolving must replace and not keep.
    user->fResolvedProfile = user;
    mesh.ResolveProfileCurves(nullptr);
    EXPECT_EQ(user->fResolvedProfile, profile);
    EXPECT_EQ(profile->fResolvedProfile, nullptr);
    EXPECT_EQ(closedUser->fResolvedProfile, nullptr) << "a closed curve is no profile";
}

// Mesh selection, moves from remembered positions, shape order and named point groups.
#include "lib_kavo/geometry/k_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"

namespace {

// Each test gets its own mesh, but the curve rule and the recorded script errors are global, so
// they are reset around each test.
class K_MeshSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        ClearRecordedScriptErrors();
    }
    void TearDown() override { ClearRecordedScriptErrors(); }

    // The shapes have names but no edges, which is enough for order and selection tests. The mesh
    // holds them after AddShape, so nothing here deletes them.
    void AddShapes(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            K_Shape* shape = new K_Shape(0);
            shape->SetName(name);
            mesh.AddShape(shape);
        }
    }

    // Joins the shape names from index 0 upwards, so "DABCE" means that D is at index 0, the
    // lowest place.
    std::string Order() const
    {
        std::string order;
        for (int32_t j = 0; j < mesh.GetNumShapes(); ++j)
            order += mesh.GetShape(j)->Name().Buffer();
        return order;
    }

    // Leaves exactly the given points selected. The clearing comes first because a point made by
    // NewPoint starts out selected.
    void Select(std::initializer_list<int32_t> points)
    {
        mesh.SelectNone();
        for (int32_t i : points)
            mesh.GetPoint(i)->fSelected = true;
    }

    K_Mesh mesh;
};

} // namespace

TEST_F(K_MeshSelectionTest, SelectionFlagsChangeForPointsAndNoneClearsShapesToo)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    AddShapes({"A"});
    // Set by hand to tell the calls apart: SelectInverse must leave the shape's flag alone, while
    // SelectNone must clear it.
    mesh.GetShape(0)->fSelected = true;
    mesh.SelectAll();
    EXPECT_TRUE(mesh.GetPoint(2)->fSelected);
    mesh.GetPoint(1)->fSelected = false;
    mesh.SelectInverse();
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(1)->fSelected);
    EXPECT_TRUE(mesh.GetShape(0)->fSelected);
    mesh.SelectNone();
    EXPECT_FALSE(mesh.GetPoint(1)->fSelected);
    EXPECT_FALSE(mesh.GetShape(0)->fSelected);
}

TEST_F(K_MeshSelectionTest, SelectConnectedSpreadsThroughSharedPoints)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Curve* second = mesh.AddCurve();
    // The second curve takes over point 2 itself, not a copy at the same place, so that point
    // belongs to both curves.
    second->AddPoint(mesh.GetPoint(2), 0, 0);
    second->AddPoint(mesh.NewPoint(QV_Vector2(2, 1), 0), 1, 0);
    test::MakeCurve(mesh, {{9, 9}, {9, 8}}, false);
    Select({0});
    // The selection runs from 0 along the first curve to 2, then over the second curve to 3.
    // Points 4 and 5 share no point with either curve.
    mesh.SelectConnected();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(mesh.GetPoint(i)->fSelected) << i;
    EXPECT_FALSE(mesh.GetPoint(4)->fSelected);
    EXPECT_FALSE(mesh.GetPoint(5)->fSelected);
}

TEST_F(K_MeshSelectionTest, TheSelectedBoxAndCentreCoverTheSelectedPoints)
{
    test::MakeCurve(mesh, {{0, 0}, {4, 2}, {-2, 6}}, false);
    mesh.SelectNone();
    QV_Vector2 center = mesh.SelectedCenter();
    EXPECT_FLOAT_EQ(center.x, 0.0f);
    EXPECT_FLOAT_EQ(center.y, 0.0f);
    QV_Vector2 lower, upper;
    // With nothing selected the box stays inside out, lower at 1000000 and upper at -1000000, so a
    // caller must not use it as a real box.
    mesh.SelectedBounds(lower, upper);
    EXPECT_FLOAT_EQ(lower.x, 1000000.0f);
    EXPECT_FLOAT_EQ(upper.y, -1000000.0f);
    Select({1, 2});
    mesh.SelectedBounds(lower, upper);
    EXPECT_FLOAT_EQ(lower.x, -2.0f);
    EXPECT_FLOAT_EQ(lower.y, 2.0f);
    EXPECT_FLOAT_EQ(upper.x, 4.0f);
    // The centre of (4, 2) and (-2, 6) is ((4 - 2) / 2, (2 + 6) / 2) = (1, 4).
    center = mesh.SelectedCenter();
    EXPECT_FLOAT_EQ(center.x, 1.0f);
    EXPECT_FLOAT_EQ(center.y, 4.0f);
}

TEST_F(K_MeshSelectionTest, ClosestPointPrefersTheLowerIndexAndHonoursItsLimits)
{
    // The distances from the origin are 1, 1, 3, 0.5, 5 and 0.25, in index order.
    test::MakeCurve(mesh, {{-1, 0}, {1, 0}, {0, 3}, {0, 0.5f}, {0, -5}, {0, 0.25f}}, false);
    QV_Vector2 origin(0, 0);
    EXPECT_EQ(mesh.ClosestPoint(origin), 5);
    // The second argument is an index to leave out, with -1 for none. Without point 5 the nearest
    // is point 3.
    EXPECT_EQ(mesh.ClosestPoint(origin, 5), 3);
    // The third argument limits how far the search goes through the points: with 4 it does not
    // reach point 5. A limit above the count, such as 99 below, is harmless.
    EXPECT_EQ(mesh.ClosestPoint(origin, -1, 4), 3);
    EXPECT_EQ(mesh.ClosestPoint(origin, 3, 2), 0) << "equal distances: the lower index";
    EXPECT_EQ(mesh.ClosestPoint(origin, -1, 99), 5);
    // The nearest point, (1, 0), is 1999 away, which is too far to count. So -1 can also come from
    // a mesh that has points.
    EXPECT_EQ(mesh.ClosestPoint(QV_Vector2(2000, 0)), -1);
    EXPECT_EQ(K_Mesh().ClosestPoint(origin), -1);
}

TEST_F(K_MeshSelectionTest, MovesStartFromTheRememberedPositionsEachTime)
{
    test::MakeCurve(mesh, {{1, 0}, {3, 4}}, false);
    Select({0});
    // Stores the positions from which the moves below start. Two translations by 1 therefore give
    // 1 + 1 = 2, not 3.
    mesh.PrepMovePoints();
    mesh.TranslatePoints(QV_Vector2(1, 0));
    mesh.TranslatePoints(QV_Vector2(1, 0));
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 2.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.x, 3.0f);

    // A quarter turn of the remembered (1, 0) gives (0, 1). Starting from the translated (2, 0)
    // would give (0, 2).
    mesh.RotatePoints(1.5707964f, QV_Vector2(0, 0));
    EXPECT_NEAR(mesh.GetPoint(0)->fPos.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh.GetPoint(0)->fPos.y, 1.0f, 1e-6f);

    // Scaling (1, 0) about (0, 1) gives x = 0 + 1 * 2 = 2 and y = 1 + (0 - 1) * 3 = -2.
    mesh.ScalePoints(2.0f, 3.0f, QV_Vector2(0, 1));
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 2.0f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.y, -2.0f);

    // The order is scale, rotate, translate: (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
    // Rotating before scaling would end at (10, 1).
    mesh.TransformPoints(QV_Vector2(10, 0), 2.0f, 1.0f, 1.5707964f, QV_Vector2(0, 0));
    EXPECT_NEAR(mesh.GetPoint(0)->fPos.x, 10.0f, 1e-5f);
    EXPECT_NEAR(mesh.GetPoint(0)->fPos.y, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fPos.y, 4.0f);
    // No keys are written.
    EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fAnimPos.GetValue(0).x, 1.0f);
}

TEST_F(K_MeshSelectionTest, ShapesMoveDownAndUpTheDrawingOrder)
{
    AddShapes({"A", "B", "C", "D", "E"});
    // With true the shape goes right to the end of the order, with false it moves one place.
    mesh.LowerShape(3, true);
    EXPECT_EQ(Order(), "DABCE");
    // The lowest shape cannot go lower. Both calls do nothing and record no error, as the count of
    // two at the end shows.
    mesh.LowerShape(0, false);
    mesh.LowerShape(0, true);
    EXPECT_EQ(Order(), "DABCE");
    mesh.LowerShape(2, false);
    EXPECT_EQ(Order(), "DBACE");
    mesh.RaiseShape(1, true);
    EXPECT_EQ(Order(), "DACEB");
    mesh.RaiseShape(4, false);
    mesh.RaiseShape(4, true);
    EXPECT_EQ(Order(), "DACEB");
    mesh.RaiseShape(1, false);
    EXPECT_EQ(Order(), "DCAEB");
    // With five shapes, 5 is the first index past the end.
    mesh.LowerShape(5, false);
    mesh.RaiseShape(-1, true);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:LowerShape - out of range");
    EXPECT_EQ(RecordedScriptError(1), "K_Mesh:RaiseShape - out of range");
}

TEST_F(K_MeshSelectionTest, AGroupHoldsTheSelectedPointsAndIsReplacedByName)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, false);
    mesh.SelectNone();
    // With no point selected, no group is made.
    mesh.AddGroup("Arm");
    EXPECT_EQ(mesh.GetNumGroups(), 0);
    Select({4, 0, 2});
    mesh.AddGroup("\"Arm\"");
    Select({1});
    mesh.AddGroup("Leg");
    ASSERT_EQ(mesh.GetNumGroups(), 2);
    EXPECT_EQ(mesh.GetGroup(0)->GroupName(), "Arm");
    // The IDs come out in index order, since the selection is only a flag on each point and keeps
    // no order.
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(mesh.GetGroup(0)->fMesh, &mesh);
    Select({3});
    // The group is replaced in its own slot, so "Leg" keeps index 1.
    mesh.AddGroup("Arm");
    ASSERT_EQ(mesh.GetNumGroups(), 2);
    EXPECT_EQ(mesh.GetGroup(0)->fPointIDs, (std::vector<int32_t>{3}));
    EXPECT_EQ(mesh.GetGroup(1)->GroupName(), "Leg");
    EXPECT_EQ(mesh.GroupCapacity(), 4);
}

TEST_F(K_MeshSelectionTest, GroupsAreSelectedAndDeletedByName)
{
    test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
    Select({0, 2});
    mesh.AddGroup("Ends");
    Select({1});
    mesh.AddGroup("Middle");
    // Point 40 does not exist. SelectGroupAt(1) must pass over it without recording an error, or
    // the count checked below would be three.
    mesh.GetGroup(1)->fPointIDs.push_back(40);
    Select({3});
    // AddGroup and DeleteGroup strip the quotes, but here they are part of the name, so nothing
    // matches.
    mesh.SelectGroup("\"Ends\"");
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected) << "SelectGroup keeps the quotes";
    // Selecting a group adds to the selection, so point 3 stays selected.
    mesh.SelectGroup("Ends");
    EXPECT_TRUE(mesh.GetPoint(0)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(2)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(3)->fSelected);
    EXPECT_FALSE(mesh.GetPoint(1)->fSelected);
    mesh.SelectGroupAt(1);
    EXPECT_TRUE(mesh.GetPoint(1)->fSelected);

    mesh.DeleteGroup("\"Ends\"");
    ASSERT_EQ(mesh.GetNumGroups(), 1);
    EXPECT_EQ(mesh.GetGroup(0)->GroupName(), "Middle");
    // An unknown name is ignored without an error.
    mesh.DeleteGroup("Nothing");
    // "Middle" moved down to index 0 when "Ends" went, so index 1 is now out of range.
    mesh.SelectGroupAt(1);
    mesh.DeleteGroupAt(-1);
    EXPECT_EQ(mesh.GetNumGroups(), 1);
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_EQ(RecordedScriptError(0), "K_Mesh:SelectGroup - out of range");
    EXPECT_EQ(RecordedScriptError(1), "K_Mesh:DeleteGroup - out of range");
    mesh.DeleteGroupAt(0);
    EXPECT_EQ(mesh.GetNumGroups(), 0);
}

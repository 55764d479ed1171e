// Bending a vector layer along a followed curve, bone-bound shapes, and the frame update.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A path layer with a closed square 10 long (sides 2.5) and a straight line 10 long, and a
// follower 2 wide and 1 high: left edge, right edge, a point on its centre line and one 0.5
// above that.
class MeshLayerBendingTest : public ::testing::Test {
protected:
    // The bending tests measure positions on these two curves, and the deletion test also relies
    // on the order in which they are made: the square becomes curve 0 of the path layer and the
    // line curve 1.
    void SetUp() override
    {
        path = new MeshLayer;
        doc.AddLayer(path);
        square = test::Square(path->fMesh, 0.0f, 0.0f, 2.5f);
        line = test::MakeCurve(path->fMesh, {{0, 0}, {10, 0}}, false, K_Curve::PEAKED);
        follower = new MeshLayer;
        doc.AddLayer(follower);
        // The order fixes the point numbers used below: 0 is the lower left corner, 1 the upper
        // right, 2 the centre and 3 half a unit above it. Points 0 and 1 alone give the layer its
        // extent of 2 by 1, so moving one of them changes the width that bending works with.
        for (QV_Vector2 p : {QV_Vector2(0, -0.5f), QV_Vector2(2, 0.5f), QV_Vector2(1, 0), QV_Vector2(1, 0.5f)})
            follower->fMesh.NewPoint(p, 0);
    }

    bool Bend(K_Curve* curve, float following, bool bending = true)
    {
        // Bending overwrites fPos in place and starts from what it finds there, so the points go
        // back to their frame 0 channel values first. Without this a second call in the same test
        // would bend points that are already bent.
        for (int32_t i = 0; i < follower->fMesh.GetNumPoints(); ++i)
            follower->fMesh.GetPoint(i)->fPos = follower->fMesh.GetPoint(i)->fAnimPos.GetValue(0);
        follower->SetFollowingCurve(path, curve, following, bending);
        // The channel gets the value as a key at frame 0, and SetCurFrame(0) then makes it the
        // channel's current value before the bending runs.
        follower->fFollowing.SetValue(0, following);
        follower->fFollowing.SetCurFrame(0);
        return follower->BendAlongFollowedCurve();
    }

    void ExpectAt(int32_t point, float x, float y, const char* what)
    {
        // The tolerance of 5e-4 leaves room for the rounding in measuring along a curve, while
        // staying far below the half unit offsets being tested.
        const QV_Vector2& pos = follower->fMesh.GetPoint(point)->fPos;
        EXPECT_NEAR(pos.x, x, 5e-4f) << what << ", point " << point;
        EXPECT_NEAR(pos.y, y, 5e-4f) << what << ", point " << point;
    }

    // The point stands at the place p along the curve, offset along its left normal.
    void ExpectOnCurve(int32_t point, K_Curve* curve, float p, float offset, const char* what)
    {
        // The left normal of a tangent (x, y) is (-y, x), divided by its length because the
        // tangent need not be a unit vector. With tangent (3, 0) and offset 0.5 the point lands at
        // place + (0, 0.5).
        QV_Vector2 place = curve->GetPercentLocation(p, true);
        QV_Vector2 tangent = curve->GetPercentTangent(p, true);
        float length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
        ExpectAt(point, place.x - tangent.y / length * offset, place.y + tangent.x / length * offset, what);
    }

    KavoDoc doc;
    MeshLayer* path;
    MeshLayer* follower;
    K_Curve* square;
    K_Curve* line;
};

} // namespace

TEST_F(MeshLayerBendingTest, OnAClosedCurveTheLayerSpreadsOverItsShareAndWrapsRound)
{
    // The layer is 2 wide and the curve 10 long, so it covers a share of 0.2: the left edge sits
    // at 0, the right edge at 0.2 and the centre, x = 1, at 0.1.
    ASSERT_TRUE(Bend(square, 0.0f));
    ExpectOnCurve(0, square, 0.0f, -0.5f, "start");
    ExpectOnCurve(1, square, 0.2f, 0.5f, "a fifth of the way");
    ExpectOnCurve(2, square, 0.1f, 0.0f, "the centre line lies on the curve");
    ExpectOnCurve(3, square, 0.1f, 0.5f, "half a unit along the left normal");
    EXPECT_NEAR(follower->fMesh.GetPoint(3)->fPos.x, follower->fMesh.GetPoint(2)->fPos.x, 5e-3f)
        << "the bottom side's left normal points up";
    // On a closed curve only the fractional part of the following value matters, so these three
    // values all mean 0.25. The centre then lies at 0.25 + 0.1 = 0.35, which is on the second
    // side, since each side takes a quarter of the length.
    for (float following : {0.25f, 1.25f, -0.75f}) {
        ASSERT_TRUE(Bend(square, following));
        ExpectOnCurve(2, square, 0.35f, 0.0f, "wrapped");
        ExpectOnCurve(3, square, 0.35f, 0.5f, "wrapped, above");
        // Up the right side, whose left normal points to -x.
        EXPECT_NEAR(follower->fMesh.GetPoint(2)->fPos.x, 2.5f, 5e-3f);
        EXPECT_NEAR(follower->fMesh.GetPoint(3)->fPos.x, 2.0f, 5e-3f);
    }
}

TEST_F(MeshLayerBendingTest, OnAnOpenCurveTheShiftFactorKeepsTheLayerOnIt)
{
    // On an open curve the following value is scaled by what the layer leaves free, 1 - 0.2 = 0.8,
    // so that neither edge runs off an end. A point at x stands at x / 10 + 0.8 times the
    // following value.
    ASSERT_TRUE(Bend(line, 0.0f));
    ExpectAt(0, 0.0f, -0.5f, "following 0 starts at the start");
    ASSERT_TRUE(Bend(line, 1.0f));
    ExpectAt(1, 10.0f, 0.5f, "following 1 ends the right edge at the end");
    ExpectAt(2, 9.0f, 0.0f, "0.2 + 0.8 x 1 - 0.1");

    // Wider than the curve: squeezed onto all of it whatever the following value.
    follower->fMesh.GetPoint(1)->fAnimPos.SetValue(0, QV_Vector2(20, 0.5f));
    // At a width of 20 there is no free length left to shift along, so both following values must
    // give the same result. Places become x / 20: the point at x = 1 goes to 0.05 of the line,
    // which is x = 0.5, while heights keep their size.
    for (float following : {0.0f, 0.6f}) {
        ASSERT_TRUE(Bend(line, following));
        ExpectAt(0, 0.0f, -0.5f, "squeezed");
        ExpectAt(1, 10.0f, 0.5f, "squeezed");
        ExpectAt(2, 0.5f, 0.0f, "squeezed");
    }
}

TEST_F(MeshLayerBendingTest, ALayerWithoutWidthStandsWhereTheFollowingValuePutsIt)
{
    // Giving the points one common x makes the width zero, the case where a share computed by
    // dividing by the width would break down. The heights stay, so the offsets from the curve can
    // still be checked.
    for (int32_t i = 0; i < follower->fMesh.GetNumPoints(); ++i) {
        QV_Vector2 p = follower->fMesh.GetPoint(i)->fAnimPos.GetValue(0);
        follower->fMesh.GetPoint(i)->fAnimPos.SetValue(0, QV_Vector2(1.0f, p.y));
    }
    ASSERT_TRUE(Bend(line, 0.3f));
    ExpectAt(0, 3.0f, -0.5f, "no width");
    ExpectAt(3, 3.0f, 0.5f, "no width");
}

TEST_F(MeshLayerBendingTest, AfterTheCurveIsDeletedTheOneNowAtItsIndexIsFollowed)
{
    // The follower remembers the curve by its index, not by its pointer. Deleting curve 0 moves
    // the line down to index 0, and the same stored index then leads to the line.
    ASSERT_TRUE(Bend(square, 0.0f));
    path->fMesh.DeleteCurve(0);
    ASSERT_EQ(path->fMesh.GetCurve(0), line);
    for (int32_t i = 0; i < follower->fMesh.GetNumPoints(); ++i)
        follower->fMesh.GetPoint(i)->fPos = follower->fMesh.GetPoint(i)->fAnimPos.GetValue(0);
    ASSERT_TRUE(follower->BendAlongFollowedCurve());
    ExpectAt(1, 2.0f, 0.5f, "along the line");
    EXPECT_EQ(follower->followCurveID, 0);
}

TEST_F(MeshLayerBendingTest, WithoutBendingOrAVectorLayerToFollowNothingMoves)
{
    // Bend has just put the points at their channel values, so finding point 1 at (2, 0.5) shows
    // that a false result goes with unmoved points.
    EXPECT_FALSE(Bend(square, 0.4f, false));
    ExpectAt(1, 2.0f, 0.5f, "untouched");

    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    follower->SetFollowingCurve(group, square, 0.4f, true);
    EXPECT_FALSE(follower->BendAlongFollowedCurve());
    ExpectAt(1, 2.0f, 0.5f, "untouched");
}

TEST_F(MeshLayerBendingTest, TheFrameUpdateSetsChannelsPointsAndShapesThenBends)
{
    // These two points become 4 and 5 of the follower. Both lie at y = 0 with x from 0 to 2, so
    // they leave its extent unchanged.
    K_Curve* own = test::MakeCurve(follower->fMesh, {{0, 0}, {2, 0}}, false);
    K_Shape* shape = test::ShapeOver(follower->fMesh, own, false);
    shape->f3DThickness.SetValue(7, 0.5f);
    own->fEndPercent.SetValue(7, 0.25f);
    K_Point* moving = follower->fMesh.GetPoint(0);
    moving->fAnimPos.SetValue(7, QV_Vector2(0.0f, -0.25f));
    // Asking for the length fills the curve's cache. The frame change must drop it, which shows as
    // a negative fCachedLength, because moved points would make the old length wrong.
    own->CurveLength();
    follower->SetCurFrame(7);
    EXPECT_LT(own->fCachedLength, 0.0f);
    EXPECT_FLOAT_EQ(own->fEndPercent.Value(), 0.25f);
    EXPECT_FLOAT_EQ(shape->f3DThickness.Value(), 0.5f);
    EXPECT_FLOAT_EQ(moving->fPos.y, -0.25f);

    // Only now is there a curve to follow, so the frame update above could be checked on plain
    // channel values without any bending.
    follower->SetFollowingCurve(path, line, 0.0f, true);
    doc.fCurFrame = 7;
    follower->SetCurFrame(7);
    EXPECT_NEAR(follower->fMesh.GetPoint(1)->fPos.x, 2.0f, 1e-4f);
    // At frame 7 point 0 is at y = -0.25, so the layer reaches from -0.25 to 0.5 and its centre
    // line is at 0.125. Point 1 keeps its distance of 0.375 from that line.
    EXPECT_NEAR(follower->fMesh.GetPoint(1)->fPos.y, 0.5f - 0.125f, 1e-4f) << "bent about the centre line";
    // The test leaves doc.fCurFrame at 7, so it is the frame passed in here that keeps the points
    // at their channel values.
    follower->SetCurFrame(0);
    EXPECT_FLOAT_EQ(follower->fMesh.GetPoint(1)->fPos.y, 0.5f) << "no bending at frame 0";
}

TEST(MeshLayerBoneBinding, OnlyPointsBoundToOneBoneUnderABoneLayerCount)
{
    BoneLayer bones;
    bones.fSkeleton.AddBone(0);
    MeshLayer* layer = new MeshLayer;
    bones.AddLayer(layer);
    // Three points make two segments: segment 0 from point 0 to 1 and segment 1 from point 1 to 2.
    // Each shape covers one of them, so point 2 belongs to the second shape alone and point 1 to
    // both.
    K_Curve* curve = test::MakeCurve(layer->fMesh, {{0, 0}, {1, 0}, {2, 0}}, false);
    K_Shape* first = test::ShapeOver(layer->fMesh, curve, false, {0});
    K_Shape* second = test::ShapeOver(layer->fMesh, curve, false, {1});
    layer->fMesh.GetPoint(2)->fParent = -2;
    EXPECT_FALSE(layer->ShapeHasBoneBoundPoint(second)) << "a flexible binding does not count";
    layer->fMesh.GetPoint(1)->fParent = 0;
    EXPECT_TRUE(layer->ShapeHasBoneBoundPoint(first)) << "the end point of segment 0";
    EXPECT_TRUE(layer->ShapeHasBoneBoundPoint(second)) << "the start point of segment 1";
    // A layer with a parent bone of its own moves as one piece, so its points' bindings no longer
    // count, although point 1 still names bone 0.
    layer->parentBone = 0;
    EXPECT_FALSE(layer->ShapeHasBoneBoundPoint(first)) << "bound as a whole";

    GroupLayer group;
    MeshLayer* plain = new MeshLayer;
    group.AddLayer(plain);
    K_Curve* other = test::MakeCurve(plain->fMesh, {{0, 0}, {1, 0}}, false);
    plain->fMesh.GetPoint(0)->fParent = 0;
    EXPECT_FALSE(plain->ShapeHasBoneBoundPoint(test::ShapeOver(plain->fMesh, other, false))) << "a plain group";
}

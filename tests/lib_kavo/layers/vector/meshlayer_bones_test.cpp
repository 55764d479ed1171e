// The points of a vector layer moved by the skeleton of its bone layer: by one bone, by the
// flexible binding, and kept valid when a bone is deleted.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

const QV_Vector2 kBoneShift(0.5f, 0.25f);

// Five bones in a chain; bone 1 moves points by kBoneShift, the others leave them be. The layer
// is doubled in size, so a shift in the bone layer's space is half as long in the layer's.
class MeshBones : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::MakeChain(fBones.fSkeleton, 5);
        for (int32_t b = 0; b < 5; ++b)
            fBones.fSkeleton.GetBone(b)->fPtMatrix.Identity();
        fBones.fSkeleton.GetBone(1)->fPtMatrix.Translate(kBoneShift.x, kBoneShift.y, 0.0f);
        fLayer = new MeshLayer;
        fBones.AddLayer(fLayer);
        test::MakeCurve(fLayer->fMesh, {{0.2f, 0.4f}, {-0.6f, 0.1f}, {1.0f, -1.0f}}, false);
        fLayer->fScale.SetValue(1, QV_Vector3(2.0f, 2.0f, 2.0f));
        fLayer->fTranslation.SetValue(1, QV_Vector3(1.0f, -0.5f, 0.0f));
    }

    K_Point* Point(int32_t i) { return fLayer->fMesh.GetPoint(i); }

    BoneLayer fBones;
    MeshLayer* fLayer = nullptr;
};

TEST_F(MeshBones, APointBoundToABoneMovesByItsMatrixThroughTheLayerTransformAndBack)
{
    Point(0)->fParent = 1;
    Point(1)->fParent = 0;
    Point(2)->fParent = -1;
    fLayer->SetCurFrame(1);
    test::ExpectPoint(Point(0)->fPos, 0.2f + 0.25f, 0.4f + 0.125f);
    {
        SCOPED_TRACE("an identity bone");
        test::ExpectPoint(Point(1)->fPos, -0.6f, 0.1f);
    }
    {
        SCOPED_TRACE("unbound");
        test::ExpectPoint(Point(2)->fPos, 1.0f, -1.0f);
    }

    fLayer->SetCurFrame(1);
    {
        SCOPED_TRACE("the same frame twice gives the same place");
        test::ExpectPoint(Point(0)->fPos, 0.45f, 0.525f);
    }
}

TEST_F(MeshBones, AtFrameZeroBoundPointsSitAtTheirChannelValues)
{
    Point(0)->fParent = 1;
    Point(1)->fParent = -2;
    fBones.fSkeleton.GetBone(0)->fPtMatrix.Translate(3.0f, 3.0f, 0.0f);
    fLayer->SetCurFrame(0);
    EXPECT_EQ(Point(0)->fPos.x, 0.2f);
    EXPECT_EQ(Point(0)->fPos.y, 0.4f);
    EXPECT_EQ(Point(1)->fPos.x, -0.6f);
    EXPECT_EQ(Point(1)->fPos.y, 0.1f);
}

// With the layer turned about y, the bone's sideways shift has a share in depth, which the way
// back must keep: dropping it would stretch the shift by 1 / cos.
TEST_F(MeshBones, TheDepthOfTheForwardTransformGoesBackUnchanged)
{
    fLayer->fScale.SetValue(1, QV_Vector3(1.0f, 1.0f, 1.0f));
    fLayer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    fLayer->fRotationY.SetValue(1, 1.0471976f);
    fBones.fSkeleton.GetBone(1)->fPtMatrix.Identity();
    fBones.fSkeleton.GetBone(1)->fPtMatrix.Translate(0.4f, 0.0f, 0.0f);
    Point(0)->fParent = 1;
    fLayer->SetCurFrame(1);
    test::ExpectPoint(Point(0)->fPos, 0.2f + 0.2f, 0.4f, 1e-4f);
}

TEST_F(MeshBones, NoSkeletonMovesThePointsOfTheseLayers)
{
    struct Case {
        const char* name;
        int32_t parentBone;
        int32_t mode3D;
    } cases[] = {
        {"bound as a whole to one bone", 2, VECTOR3D_NONE},
        {"in lathe mode", -1, VECTOR3D_LATHE},
    };
    Point(0)->fParent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLayer->parentBone = c.parentBone;
        fLayer->f3DMode = c.mode3D;
        fLayer->SetCurFrame(1);
        test::ExpectPoint(Point(0)->fPos, 0.2f, 0.4f);
    }
    fLayer->parentBone = -1;
    fLayer->f3DMode = VECTOR3D_EXTRUDE;
    fLayer->SetCurFrame(1);
    {
        SCOPED_TRACE("other 3D modes follow the bones");
        test::ExpectPoint(Point(0)->fPos, 0.45f, 0.525f);
    }

    GroupLayer group;
    MeshLayer* plain = new MeshLayer;
    group.AddLayer(plain);
    test::MakeCurve(plain->fMesh, {{0.2f, 0.4f}, {1.0f, 1.0f}}, false);
    plain->fMesh.GetPoint(0)->fParent = 0;
    plain->fMesh.GetPoint(1)->fParent = -2;
    plain->SetCurFrame(1);
    {
        SCOPED_TRACE("a plain group");
        test::ExpectPoint(plain->fMesh.GetPoint(0)->fPos, 0.2f, 0.4f);
    }
    {
        SCOPED_TRACE("a plain group");
        test::ExpectPoint(plain->fMesh.GetPoint(1)->fPos, 1.0f, 1.0f);
    }
}

TEST_F(MeshBones, ABoneIndexPastTheSkeletonOnlyGoesThereAndBack)
{
    Point(0)->fParent = 7;
    Point(1)->fParent = -5;
    fLayer->SetCurFrame(1);
    test::ExpectPoint(Point(0)->fPos, 0.2f, 0.4f);
    test::ExpectPoint(Point(1)->fPos, -0.6f, 0.1f);
}

// A layer scaled to nothing has no inverse; its points stay at their channel values instead
// of going wherever a failed inverse would send them.
TEST_F(MeshBones, ALayerMatrixWithoutInverseLeavesThePointsAtTheirValues)
{
    fLayer->fScale.SetValue(1, QV_Vector3(0.0f, 0.0f, 1.0f));
    Point(0)->fParent = 1;
    fLayer->SetCurFrame(1);
    test::ExpectPoint(Point(0)->fPos, 0.2f, 0.4f);
}

// The flexible binding's weights come from where the point was bound: a point animated far away
// still moves by the matrix at its rest place, here on the unturned bone 1 rather than on bone 4,
// which turns with bone 3.
TEST_F(MeshBones, AFlexiblyBoundPointMovesByTheMatrixAtItsRestPlace)
{
    fLayer->fScale.SetValue(1, QV_Vector3(1.0f, 1.0f, 1.0f));
    fLayer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    K_Skeleton& skeleton = fBones.fSkeleton;
    skeleton.GetBone(3)->fAnimAngle.SetValue(1, 0.5f);
    skeleton.GetBone(3)->fAngle = 0.5f;
    skeleton.UpdateBoneMatrix(-1);
    const QV_Vector2 rest(0.05f, 1.5f);
    const QV_Vector2 moved(0.05f, 4.5f);
    Point(0)->fAnimPos.SetValue(0, rest);
    Point(0)->fAnimPos.SetValue(1, moved);
    Point(0)->fParent = -2;

    QV_Matrix atRest, atMoved;
    skeleton.FlexiPointMatrix(atRest, rest.x, rest.y);
    skeleton.FlexiPointMatrix(atMoved, moved.x, moved.y);
    const QV_Vector2 expected = test::Apply(atRest, moved.x, moved.y);
    const QV_Vector2 wrong = test::Apply(atMoved, moved.x, moved.y);
    ASSERT_GT(std::abs(expected.x - wrong.x) + std::abs(expected.y - wrong.y), 0.01f) << "the fixture tells them apart";

    fLayer->SetCurFrame(1);
    test::ExpectPoint(Point(0)->fPos, expected.x, expected.y, 1e-4f);
}

TEST_F(MeshBones, DeletingABoneRenumbersThePointsAndTheLayersOwnBone)
{
    // Bone 2's parent is bone 1, which keeps its number.
    const int32_t bindings[] = {3, 4, 2, -2, -1, 0, 1};
    const int32_t expected[] = {2, 3, 1, -2, -1, 0, 1};
    test::MakeCurve(fLayer->fMesh, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}, false);
    for (int32_t i = 0; i < 7; ++i)
        Point(i)->fParent = bindings[i];
    fLayer->parentBone = 4;
    fLayer->DeleteParentBone(2);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(Point(i)->fParent, expected[i]) << "bound to " << bindings[i];
    EXPECT_EQ(fLayer->parentBone, 3);

    // A root bone has no parent to take its points.
    Point(0)->fParent = 0;
    fLayer->DeleteParentBone(0);
    EXPECT_EQ(Point(0)->fParent, -1);

    GroupLayer group;
    MeshLayer* plain = new MeshLayer;
    group.AddLayer(plain);
    test::MakeCurve(plain->fMesh, {{0.0f, 0.0f}, {1.0f, 1.0f}}, false);
    plain->fMesh.GetPoint(0)->fParent = 3;
    plain->DeleteParentBone(2);
    EXPECT_EQ(plain->fMesh.GetPoint(0)->fParent, 3) << "not under a bone layer";
}

} // namespace

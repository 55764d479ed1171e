// Flexible and region binding: weights, the blend of point matrices and the local matrix.
#include "lib_kavo/geometry/flexibinding.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FlexiBindingTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }

    QV_Vector2 Moved(float x, float y)
    {
        QV_Vector2 out;
        skeleton.FlexiTransform(out, x, y);
        return out;
    }

    // Two separate bones of length 1 pointing up, at x = 0 and x = 1; the first turned a
    // quarter turn, the second moved 1 down.
    void MakeTwoBones(int32_t mode)
    {
        skeleton.fBindingMode = mode;
        test::PlaceBone(skeleton, -1, QV_Vector2(0, 0), test::kUp);
        test::PlaceBone(skeleton, -1, QV_Vector2(1, 0), test::kUp);
        skeleton.GetBone(0)->fAngle = 2 * test::kUp;
        skeleton.GetBone(1)->fPos = QV_Vector2(1, -1);
        skeleton.UpdateBoneMatrix(-1);
    }

    QV_Vector2 ByBone(int32_t index, float x, float y)
    {
        return test::Apply(skeleton.GetBone(index)->fPtMatrix, x, y);
    }

    K_Skeleton skeleton;
};

} // namespace

TEST_F(FlexiBindingTest, WithoutBonesNothingMoves)
{
    test::ExpectPoint(Moved(3, 4), 3, 4);
    QV_Matrix matrix;
    matrix[0] = 5.0f;
    skeleton.FlexiPointMatrix(matrix, 3, 4);
    QV_Matrix identity;
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix[i], identity[i], 1e-6f) << i;
}

TEST_F(FlexiBindingTest, OneFlexibleBoneMovesEveryPointRigidly)
{
    test::MakeChain(skeleton, 1);
    skeleton.GetBone(0)->fAngle = 2 * test::kUp;
    skeleton.UpdateBoneMatrix(-1);
    test::ExpectPoint(Moved(0.5f, 0.5f), -0.5f, 0.5f);
    test::ExpectPoint(Moved(3, 0), 0, 3, 1e-4f);
    EXPECT_FLOAT_EQ(skeleton.GetBone(0)->fFlexiWeight, 1.0f);
    // The point may live in the output's own storage.
    QV_Vector2 point(0.5f, 0.5f);
    skeleton.FlexiTransformPoint(point);
    test::ExpectPoint(point, -0.5f, 0.5f);
}

TEST_F(FlexiBindingTest, FlexibleWeightsFallWithTheFourthPowerOfDistance)
{
    MakeTwoBones(FLEXI_BINDING);
    // Distance 0 from the first bone and 1 from the second: raw weights 1 and 1/1001.
    QV_Vector2 moved = Moved(0, 0.5f);
    EXPECT_NEAR(skeleton.GetBone(0)->fFlexiWeight, 1001.0f / 1002.0f, 1e-6f);
    EXPECT_NEAR(skeleton.GetBone(1)->fFlexiWeight, 1.0f / 1002.0f, 1e-6f);
    QV_Vector2 first = ByBone(0, 0, 0.5f);
    QV_Vector2 second = ByBone(1, 0, 0.5f);
    test::ExpectPoint(moved, first.x * 1001.0f / 1002.0f + second.x / 1002.0f,
                      first.y * 1001.0f / 1002.0f + second.y / 1002.0f);

    // Strength widens the reach: at strength 2 the second bone weighs 1 / (1 + 1000/16).
    skeleton.GetBone(1)->fStrength = 2.0f;
    Moved(0, 0.5f);
    EXPECT_NEAR(skeleton.GetBone(1)->fFlexiWeight, (1.0f / 63.5f) / (1.0f + 1.0f / 63.5f), 1e-6f);
}

TEST_F(FlexiBindingTest, BonesOfNoLengthOrStrengthPullNothing)
{
    MakeTwoBones(FLEXI_BINDING);
    skeleton.GetBone(0)->fLength = 0.0000005f;
    QV_Vector2 moved = Moved(0, 0.5f);
    EXPECT_EQ(skeleton.GetBone(0)->fFlexiWeight, 0.0f);
    QV_Vector2 second = ByBone(1, 0, 0.5f);
    test::ExpectPoint(moved, second.x, second.y);
    skeleton.GetBone(1)->fStrength = -0.0000005f;
    test::ExpectPoint(Moved(0, 0.5f), 0, 0.5f);
}

TEST_F(FlexiBindingTest, RegionBindingBlendsTheRegionsThatHoldThePoint)
{
    MakeTwoBones(REGION_BINDING);
    // Region radius 0.5: a point near the first bone only follows it.
    test::ExpectPoint(Moved(0.2f, 0.5f), ByBone(0, 0.2f, 0.5f).x, ByBone(0, 0.2f, 0.5f).y);
    EXPECT_EQ(skeleton.GetBone(1)->fFlexiWeight, 0.0f);
    // On the rest segment the weight is 1 before normalising.
    Moved(0, 0);
    EXPECT_FLOAT_EQ(skeleton.GetBone(0)->fFlexiWeight, 1.0f);

    // Both regions hold a point between them once they are wide enough: smooth weights.
    skeleton.GetBone(0)->fStrength = 2.0f;
    skeleton.GetBone(1)->fStrength = 2.0f;
    QV_Vector2 moved = Moved(0.4f, 0.5f);
    float first = 1.0f - (3 * 0.16f - 2 * 0.064f);
    float second = 1.0f - (3 * 0.36f - 2 * 0.216f);
    float w0 = first / (first + second);
    EXPECT_NEAR(skeleton.GetBone(0)->fFlexiWeight, w0, 1e-5f);
    QV_Vector2 a = ByBone(0, 0.4f, 0.5f);
    QV_Vector2 b = ByBone(1, 0.4f, 0.5f);
    test::ExpectPoint(moved, a.x * w0 + b.x * (1 - w0), a.y * w0 + b.y * (1 - w0));
}

TEST_F(FlexiBindingTest, OutsideEveryRegionThePointRidesOnTheNearestRegionsBone)
{
    MakeTwoBones(REGION_BINDING);
    // 1.2 from the second bone's segment (excess 0.7), 2.2 from the first's (excess 1.7).
    QV_Vector2 moved = Moved(2.2f, 0.5f);
    test::ExpectPoint(moved, ByBone(1, 2.2f, 0.5f).x, ByBone(1, 2.2f, 0.5f).y);
    // With every bone ignored it stays put.
    skeleton.GetBone(0)->fLength = 0.0f;
    skeleton.GetBone(1)->fStrength = 0.0f;
    test::ExpectPoint(Moved(2.2f, 0.5f), 2.2f, 0.5f);
}

TEST_F(FlexiBindingTest, AnyOtherModeLeavesPointsAlone)
{
    MakeTwoBones(0);
    test::ExpectPoint(Moved(0, 0.5f), 0, 0.5f);
    MakeTwoBones(3);
    test::ExpectPoint(Moved(0, 0.5f), 0, 0.5f);
}

TEST_F(FlexiBindingTest, ThePointMatrixTurnsAboutThePointAndCarriesIt)
{
    test::MakeChain(skeleton, 1);
    skeleton.GetBone(0)->fAngle = 2 * test::kUp;
    skeleton.UpdateBoneMatrix(-1);
    QV_Matrix matrix;
    skeleton.FlexiPointMatrix(matrix, 0.5f, 0.5f);
    // The point goes where the skeleton takes it, and a step along +x turns a quarter.
    test::ExpectPoint(test::Apply(matrix, 0.5f, 0.5f), -0.5f, 0.5f, 1e-4f);
    test::ExpectPoint(test::Apply(matrix, 1.5f, 0.5f), -0.5f, 1.5f, 1e-3f);
}

// Inverse kinematics: the chain rule, reaching a target, angle limits and the pass budget.
#include "lib_kavo/geometry/iksolver.h"

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class IKSolverTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }

    QV_Vector2 TipOf(int32_t index) const
    {
        const K_Bone* bone = skeleton.GetBone(index);
        return test::Apply(bone->fMovedMatrix, bone->fLength, 0);
    }

    std::vector<float> Angles() const
    {
        std::vector<float> angles;
        for (int32_t i = 0; i < skeleton.GetNumBones(); ++i)
            angles.push_back(skeleton.GetBone(i)->fAngle);
        return angles;
    }

    K_Skeleton skeleton;
};

} // namespace

TEST_F(IKSolverTest, AReachableTargetIsReachedWithoutTouchingTheChannels)
{
    test::MakeChain(skeleton, 3);
    QV_Vector2 target(1.2f, 2.0f);
    skeleton.IKAngleSolver(2, target, 20);
    QV_Vector2 tip = TipOf(2);
    EXPECT_LT((tip - target).Mag(), 0.0005f);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(skeleton.GetBone(i)->fAnimAngle.CountKeys(), 1);
}

TEST_F(IKSolverTest, AngleLimitsHoldOnEveryChainBone)
{
    test::MakeChain(skeleton, 3);
    for (int32_t i = 0; i < 3; ++i) {
        K_Bone* bone = skeleton.GetBone(i);
        bone->fConstraints = true;
        bone->fMinConstraint = -0.3f;
        bone->fMaxConstraint = 0.3f;
    }
    skeleton.IKAngleSolver(2, QV_Vector2(-2, -1), 20);
    for (int32_t i = 0; i < 3; ++i) {
        K_Bone* bone = skeleton.GetBone(i);
        float rest = K_Bone::RestValue(bone->fAnimAngle);
        EXPECT_GE(bone->fAngle, rest - 0.3f - 1e-5f) << i;
        EXPECT_LE(bone->fAngle, rest + 0.3f + 1e-5f) << i;
    }
    // Limits are in force: the chain turned as far as it may, towards the target's side.
    EXPECT_NEAR(skeleton.GetBone(0)->fAngle, test::kUp + 0.3f, 1e-5f);
}

TEST_F(IKSolverTest, ADrivenOrSimulatedEndBoneIsNotTurned)
{
    test::MakeChain(skeleton, 2);
    std::vector<float> before = Angles();
    skeleton.GetBone(1)->fPosControlParent = 0;
    skeleton.IKAngleSolver(1, QV_Vector2(1, 1), 10);
    EXPECT_EQ(Angles(), before);
    skeleton.GetBone(1)->fPosControlParent = -1;
    skeleton.GetBone(1)->fBoneDynamics.SetValue(0, true);
    skeleton.IKAngleSolver(1, QV_Vector2(1, 1), 10);
    EXPECT_EQ(Angles(), before);
    // Nothing either for a bad index or no budget.
    skeleton.GetBone(1)->fBoneDynamics.SetValue(0, false);
    skeleton.IKAngleSolver(5, QV_Vector2(1, 1), 10);
    skeleton.IKAngleSolver(1, QV_Vector2(1, 1), 0);
    EXPECT_EQ(Angles(), before);
}

TEST_F(IKSolverTest, TheChainStopsBelowAParentWithTwoFreeChildrenOrAFixedOne)
{
    // 0 - 1 - 2 with a second free child 3 on bone 1: only bone 2 turns.
    test::MakeChain(skeleton, 3);
    test::PlaceBone(skeleton, 1, QV_Vector2(1, 0), 0.5f);
    skeleton.UpdateBoneMatrix(-1);
    std::vector<float> before = Angles();
    skeleton.IKAngleSolver(2, QV_Vector2(1, 2), 10);
    std::vector<float> after = Angles();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);

    // With bone 3 driven, bone 1 has one free child and joins; bone 0 too.
    skeleton.GetBone(3)->fAngleControlParent = 0;
    skeleton.IKAngleSolver(2, QV_Vector2(1.5f, 1.5f), 10);
    after = Angles();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);

    // A parent that is driven itself ends the chain.
    K_Skeleton other;
    test::MakeChain(other, 3);
    other.GetBone(1)->fScaleControlParent = 0;
    other.IKAngleSolver(2, QV_Vector2(1, 2), 10);
    EXPECT_EQ(other.GetBone(0)->fAngle, test::kUp);
    EXPECT_EQ(other.GetBone(1)->fAngle, 0.0f);
}

TEST_F(IKSolverTest, AtMost32BonesJoinTheChain)
{
    for (int32_t i = 0; i < 40; ++i) {
        if (i == 0)
            test::PlaceBone(skeleton, -1, QV_Vector2(0, 0), test::kUp, 0.1f);
        else
            test::PlaceBone(skeleton, i - 1, QV_Vector2(0.1f, 0), 0.0f, 0.1f);
    }
    skeleton.UpdateBoneMatrix(-1);
    std::vector<float> before = Angles();
    skeleton.IKAngleSolver(39, QV_Vector2(2, 1), 1);
    std::vector<float> after = Angles();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    for (int32_t i = 8; i < 40; ++i)
        EXPECT_NE(after[i], before[i]) << i;
}

TEST_F(IKSolverTest, PassesStopWhenReachedOrWhenStillInTheSecondHalfOfTheBudget)
{
    // Every pass ends with a full update, and a bone driving its own position doubles its
    // offset from rest at each update: it counts the passes.
    test::MakeChain(skeleton, 2);
    K_Bone* counter = test::PlaceBone(skeleton, -1, QV_Vector2(10, 0), 0.0f);
    counter->fPosControlParent = 2;
    counter->fPosControlScale = QV_Vector2(2, 1);
    auto passes = [&](const QV_Vector2& target, int32_t iterations) {
        counter->fPos = QV_Vector2(11, 0);
        skeleton.IKAngleSolver(1, target, iterations);
        return static_cast<int32_t>(std::lround(std::log2(counter->fPos.x - 10.0f)));
    };
    // Out of reach straight ahead: the tip never moves, but stillness only counts in passes
    // numbered above half the budget (10 passes per iteration).
    EXPECT_EQ(passes(QV_Vector2(0, 5), 1), 7);
    EXPECT_EQ(passes(QV_Vector2(0, 5), 3), 17);
    // At the tip already: the first pass reaches it.
    EXPECT_EQ(passes(QV_Vector2(0, 2), 3), 1);
}

// The bone layer's frame change: posing within the angle limits, inverse-kinematics locks and
// their automatic keys, the bone-dynamics spring, the physics steps, and the order they run in.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsdefs.h"
#include "platform/physics/physicsrevolutejoint.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

using test::Apply;
using test::kUp;
using test::PlaceBone;

// One full turn in radians. Angles that differ by a multiple of it point the same way.
constexpr float kTurn = 6.2831855f;
// The time step of one frame at 24 frames per second, which the dynamics tests expect when the
// layer has no document or its document gives no positive rate.
constexpr float kStep = 1.0f / 24.0f;

// Measures where the bone points from its matrix and not from fAngle, so a test that compares the
// two also notices an angle that was changed without rebuilding the matrix. The result lies
// between minus and plus half a turn, while fAngle may lie outside that range; compare them
// through ExpectSameDirection.
float Direction(const K_Bone& bone)
{
    const QV_Vector2 base = Apply(bone.fMovedMatrix, 0, 0);
    const QV_Vector2 tip = Apply(bone.fMovedMatrix, bone.fLength, 0);
    return std::atan2(tip.y - base.y, tip.x - base.x);
}

// The same direction, whole turns apart.
void ExpectSameDirection(float actual, float expected, float tolerance = 1e-3f)
{
    // std::remainder takes the nearest whole number of turns off, leaving at most half a turn of
    // either sign. For -1.5708 against 4.7124 the difference of -6.2832 becomes 0. With fmod, a
    // difference just short of a full turn would stay large and fail. A NaN angle fails the
    // comparison too.
    EXPECT_NEAR(std::remainder(actual - expected, kTurn), 0.0f, tolerance) << actual << " vs " << expected;
}

// Sets the global flag for one scope and puts the old value back in the destructor, so a test that
// leaves early through an ASSERT does not pass its setting on to the tests after it. Instances may
// be nested, as they are undone in reverse order.
class AutoLockKeysSetting {
public:
    explicit AutoLockKeysSetting(bool on) : fSaved(KavoGlobals::AutoLockKeys) { KavoGlobals::AutoLockKeys = on; }
    ~AutoLockKeysSetting() { KavoGlobals::AutoLockKeys = fSaved; }

private:
    bool fSaved;
};

TEST(BoneLayerPose, AConstrainedBoneIsPosedWithinItsLimitsAroundItsFirstKey)
{
    // The allowed range is 0.5 - 0.2 = 0.3 to 0.5 + 0.4 = 0.9, so 3.0 is cut to 0.9, -2.0 is
    // raised to 0.3 and 0.7 passes unchanged. Had the limits been taken around the 0.0 keyed at
    // frame 0, the first case would end at 0.4.
    struct Case {
        float asked;
        float posed;
    };
    // Rest 0.5 at the first key (frame -4, not frame 0), limits -0.2 and +0.4 around it.
    const Case cases[] = {{3.0f, 0.9f}, {-2.0f, 0.3f}, {0.7f, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        BoneLayer layer;
        K_Bone* bone = layer.fSkeleton.AddBone(0);
        bone->fLength = 1.0f;
        bone->fAnimAngle.SetValue(-4, 0.5f);
        bone->fAnimAngle.SetValue(0, 0.0f);
        bone->fAnimAngle.SetValue(10, c.asked);
        bone->fConstraints = true;
        bone->fMinConstraint = -0.2f;
        bone->fMaxConstraint = 0.4f;

        layer.SetCurFrame(10);
        EXPECT_NEAR(bone->fAngle, c.posed, 1e-5f);
        ExpectSameDirection(Direction(*bone), c.posed);

        // The angle is spoilt first so that the second check cannot pass on what SetCurFrame left
        // behind: PoseSkeletonAtFrame has to read the channel and apply the limits itself.
        bone->fAngle = 0.0f;
        layer.PoseSkeletonAtFrame(10);
        EXPECT_NEAR(bone->fAngle, c.posed, 1e-5f);
        test::ExpectPoint(Apply(bone->fMovedMatrix, 1, 0), std::cos(c.posed), std::sin(c.posed), 1e-4f);
    }
}

TEST(BoneLayerPose, PosingAtAFrameTakesEveryChannelThereAndRebuildsTheMatrices)
{
    // At frame 6 the root stands at (0, 2) and points up, so the child's base, one unit along it,
    // is at (0, 3). The child's scale of 2 stretches its own unit length to 2, which puts the
    // checked point at (0, 5). A missed channel or a stale parent matrix would move that point.
    BoneLayer layer;
    K_Bone* root = PlaceBone(layer.fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    K_Bone* child = PlaceBone(layer.fSkeleton, 0, QV_Vector2(1, 0), 0.0f);
    root->fAnimPos.SetValue(6, QV_Vector2(0, 2));
    root->fAnimAngle.SetValue(6, kUp);
    child->fAnimScale.SetValue(6, 2.0f);

    layer.PoseSkeletonAtFrame(6);
    test::ExpectPoint(root->fPos, 0, 2);
    EXPECT_FLOAT_EQ(child->fScale, 2.0f);
    test::ExpectPoint(Apply(child->fMovedMatrix, 1, 0), 0, 5, 1e-4f);
    EXPECT_EQ(layer.CurFrame(), 0) << "posing is no frame change";
}

// A chain of three bones standing up from the origin; the top one is locked at frame 5.
class BoneLayerLocks : public ::testing::Test {
protected:
    // Gives the root the upward turn and leaves the others at angle 0 relative to their parent, so
    // the bases lie at (0, 0), (0, 1) and (0, 2). The matrices are refreshed once the whole chain
    // exists, because LockBone and the direction checks depend on world positions.
    void SetUp() override
    {
        for (int32_t i = 0; i < 3; ++i)
            PlaceBone(fLayer.fSkeleton, i - 1, QV_Vector2(i == 0 ? 0.0f : 1.0f, 0), i == 0 ? kUp : 0.0f);
        fLayer.fSkeleton.UpdateBoneMatrix(-1);
        fSkeleton = &fLayer.fSkeleton;
    }
    K_Bone* Bone(int32_t i) { return fSkeleton->GetBone(i); }

    BoneLayer fLayer;
    K_Skeleton* fSkeleton = nullptr;
};

// The target is 1.80 from the root's base, within the 2 units that the lower two bones can span,
// so the solver can reach it. The locked bone's base is its parent's tip; it has to turn against
// its ancestors to keep the direction recorded at frame 5.
TEST_F(BoneLayerLocks, TheParentReachesTheTargetAndTheLockedBoneKeepsItsDirection)
{
    fLayer.SetCurFrame(5);
    fSkeleton->LockBone(2, 5);
    const float held = Bone(2)->fIKGlobalAngle.GetValue(5);
    ExpectSameDirection(held, kUp);
    // The parent's tip is to go from (0, 2) to (1, 1.5) by frame 10.
    Bone(2)->fIKParentTarget.SetValue(10, QV_Vector2(1.0f, 1.5f));

    fLayer.SetCurFrame(10);
    test::ExpectPoint(Apply(Bone(1)->fMovedMatrix, 1, 0), 1.0f, 1.5f, 0.05f);
    ExpectSameDirection(Direction(*Bone(2)), held);
    // The locked bone's own angle is what remains of the held direction after its parent's turn,
    // which can come out negative or above a turn. It is expected folded into one turn, both ends
    // allowed.
    EXPECT_GE(Bone(2)->fAngle, 0.0f);
    EXPECT_LE(Bone(2)->fAngle, kTurn);
}

// A step key holds its value up to the next key, so a lock's target and direction stand still
// between keys. The linear key at frame 5 is set up with values 0 and 0, which shows that the mode
// and both values are rewritten, not the mode alone.
TEST_F(BoneLayerLocks, TheLockChannelsKeysBecomeStepKeysExceptThosePlayingAnAction)
{
    Bone(2)->fIKLock.SetValue(0, true);
    Bone(2)->fIKParentTarget.SetValue(5, QV_Vector2(0, 2));
    Bone(2)->fIKGlobalAngle.SetValue(5, kUp);
    Bone(2)->fIKGlobalAngle.SetKeyInterp(5, INTERP_LINEAR, 0.0f, 0.0f);
    // A key that plays an action from frame 9.
    Bone(2)->fIKGlobalAngle.SetValue(9, kUp);
    Bone(2)->fIKGlobalAngle.SetKeyInterp(9, INTERP_POSE, 0.0f, -1.0f);

    fLayer.SetCurFrame(0);
    EXPECT_NE(Bone(2)->fIKParentTarget.GetKeyInterpMode(5), INTERP_STEP) << "locks act from frame 1 on";

    fLayer.SetCurFrame(6);
    // The two channels hold different value types, so both are cast to their common base to share
    // one loop.
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&Bone(2)->fIKParentTarget),
                                 static_cast<AnimChannel*>(&Bone(2)->fIKGlobalAngle)}) {
        for (int32_t frame : {0, 5}) {
            InterpSetting setting;
            channel->GetKeyInterp(frame, setting);
            EXPECT_EQ(setting.interpMode, INTERP_STEP) << frame;
            EXPECT_FLOAT_EQ(setting.val1, -1.0f);
            EXPECT_FLOAT_EQ(setting.val2, -1.0f);
        }
    }
    // This key sits in the same channel as the converted one at frame 5, so the exception is made
    // key by key and not for the whole channel.
    EXPECT_EQ(Bone(2)->fIKGlobalAngle.GetKeyInterpMode(9), INTERP_POSE);
}

// Bone 2 hangs on bone 1, and bone 1 on the root, which also carries bone 3. Going up from the
// locked bone, keying covers bone 1 and stops at the root, where the chain branches; bone 3 is no
// ancestor of the locked bone and stays out of it.
TEST_F(BoneLayerLocks, WhereALockStartsOrEndsTheAnglesOfTheBoneAndItsSingleChildAncestorsAreKeyed)
{
    // A second child of the root: the root is not keyed, the middle bone is.
    PlaceBone(*fSkeleton, 0, QV_Vector2(1, 0), 1.0f);
    Bone(2)->fIKLock.SetValue(5, true);
    Bone(2)->fIKLock.SetValue(8, false);
    Bone(2)->fIKParentTarget.SetValue(5, QV_Vector2(0, 2));
    Bone(2)->fIKGlobalAngle.SetValue(5, kUp);
    // Gives the middle bone a known angle before solving, so the key written at the lock's first
    // frame can be told from a solved angle.
    Bone(1)->fAnimAngle.SetValue(0, 0.25f);

    struct Case {
        bool setting;
        int32_t frame;
    };
    // The lock covers frames 5 to 7, since the key at 8 releases it. The cases visit its first and
    // last frame, each with automatic keys on and off.
    const Case cases[] = {{true, 5}, {true, 7}, {false, 5}, {false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? "on" : "off") + " at frame " + std::to_string(c.frame));
        AutoLockKeysSetting setting(c.setting);
        // Keys made by an earlier case would still be there, and the cases with the setting off
        // would then fail at the same frames. Removing them makes HasKey speak for this visit
        // alone.
        for (int32_t i = 0; i < 4; ++i) {
            if (Bone(i)->fAnimAngle.HasKey(c.frame))
                Bone(i)->fAnimAngle.DeleteKey(c.frame);
        }
        // The layer arrives from the frame before, as in playback: frame 4 lies outside the lock,
        // frame 6 inside it.
        fLayer.SetCurFrame(c.frame - 1);
        fLayer.SetCurFrame(c.frame);
        EXPECT_EQ(Bone(2)->fAnimAngle.HasKey(c.frame), c.setting);
        EXPECT_EQ(Bone(1)->fAnimAngle.HasKey(c.frame), c.setting);
        EXPECT_FALSE(Bone(0)->fAnimAngle.HasKey(c.frame)) << "the root has two child bones";
        EXPECT_FALSE(Bone(3)->fAnimAngle.HasKey(c.frame));
        if (c.setting) {
            // Where the lock starts the pose before solving is kept, where it ends the solved one.
            const float keyed = c.frame == 5 ? 0.25f : Bone(1)->fAngle;
            EXPECT_NEAR(Bone(1)->fAnimAngle.GetValue(c.frame), keyed, 1e-5f);
        }
    }
    AutoLockKeysSetting on(true);
    fLayer.SetCurFrame(6);
    EXPECT_FALSE(Bone(2)->fAnimAngle.HasKey(6)) << "inside the lock nothing is keyed";
}

// Near 1e30 neighbouring floats lie much further apart than a turn, so taking a turn off changes
// nothing and a loop that folds the angle that way would not end. NaN and infinity have no
// equivalent within one turn at all, yet the bone must still get a usable angle.
TEST_F(BoneLayerLocks, AHugeOrBrokenGlobalAngleNeitherHangsNorSpoilsTheBone)
{
    const float angles[] = {1e30f, -3e20f, 40.0f * kTurn + 0.25f, std::nanf(""), INFINITY};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        Bone(2)->fIKLock.SetValue(5, true);
        Bone(2)->fIKParentTarget.SetValue(5, QV_Vector2(0, 2));
        Bone(2)->fIKGlobalAngle.SetValue(5, angle);
        fLayer.SetCurFrame(5);
        // Comparisons with NaN are false, so this pair of checks also proves that the bone's angle
        // is a number.
        EXPECT_GE(Bone(2)->fAngle, 0.0f);
        EXPECT_LE(Bone(2)->fAngle, kTurn);
        // Forty turns and 0.25 is about 251.6, where a float still resolves far less than the
        // tolerance, so the direction must come out as 0.25. For the huge values the direction
        // within a turn is lost to rounding, and only the range is checked.
        if (std::isfinite(angle) && std::fabs(angle) < 1e6f) {
            ExpectSameDirection(Direction(*Bone(2)), angle);
        }
    }
}

TEST_F(BoneLayerLocks, AParentCycleMadeAfterReadingDoesNotHangTheAutomaticKeys)
{
    AutoLockKeysSetting on(true);
    Bone(2)->fIKLock.SetValue(5, true);
    Bone(2)->fIKParentTarget.SetValue(5, QV_Vector2(0, 2));
    // Closes the ring 2, 1, 0, 2. Each bone in it now has a single child, so neither a branch nor
    // a missing parent ends the walk up the ancestors; the walk has to stop by itself. Returning
    // from SetCurFrame is the main check here.
    Bone(0)->fParent = 2;
    fLayer.SetCurFrame(5);
    EXPECT_TRUE(Bone(2)->fAnimAngle.HasKey(5));
}

// A top-level layer without a document: start frame 1, 24 frames per second.
class BoneLayerDynamics : public ::testing::Test {
protected:
    // With no torque force the drag of a moving base drops out, leaving the spring and the
    // damping. The linear key makes the animated angle rise by 0.1 a frame, so frame 2 asks for
    // 0.2 and the expected steps can be worked out by hand.
    void SetUp() override
    {
        fBone = PlaceBone(fLayer.fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
        fBone->fBoneDynamics.SetValue(0, true);
        fBone->fTorqueForce = 0.0f;
        fBone->fSpringForce = 1.0f;
        fBone->fDampingForce = 0.5f;
        fBone->fAnimAngle.SetValue(0, 0.0f);
        fBone->fAnimAngle.SetValue(10, 1.0f);
        fBone->fAnimAngle.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    }
    // Reads the keyed angle from the channel and not from fAngle, which the simulation overwrites,
    // so it can serve as the spring's target in the expected values.
    float Animated(int32_t frame) { return fBone->fAnimAngle.GetValue(frame); }

    BoneLayer fLayer;
    K_Bone* fBone = nullptr;
};

TEST_F(BoneLayerDynamics, AtOrBeforeTheStartFrameTheSimulationRestartsAtTheAnimatedAngle)
{
    // Builds up a velocity first; without one, the zeros checked below would prove nothing.
    for (int32_t frame = 1; frame <= 4; ++frame)
        fLayer.SetCurFrame(frame);
    ASSERT_NE(fBone->fDynVelocity, 0.0f);
    // Frame 1 is the start frame itself and frame 0 lies before it. Both must restart the
    // simulation, although the layer gets there by stepping backwards.
    for (int32_t frame : {1, 0}) {
        fLayer.SetCurFrame(frame);
        EXPECT_FLOAT_EQ(fBone->fDynAngle, Animated(frame));
        EXPECT_FLOAT_EQ(fBone->fAngle, Animated(frame));
        EXPECT_EQ(fBone->fDynVelocity, 0.0f);
        EXPECT_EQ(fBone->fDynTorque, 0.0f);
    }

    // The move from frame 0 to 5 is a jump, which by itself would leave the simulated angle at 0.
    // Finding the animated 0.5 there shows that the restart came from the document's start frame.
    KavoDoc doc;
    doc.SetStartFrame(5);
    fLayer.SetDocument(&doc);
    fLayer.SetCurFrame(5);
    EXPECT_FLOAT_EQ(fBone->fDynAngle, Animated(5)) << "the document's start frame counts";
    EXPECT_EQ(fBone->fDynVelocity, 0.0f);
    // The document ends with this scope while the fixture's layer lives on, so the layer must let
    // go of it first.
    fLayer.SetDocument(nullptr);
}

TEST_F(BoneLayerDynamics, TheStepIsOneFrameOfTheDocumentsRateAndADocumentWithoutOneStepsAt24)
{
    struct Case {
        float fps;
        float step;
    };
    // At 12 frames per second the spring's torque is 0.1 * 150 = 15, the inertia 1 / 0.2 = 5, and
    // the velocity 3 / 12 = 0.25. A rate of 0 or below counts as 24, giving 3 / 24 = 0.125.
    // Damping plays no part, as the velocity starts at 0.
    for (const Case& c : {Case {12.0f, 1.0f / 12.0f}, Case {0.0f, kStep}, Case {-5.0f, kStep}}) {
        SCOPED_TRACE(c.fps);
        KavoDoc doc;
        doc.SetStartFrame(1);
        doc.SetFps(c.fps);
        fLayer.SetDocument(&doc);
        fLayer.SetCurFrame(1);
        fLayer.SetCurFrame(2);
        const float velocity = (Animated(2) - Animated(1)) * 150.0f / 5.0f * c.step;
        EXPECT_NEAR(fBone->fDynVelocity, velocity, 1e-4f);
        EXPECT_NEAR(fBone->fDynAngle, Animated(1) + velocity * c.step, 1e-5f);
        fLayer.SetDocument(nullptr);
    }
}

TEST_F(BoneLayerDynamics, EachForwardStepIsOneStepOfTheDampedSpring)
{
    struct Case {
        float length, spring, damping;
    };
    // The last two: a short bone's inertia is held at 0.25, and the torque at 10000.
    const Case cases[] = {{1.0f, 1.0f, 0.5f}, {2.0f, 3.0f, 2.0f}, {0.01f, 1.0f, 0.0f}, {1.0f, 1e6f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spring);
        fBone->fLength = c.length;
        fBone->fSpringForce = c.spring;
        fBone->fDampingForce = c.damping;
        // Going back to the start frame clears velocity and angle, so each case begins afresh
        // whatever the one before left.
        fLayer.SetCurFrame(1);
        float angle = fBone->fDynAngle, velocity = 0.0f;
        for (int32_t frame = 2; frame <= 4; ++frame) {
            fLayer.SetCurFrame(frame);
            // Repeats the simulation step in its exact order: torque from the old angle and
            // velocity, then the velocity, then the angle from the new velocity. In the first case
            // frame 2 gives torque 15, velocity 0.125 and angle 0.1052. Moving the angle by the
            // old velocity would leave it at 0.1 there.
            float torque = (Animated(frame) - angle) * c.spring * 150.0f - c.damping * 3.0f * velocity;
            torque = std::fmax(-10000.0f, std::fmin(10000.0f, torque));
            velocity += torque / std::fmax(c.length / 0.2f, 0.25f) * kStep;
            angle += velocity * kStep;
            // The tolerances grow with the value once it exceeds 1, because the capped spring
            // produces velocities far too large for a fixed one.
            EXPECT_NEAR(fBone->fDynVelocity, velocity, 1e-3f * std::fmax(1.0f, std::fabs(velocity)));
            EXPECT_NEAR(fBone->fDynAngle, angle, 1e-4f * std::fmax(1.0f, std::fabs(angle)));
            EXPECT_FLOAT_EQ(fBone->fAngle, fBone->fDynAngle) << "the bone shows the simulated angle";
            ExpectSameDirection(Direction(*fBone), fBone->fDynAngle);
        }
    }
}

TEST_F(BoneLayerDynamics, AJumpOfTwoFramesLeavesTheStateAndShowsTheAnimatedAngle)
{
    fLayer.SetCurFrame(1);
    fLayer.SetCurFrame(2);
    const float angle = fBone->fDynAngle, velocity = fBone->fDynVelocity;
    // Skips frame 3. The spring can take a single forward frame only, so the bone falls back to
    // its keyed angle of 0.4 while the stored state waits untouched.
    fLayer.SetCurFrame(4);
    EXPECT_EQ(fBone->fDynAngle, angle);
    EXPECT_EQ(fBone->fDynVelocity, velocity);
    EXPECT_FLOAT_EQ(fBone->fAngle, Animated(4));
    fLayer.SetCurFrame(3);
    EXPECT_EQ(fBone->fDynAngle, angle) << "nor does a step back";
}

TEST_F(BoneLayerDynamics, AConstrainedDynamicBoneBouncesAtItsLimitWithItsVelocityReversed)
{
    fBone->fConstraints = true;
    fBone->fMinConstraint = -0.1f;
    fBone->fMaxConstraint = 0.1f;
    fBone->fSpringForce = 25.0f;
    fBone->fDampingForce = 0.0f;
    // The step key holds 0 through frame 1, so the simulation starts at rest in the middle of its
    // range. A linear key would already lead towards the angle at frame 2.
    fBone->fAnimAngle.SetKeyInterp(0, INTERP_STEP, 0.0f, 0.0f);
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        fBone->fAnimAngle.SetValue(2, side);
        fLayer.SetCurFrame(1);
        ASSERT_FLOAT_EQ(fBone->fDynAngle, 0.0f);

        fLayer.SetCurFrame(2);
        // Posed at the limit; the spring overshoots it in one step and is reflected there.
        const float velocity = 0.1f * 25.0f * 150.0f / 5.0f * kStep;
        const float overshoot = velocity * kStep - 0.1f;
        ASSERT_GT(overshoot, 0.0f);
        EXPECT_NEAR(fBone->fDynAngle, side * (0.1f - overshoot), 1e-5f);
        EXPECT_NEAR(fBone->fDynVelocity, -side * velocity, 1e-4f);
        EXPECT_FLOAT_EQ(fBone->fAngle, fBone->fDynAngle);
    }
}

// Posing limits the angle around the first key, the simulation around the value at frame 0.
TEST_F(BoneLayerDynamics, TheSimulatedAngleIsLimitedAroundTheValueAtFrameZero)
{
    fBone->fConstraints = true;
    fBone->fMinConstraint = -0.1f;
    fBone->fMaxConstraint = 0.1f;
    // Makes frame -4 the first key, so posing allows 0.2 to 0.4 while the simulation allows -0.1
    // to 0.1 around the 0 at frame 0. The two ranges do not overlap, so the results tell which one
    // was applied.
    fBone->fAnimAngle.SetValue(-4, 0.3f);
    fBone->fAnimAngle.SetKeyInterp(-4, INTERP_STEP, 0.0f, 0.0f);
    fBone->fAnimAngle.SetKeyInterp(0, INTERP_STEP, 0.0f, 0.0f);
    fLayer.SetCurFrame(1);
    ASSERT_FLOAT_EQ(fBone->fDynAngle, 0.2f) << "posed at the lower limit around 0.3";
    fLayer.SetCurFrame(2);
    // No spring force at all, but 0.2 lies 0.1 above the simulation's upper limit 0.1.
    EXPECT_NEAR(fBone->fDynAngle, 0.0f, 1e-6f);
}

TEST_F(BoneLayerDynamics, SwitchingDynamicsOnRestartsTheStateFromThePreviousAngle)
{
    fBone->fBoneDynamics.SetValue(0, false);
    fBone->fBoneDynamics.SetValue(3, true);
    fBone->fBoneDynamics.SetKeyInterp(0, INTERP_STEP, 0.0f, 0.0f);
    // Values that no step here would produce. They must survive frame 1, although it is the start
    // frame, and must be gone once dynamics switch on.
    fBone->fDynVelocity = 7.0f;
    fBone->fDynAngle = 5.0f;
    fLayer.SetCurFrame(1);
    fLayer.SetCurFrame(2);
    EXPECT_EQ(fBone->fDynVelocity, 7.0f) << "a bone without dynamics keeps its state";

    fLayer.SetCurFrame(3);
    // Restarted at the angle of frame 2, then one step of the spring from there.
    const float velocity = (Animated(3) - Animated(2)) * 150.0f / 5.0f * kStep;
    EXPECT_NEAR(fBone->fDynVelocity, velocity, 1e-4f);
    EXPECT_NEAR(fBone->fDynAngle, Animated(2) + velocity * kStep, 1e-5f);
}

// The base moving right drags the tip of an upright bone to the left; in a mirrored layer the same
// drag turns the bone the other way in its own angles.
TEST(BoneLayerDynamicsDrag, TheDragOfAMovingBaseIsNegatedWhenTheLayerMirrors)
{
    float torques[2] = {0.0f, 0.0f};
    for (int32_t mirrored = 0; mirrored < 2; ++mirrored) {
        BoneLayer layer;
        K_Bone* bone = PlaceBone(layer.fSkeleton, -1, QV_Vector2(0, 0), kUp);
        bone->fBoneDynamics.SetValue(0, true);
        layer.fTranslation.SetValue(0, QV_Vector3(0, 0, 0));
        // Holds the layer still until frame 1, so the whole shift of 0.5 falls into the single
        // step from 1 to 2. The bone starts that step at its animated angle and without velocity,
        // so neither spring nor damping adds to the torque.
        layer.fTranslation.SetValue(1, QV_Vector3(0, 0, 0));
        layer.fTranslation.SetValue(2, QV_Vector3(0.5f, 0, 0));
        if (mirrored)
            layer.fScale.SetValue(0, QV_Vector3(-1, 1, 1));
        layer.SetCurFrame(1);
        layer.SetCurFrame(2);
        torques[mirrored] = bone->fDynTorque;
        // The tip lags by atan(0.5 / 1) behind the upright bone.
        EXPECT_NEAR(std::fabs(bone->fDynTorque), std::atan(0.5f) * bone->fTorqueForce * 100.0f, 1e-2f);
    }
    // Positive angles turn from right to up to left, so a tip dragged left from upright means a
    // positive torque.
    EXPECT_GT(torques[0], 0.0f);
    EXPECT_FLOAT_EQ(torques[1], -torques[0]);
}

// Records the pose its parent's bone shows when the child is moved to a frame.
class PoseProbe : public KavoLayer {
public:
    // The base class moves first so that the probe's own frame is set, then the parent's bone is
    // measured at the very moment the parent passes the frame on. A parent that moved its children
    // before finishing its pose would be caught here.
    void SetCurFrame(int32_t frame) override
    {
        KavoLayer::SetCurFrame(frame);
        if (auto* bones = dynamic_cast<BoneLayer*>(Parent()))
            fSeenAngle = Direction(*bones->fSkeleton.GetBone(0));
    }
    // Starts outside the range that atan2 can return, so a probe that was not called cannot match
    // a real angle.
    float fSeenAngle = -100.0f;
};

TEST(BoneLayerOrder, TheChildrenMoveWithTheFinishedPose)
{
    BoneLayer layer;
    K_Bone* bone = PlaceBone(layer.fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    bone->fBoneDynamics.SetValue(0, true);
    bone->fAnimAngle.SetValue(10, 1.0f);
    auto* probe = new PoseProbe;
    layer.AddLayer(probe);
    layer.SetCurFrame(1);
    layer.SetCurFrame(2);
    // If the simulated and the animated angle agreed, the next check could not tell which pose the
    // child saw.
    ASSERT_NE(bone->fDynAngle, bone->fAnimAngle.GetValue(2));
    EXPECT_NEAR(probe->fSeenAngle, bone->fDynAngle, 1e-5f) << "after dynamics, not the animated angle";
    EXPECT_EQ(probe->CurFrame(), 2);
}

// A group running physics around the bone layer, and a body in a world for the root bone.
class BoneLayerPhysics : public ::testing::Test {
protected:
    // Hands the bone a body directly instead of having the layer build one, and the world is not
    // stepped, so the body stays exactly where a test puts it. Five simulation units make one
    // layer unit: (10, 5) is (2, 1) in the layer. The circle gives the body mass, without which a
    // push could not move it.
    void SetUp() override
    {
        fGroup.fEnablePhysics.SetValue(0, true);
        fLayer = new BoneLayer;
        fGroup.AddLayer(fLayer);
        fBone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
        fBone->fAnimAngle.SetValue(3, 0.5f);
        Platform::PhysicsBodyDef def;
        def.position = {10.0f, 5.0f};
        def.angle = 0.25f;
        fBody = fWorld.CreateBody(def);
        Platform::PhysicsCircleDef circle;
        circle.density = 1.0f;
        fBody->CreateShape(circle);
        fBody->SetMassFromShapes();
        fBone->fPhysicsBody = fBody;
    }

    // Declared before the group so that it is destroyed after it: the layers hold plain pointers
    // to this world's bodies and joints.
    Platform::PhysicsWorld fWorld {Platform::PhysicsVec2 {0.0f, -10.0f}, true};
    GroupLayer fGroup;
    BoneLayer* fLayer = nullptr;
    K_Bone* fBone = nullptr;
    Platform::PhysicsBody* fBody = nullptr;
};

TEST_F(BoneLayerPhysics, ABoneWithABodyTakesItsPlaceFromTheBodyAndIsBakedIntoKeys)
{
    EXPECT_TRUE(fLayer->HasPhysicsBones(4));
    // The body's (2, 1) in layer units lies one unit right of this shifted origin, so the bone
    // must land at (1, 1).
    fLayer->physicsLayerMatrix.Translate(1.0f, 0.0f, 0.0f);
    fLayer->SetCurFrame(4);
    // The body's place in simulation units, back through the layer's physics matrix; its angle
    // added to the animated angle at the frame before the physics keyframe (frame 0 here).
    test::ExpectPoint(fBone->fPos, 1.0f, 1.0f);
    // The key of 0.5 at frame 3 would make this 0.75 if the animated angle were taken from the
    // current frame. Taken from frame 0 it adds nothing.
    EXPECT_NEAR(fBone->fAngle, 0.25f, 1e-5f);
    EXPECT_TRUE(fBone->fAnimAngle.HasKey(4));
    EXPECT_NEAR(fBone->fAnimAngle.GetValue(4), 0.25f, 1e-5f);
    test::ExpectPoint(fBone->fAnimPos.GetValue(4), 1.0f, 1.0f);

    // The bone still has its body here, so the static option alone must stop both the read-back
    // and the baking.
    fLayer->physicsOptions.fStaticBody = true;
    fLayer->SetCurFrame(3);
    EXPECT_NEAR(fBone->fAngle, 0.5f, 1e-5f) << "a static layer keeps its animation";
    EXPECT_FLOAT_EQ(fBone->fAnimAngle.GetValue(3), 0.5f) << "and bakes nothing";
}

TEST_F(BoneLayerPhysics, WithoutAPhysicsParentOrWithItsOptionOffTheBonesForgetTheirBodies)
{
    struct Case {
        bool groupPhysics, layerOption;
        bool keeps;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        fGroup.fEnablePhysics.SetValue(0, c.groupPhysics);
        fLayer->physicsOptions.fPhysicsEnabled = c.layerOption;
        fBone->fPhysicsBody = fBody;
        // Any non-null address will do for the joint, since it is only compared with null. Both
        // pointers are set anew in each case because the query clears them when it answers no.
        fBone->fPhysicsJoint = fBody;
        EXPECT_EQ(fLayer->HasPhysicsBones(2), c.keeps);
        EXPECT_EQ(fBone->fPhysicsBody != nullptr, c.keeps);
        EXPECT_EQ(fBone->fPhysicsJoint != nullptr, c.keeps);
    }
    // Set once more after the last query, so it is ResetPhysics that clears them.
    fBone->fPhysicsBody = fBody;
    fBone->fPhysicsJoint = fBody;
    fLayer->ResetPhysics();
    EXPECT_EQ(fBone->fPhysicsBody, nullptr);
    EXPECT_EQ(fBone->fPhysicsJoint, nullptr);
}

TEST_F(BoneLayerPhysics, ANudgeKeyedAtTheFramePushesTheRootBody)
{
    fLayer->fPhysicsNudge.SetValue(6, QV_Vector2(2.0f, 0.0f));
    // The nudge acts on the frame that carries its key and not on the value the channel yields
    // elsewhere. It changes the velocity at once, so no world step is needed to see it.
    fLayer->SetCurFrame(5);
    EXPECT_FLOAT_EQ(fBody->GetLinearVelocity().x, 0.0f) << "no key at this frame";
    fLayer->SetCurFrame(6);
    EXPECT_GT(fBody->GetLinearVelocity().x, 0.0f);
}

TEST_F(BoneLayerPhysics, TheLayersMotorDrivesItsPinAndEachBoneJointTakesItsMotorSpeed)
{
    // The layer's pin to the ground, and a child bone with a body and a joint to the root's.
    Platform::PhysicsRevoluteJointDef pin;
    pin.Initialize(fWorld.GetGroundBody(), fBody, {10.0f, 5.0f});
    fLayer->physicsJoint = fWorld.CreateJoint(pin);
    fLayer->physicsOptions.fEnableMotor = true;
    fLayer->physicsOptions.fMotorSpeed.SetValue(4, 1.25f);
    K_Bone* child = PlaceBone(fLayer->fSkeleton, 0, QV_Vector2(1, 0), 0.0f);
    Platform::PhysicsBodyDef def;
    def.position = {15.0f, 5.0f};
    Platform::PhysicsBody* childBody = fWorld.CreateBody(def);
    Platform::PhysicsCircleDef circle;
    circle.density = 1.0f;
    childBody->CreateShape(circle);
    childBody->SetMassFromShapes();
    Platform::PhysicsRevoluteJointDef hinge;
    hinge.Initialize(fBody, childBody, {15.0f, 5.0f});
    Platform::PhysicsRevoluteJoint* joint = fWorld.CreateJoint(hinge);
    child->fPhysicsBody = childBody;
    child->fPhysicsJoint = joint;
    child->fPhysicsMotorSpeed.SetValue(4, -2.0f);

    fLayer->SetCurFrame(4);
    EXPECT_FLOAT_EQ(fLayer->physicsJoint->GetMotorSpeed(), 1.25f);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), -2.0f);

    // A bone that returns to zero is driven back against its joint angle, at least 0.1 per radian.
    child->fPhysicsReturnToZero = true;
    // Turns the child's body by hand, which opens the hinge to about 0.5. A joint still at its
    // rest angle would give a speed of 0 whatever the factor.
    childBody->SetXForm({15.0f, 5.0f}, 0.5f);
    const float angle = joint->GetJointAngle();
    ASSERT_GT(std::fabs(angle), 0.1f);
    fLayer->SetCurFrame(5);
    // The size of the keyed speed, 2, is spread over half a turn and its sign dropped; the joint
    // angle decides the direction. At 0.5 this gives about -0.32. With a keyed speed of 0 the
    // factor falls to its floor of 0.1, giving -0.05.
    EXPECT_NEAR(joint->GetMotorSpeed(), -(2.0f / 3.1415927f) * angle, 1e-4f);
    child->fPhysicsMotorSpeed.SetValue(5, 0.0f);
    fLayer->SetCurFrame(6);
    EXPECT_NEAR(joint->GetMotorSpeed(), -0.1f * angle, 1e-4f);
}

} // namespace

// The walk cycle and the skeleton steps it is made of, on wizard skeletons in a bone layer.
#include "app/charwizard/walkcycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/charwizard/characterparams.h"
#include "app/charwizard/characterskeleton.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "tests/app/charwizard/posedcharacter.h"

using namespace charwizard_test;

namespace {

// Mapping the point (0, 0) leaves only the translation of the matrix, which for a bone's matrix is
// the place of the bone itself.
QV_Vector2 Origin(const QV_Matrix& matrix)
{
    return Through(matrix, QV_Vector2(0.0f, 0.0f));
}

// A posed character that walks, and the phase frames its walk took.
class WalkingCharacter : public PosedCharacter {
public:
    using PosedCharacter::PosedCharacter;

    // The order matters: the pose is keyed first, so with inAction it lands on the main timeline
    // and only the walk goes into the "Walk" action. Changes to the record's ranges must be made
    // before this call to have an effect on the walk.
    void Walk(bool inAction = false)
    {
        Pose();
        if (inAction)
            owner.ActivatePose("Walk", true);
        BuildWalkCycle(View(), record);
    }

    // m, o, t, u, v: the keys of the pelvis position after frame 0.
    std::vector<int32_t> Phases()
    {
        std::vector<int32_t> frames;
        // The pelvis position is keyed at each phase, which makes it a handy source for the
        // frames. Counting from key 1 skips the rest pose at frame 0; a walk that added no keys
        // gives an empty list.
        AnimVec2& position = Bone(CHAR_BONE_PELVIS).fAnimPos;
        for (int32_t i = 1; i < position.CountKeys(); ++i)
            frames.push_back(position.GetKeyWhen(i));
        return frames;
    }
};

// The channel closes when its last key is at v and that key cycles back to m. The expected val1 is
// one less than the cycle's length: with m at 6 and v at 30 it is 30 - 6 - 1 = 23. These are small
// whole numbers, so comparing floats exactly is sound.
bool CycleClosesAt(AnimChannel& channel, int32_t v, int32_t m)
{
    InterpSetting setting;
    channel.GetKeyInterp(v, setting);
    return channel.GetKeyWhen(channel.CountKeys() - 1) == v && setting.interpMode == INTERP_CYCLE &&
           setting.val1 == static_cast<float>(v - m - 1) && setting.val2 == -1.0f;
}

// Leaves room for rounding when a value is compared with the one a whole cycle later.
constexpr float kTolerance = 1e-6f;

} // namespace

TEST(WalkCycleTest, ThePhasesSplitOneCycleOfTwoSteps)
{
    // The expected frames fit k * 15 / stepsPerSecond for k from 1 to 5, rounded to the nearest
    // with halves going up. At 3.5 the products are 4.29, 8.57, 12.86, 17.14 and 21.43, hence 4,
    // 9, 13, 17, 21; at 10 they are 1.5, 3, 4.5, 6 and 7.5, hence 2, 3, 5, 6, 8.
    const struct {
        float stepsPerSecond;
        std::vector<int32_t> phases;
    } cases[] = {
        {3.5f, {4, 9, 13, 17, 21}},
        {10.0f, {2, 3, 5, 6, 8}},
        {2.5f, {6, 12, 18, 24, 30}},
    };
    for (const auto& c : cases) {
        WalkingCharacter walker(VIEW_SIDE);
        walker.record.StepsPerSecond.value = c.stepsPerSecond;
        walker.Walk();
        EXPECT_EQ(walker.Phases(), c.phases) << c.stepsPerSecond;
    }
}

TEST(WalkCycleTest, ThePelvisSinksWhenTheLegsAreSpread)
{
    // The share is 1 - sqrt(1 - d * d) for a step distance d, the height lost by a leg of length 1
    // whose foot stands d to the side. For 0.75 that is 1 - sqrt(0.4375) = 0.338562, and for 0
    // nothing is lost.
    const struct {
        float stepDistance;
        float sinkPerLegShare;
    } cases[] = {{0.75f, 0.338562f}, {0.0f, 0.0f}, {0.5f, 1.0f - std::sqrt(0.75f)}};
    for (const auto& c : cases) {
        WalkingCharacter walker(VIEW_FRONT);
        walker.record.StepDistance.value = c.stepDistance;
        walker.Walk();
        AnimVec2& pelvis = walker.Bone(CHAR_BONE_PELVIS).fAnimPos;
        const QV_Vector2 rest = pelvis.GetValue(0);
        const std::vector<int32_t> at = walker.Phases();
        // Fatal on purpose, because the loop below indexes five phases.
        ASSERT_EQ(at.size(), 5u);
        const float sink = c.sinkPerLegShare * walker.record.fLegShare;
        // The pelvis is low at o and u, where the legs are spread, and back at rest height at m, t
        // and v.
        const float expected[5] = {rest.y, rest.y - sink, rest.y, rest.y - sink, rest.y};
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(pelvis.GetValue(at[i]).y, expected[i], 1e-6f) << c.stepDistance << " phase " << i;
            // Compared exactly, since the sinking must not touch the horizontal place at all.
            EXPECT_EQ(pelvis.GetValue(at[i]).x, rest.x);
        }
        EXPECT_TRUE(CycleClosesAt(pelvis, at[4], at[0]));
    }
    InterpSetting setting;
    // A character with its ranges left as built has m at 6 and v at 30, so this pins val1 to a
    // literal instead of the helper's formula.
    WalkingCharacter man(VIEW_FRONT);
    man.Walk();
    man.Bone(CHAR_BONE_PELVIS).fAnimPos.GetKeyInterp(30, setting);
    EXPECT_EQ(setting.val1, 23.0f);
}

TEST(WalkCycleTest, TheBodySwaysByTheViewsAmplitudes)
{
    // Offsets from the rest angle at m, o, t, u, v, in units of TorsoBend.
    const struct {
        int32_t view;
        float pelvis[5], torso[5], head[5];
    } cases[] = {
        {VIEW_FRONT, {-0.5f, 0, 0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f, 0, -0.5f}, {0.15f, 0, -0.15f, 0, 0.15f}},
        {VIEW_BACK, {0.5f, 0, -0.5f, 0, 0.5f}, {0.5f, 0, -0.5f, 0, 0.5f}, {-0.15f, 0, 0.15f, 0, -0.15f}},
        {VIEW_SIDE, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f}, {1, -1, 1, -1, 1}, {0.15f, -0.15f, 0.15f, -0.15f, 0.15f}},
        {VIEW_FRONT34, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f}, {1, -1, 1, -1, 1}, {0.15f, -0.15f, 0.15f, -0.15f, 0.15f}},
        {VIEW_BACK34, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f}, {1, -1, 1, -1, 1}, {0.15f, -0.15f, 0.15f, -0.15f, 0.15f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kViewNames[c.view]);
        WalkingCharacter walker(c.view);
        // With 0.4 the torso's offset of 1 in the side view has to come out as 0.4 and the head's
        // 0.15 as 0.06.
        walker.record.TorsoBend.value = 0.4f;
        walker.Walk();
        const std::vector<int32_t> at = walker.Phases();
        ASSERT_EQ(at.size(), 5u);
        const std::pair<CharacterBone, const float*> rows[] = {
            {CHAR_BONE_PELVIS, c.pelvis}, {CHAR_BONE_TORSO, c.torso}, {CHAR_BONE_HEAD, c.head}};
        for (const auto& [bone, offsets] : rows) {
            AnimVal& angle = walker.Bone(bone).fAnimAngle;
            // The sway is added to the angle of the rest pose, so the angle at frame 0 is taken
            // off before comparing.
            const float rest = angle.GetValue(0);
            for (int i = 0; i < 5; ++i)
                EXPECT_NEAR(angle.GetValue(at[i]) - rest, offsets[i] * 0.4f, 1e-6f) << bone << " phase " << i;
            EXPECT_TRUE(CycleClosesAt(angle, at[4], at[0])) << bone;
        }
    }
}

namespace {

// How far the hand at the frame has swung about the point one arm length above its rest place.
float SwingOfHand(WalkingCharacter& walker, CharacterBone hand, int32_t frame)
{
    const QV_Vector2 rest = Origin(walker.Bone(hand).fRestMatrix);
    // This moves the bones to the frame, so fMovedMatrix may only be read after it.
    SetSkeletonFrame(walker.record, frame);
    const QV_Vector2 now = Origin(walker.Bone(hand).fMovedMatrix);
    const float arm = walker.record.ArmLength.value;
    // A hand straight below the pivot gives atan2(0, arm) = 0, and a swing towards larger x is
    // positive. With an arm of 0.4, a hand 0.192 to the right and 0.351 below the pivot gives
    // about 0.5.
    return std::atan2(now.x - rest.x, -(now.y - (rest.y + arm)));
}

} // namespace

TEST(WalkCycleTest, ArmsSwingByTheViewsShareOfTheArmSwing)
{
    // The record is not changed here, so this must equal the ArmSwing the character is built with.
    const float swing = 0.5f;
    const struct {
        int32_t view;
        // Right at o, left at o, right at u, left at u.
        float swings[4];
    } cases[] = {
        {VIEW_FRONT, {-swing / 5, -swing, swing, swing / 5}},
        {VIEW_BACK, {swing / 5, swing, -swing, -swing / 5}},
        {VIEW_SIDE, {-swing, swing, swing, -swing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kViewNames[c.view]);
        WalkingCharacter walker(c.view);
        walker.Walk();
        const std::vector<int32_t> at = walker.Phases();
        const float measured[4] = {SwingOfHand(walker, CHAR_BONE_HAND_R, at[1]),
                                   SwingOfHand(walker, CHAR_BONE_HAND_L, at[1]),
                                   SwingOfHand(walker, CHAR_BONE_HAND_R, at[3]),
                                   SwingOfHand(walker, CHAR_BONE_HAND_L, at[3])};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(measured[i], c.swings[i], 0.02f) << i;
    }
}

TEST(WalkCycleTest, TheLiftedFootIsShiftedForwardOnlyInTheTurnedViews)
{
    for (int32_t view : {VIEW_FRONT, VIEW_BACK, VIEW_SIDE, VIEW_FRONT34, VIEW_BACK34}) {
        SCOPED_TRACE(kViewNames[view]);
        WalkingCharacter walker(view);
        walker.Walk();
        const std::vector<int32_t> at = walker.Phases();
        const float height = walker.record.StepHeight.value * walker.record.fLegShare;
        // With a StepHeight of 0.3 and a leg share of 0.4 the height is 0.12, so a turned view
        // expects a shift of 0.018 and a front or back view none.
        const float lift = view == VIEW_FRONT || view == VIEW_BACK ? 0.0f : 0.15f * height;
        const struct {
            CharacterBone foot;
            int32_t frame;
        } lifted[] = {{CHAR_BONE_FOOT_R, at[0]}, {CHAR_BONE_FOOT_L, at[2]}};
        for (const auto& step : lifted) {
            const QV_Vector2 rest = Origin(walker.Bone(step.foot).fRestMatrix);
            SetSkeletonFrame(walker.record, step.frame);
            const QV_Vector2 now = Origin(walker.Bone(step.foot).fMovedMatrix);
            EXPECT_NEAR(now.x, rest.x + lift, 2e-3f) << step.foot;
            // Ten passes of the solver do not always lift the foot all the way.
            EXPECT_GT(now.y, rest.y + 0.5f * height) << step.foot;
        }
    }
}

TEST(WalkCycleTest, KeyAngleChainStopsBelowABranchingBone)
{
    WalkingCharacter walker(VIEW_FRONT);
    walker.Pose();
    // Only the live angle is set, no key, so a key found later with 0.25 must come from
    // KeyAngleChain.
    for (K_Bone* bone : walker.record.fBones)
        bone->fAngle = 0.25f;
    // The chain runs from the start bone towards the root and ends before a parent with several
    // children: from the shin it keys the thigh but not the pelvis.
    const struct {
        CharacterBone start;
        std::vector<CharacterBone> keyed;
    } cases[] = {
        {CHAR_BONE_SHIN_L, {CHAR_BONE_SHIN_L, CHAR_BONE_THIGH_L}},
        {CHAR_BONE_FOREARM_R, {CHAR_BONE_FOREARM_R, CHAR_BONE_UPPER_ARM_R}},
        {CHAR_BONE_HEAD, {CHAR_BONE_HEAD}},
    };
    int32_t frame = 7;
    for (const auto& c : cases) {
        // KeyAngleChain takes a bone number from fBoneIndex, whereas fBones below is indexed by
        // CharacterBone directly.
        KeyAngleChain(walker.record.fBoneIndex[c.start], frame, walker.record);
        for (int32_t bone = 0; bone < CHAR_BONE_COUNT; ++bone) {
            bool expected = false;
            for (CharacterBone keyed : c.keyed)
                expected |= keyed == bone;
            // Each bone is checked, not just the expected ones, so a chain that climbs too far
            // fails too.
            EXPECT_EQ(walker.record.fBones[bone]->fAnimAngle.HasKey(frame), expected) << c.start << " " << bone;
            if (expected) {
                EXPECT_EQ(walker.record.fBones[bone]->fAnimAngle.GetValue(frame), 0.25f);
            }
        }
        // A fresh frame for each case keeps the keys of earlier cases out of the check.
        ++frame;
    }
}

TEST(WalkCycleTest, LimbsAreClosedAndTheWalkRepeats)
{
    for (int32_t view : {VIEW_FRONT, VIEW_SIDE, VIEW_BACK34}) {
        SCOPED_TRACE(kViewNames[view]);
        WalkingCharacter walker(view);
        walker.Walk();
        const std::vector<int32_t> at = walker.Phases();
        const int32_t m = at[0], v = at[4];
        for (CharacterBone bone : {CHAR_BONE_HAND_R, CHAR_BONE_FOREARM_R, CHAR_BONE_UPPER_ARM_R, CHAR_BONE_HAND_L,
                                   CHAR_BONE_FOREARM_L, CHAR_BONE_UPPER_ARM_L, CHAR_BONE_FOOT_R, CHAR_BONE_SHIN_R,
                                   CHAR_BONE_THIGH_R, CHAR_BONE_FOOT_L, CHAR_BONE_SHIN_L, CHAR_BONE_THIGH_L}) {
            AnimVal& angle = walker.Bone(bone).fAnimAngle;
            // The two ends must match exactly, or the limb would jump each time the cycle starts
            // again.
            EXPECT_EQ(angle.GetValue(v), angle.GetValue(m)) << bone;
            EXPECT_TRUE(CycleClosesAt(angle, v, m)) << bone;
        }
        for (K_Bone* bone : walker.record.fBones) {
            // One cycle further on the value must be that of v again: with m at 6 and v at 30,
            // frame 54 is compared with frame 30.
            EXPECT_NEAR(bone->fAnimAngle.GetValue(v + (v - m)), bone->fAnimAngle.GetValue(v), kTolerance)
                << bone->Name().Buffer();
        }
    }
}

TEST(WalkCycleTest, AWalkInAnActionLeavesTheMainTimelineAtRest)
{
    WalkingCharacter walker(VIEW_FRONT34);
    walker.Walk(true);
    for (K_Bone* bone : walker.record.fBones) {
        EXPECT_GT(bone->fAnimAngle.CountKeys(), 1) << bone->Name().Buffer();
        // Every bone stands where its channels put it at frame 0.
        EXPECT_EQ(bone->fAngle, bone->fAnimAngle.GetValue(0)) << bone->Name().Buffer();
        EXPECT_EQ(bone->fPos.x, bone->fAnimPos.GetValue(0).x) << bone->Name().Buffer();
        EXPECT_EQ(bone->fPos.y, bone->fAnimPos.GetValue(0).y) << bone->Name().Buffer();
    }
    // Collected while the action is still active, because after the switch below the same channels
    // show the main timeline.
    const std::vector<float> rest = [&] {
        std::vector<float> angles;
        for (K_Bone* bone : walker.record.fBones)
            angles.push_back(bone->fAnimAngle.GetValue(0));
        return angles;
    }();
    // A null name leaves the action and goes back to the main timeline, where only the rest pose
    // is keyed.
    walker.owner.ActivatePose(nullptr, true);
    for (int32_t i = 0; i < CHAR_BONE_COUNT; ++i) {
        K_Bone* bone = walker.record.fBones[i];
        EXPECT_EQ(bone->fAnimAngle.CountKeys(), 1) << bone->Name().Buffer();
        EXPECT_EQ(bone->fAnimPos.CountKeys(), 1) << bone->Name().Buffer();
        // Frame 12 lies beyond the single key, so this shows that the rest angle holds later on as
        // well.
        EXPECT_EQ(bone->fAnimAngle.GetValue(12), rest[i]) << bone->Name().Buffer();
    }
}

TEST(WalkCycleTest, SetSkeletonFrameLimitsAnglesAboutTheFirstKey)
{
    WalkingCharacter walker(VIEW_FRONT);
    walker.Pose();
    K_Bone& hand = walker.Bone(CHAR_BONE_HAND_L);
    AnimVal& angle = hand.fAnimAngle;
    const float rest = angle.GetValue(0);
    // 3 radians is meant to exceed the hand's upper limit, so the result shows the limit and not
    // the key.
    angle.SetValue(20, rest + 3.0f);
    SetSkeletonFrame(walker.record, 20);
    EXPECT_FLOAT_EQ(hand.fAngle, rest + hand.fMaxConstraint);

    // With the first key moved to frame 5 the limits follow the angle there.
    angle.SetValue(5, rest - 1.0f);
    angle.DeleteKey(0);
    angle.SetValue(20, rest - 5.0f);
    SetSkeletonFrame(walker.record, 20);
    EXPECT_FLOAT_EQ(hand.fAngle, rest - 1.0f + hand.fMinConstraint);

    // A bone without any angle key is reported and limited about frame 0.
    QV_MemStream stream;
    stream.Open(0);
    const char text[] = "[ keys 0 ]";
    // The terminating zero of the literal is not part of the stream's text.
    stream.Write(text, sizeof text - 1);
    stream.Rewind();
    ASSERT_TRUE(angle.Load(stream, false));
    // Start from an empty record, so the count of 1 below can only be the error of this one call.
    ClearRecordedScriptErrors();
    SetSkeletonFrame(walker.record, 3);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "AnimChannel:GetKeyWhen - out of range");
    EXPECT_EQ(hand.fAngle, 0.0f);
    ClearRecordedScriptErrors();
}

TEST(WalkCycleTest, UnreachableAndCraftedWalksStayFinite)
{
    // These inputs upset the arithmetic of a normal walk. A step distance of 3 would put 1 - 9 =
    // -8 under the square root for the sinking pelvis, zero steps per second would divide by zero,
    // and a negative rate would place the phases before frame 0.
    const struct {
        const char* name;
        int32_t view;
        float stepsPerSecond, stepDistance, legLength;
    } cases[] = {
        {"targets below reach", VIEW_FRONT, 2.5f, 0.5f, 0.423f},
        {"targets below reach, back", VIEW_BACK, 2.5f, 0.75f, 0.423f},
        {"a step longer than the leg", VIEW_SIDE, 2.5f, 3.0f, 0.423f},
        {"no steps at all", VIEW_SIDE, 0.0f, 0.5f, 0.423f},
        {"steps backwards in time", VIEW_FRONT, -4.0f, 0.5f, 0.423f},
        {"no legs", VIEW_FRONT34, 2.5f, 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WalkingCharacter walker(c.view);
        walker.record.StepsPerSecond.value = c.stepsPerSecond;
        walker.record.StepDistance.value = c.stepDistance;
        walker.record.LegLength.value = c.legLength;
        walker.Walk();
        const std::vector<int32_t> at = walker.Phases();
        for (int32_t frame : at)
            EXPECT_GE(frame, 0);
        for (K_Bone* bone : walker.record.fBones) {
            // The walk may have added no keys, and back() on an empty vector is undefined, so then
            // only frame 0 is looked at.
            for (int32_t frame = 0; frame <= (at.empty() ? 0 : at.back()); ++frame) {
                const float angle = bone->fAnimAngle.GetValue(frame);
                ASSERT_TRUE(std::isfinite(angle)) << bone->Name().Buffer() << " at " << frame;
                ASSERT_TRUE(std::isfinite(bone->fAnimPos.GetValue(frame).y)) << bone->Name().Buffer();
            }
        }
        // Inverse kinematics keeps the legs within their limits.
        for (CharacterBone bone : {CHAR_BONE_THIGH_L, CHAR_BONE_SHIN_L, CHAR_BONE_THIGH_R, CHAR_BONE_SHIN_R}) {
            K_Bone& leg = walker.Bone(bone);
            const float rest = leg.fAnimAngle.GetValue(0);
            for (int32_t frame : at) {
                // The constraints are relative to the rest angle, not absolute; the small margin
                // is for rounding.
                EXPECT_GE(leg.fAnimAngle.GetValue(frame), rest + leg.fMinConstraint - 1e-5f) << bone;
                EXPECT_LE(leg.fAnimAngle.GetValue(frame), rest + leg.fMaxConstraint + 1e-5f) << bone;
            }
        }
    }
}

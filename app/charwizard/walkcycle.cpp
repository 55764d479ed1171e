// The walk cycle. The cycle runs from phase m to phase v, with o, t and u between: the right foot
// is lifted at m and the left at t; the pelvis sinks at o and u, when the legs are spread. Each
// phase is posed by inverse kinematics from the pose the channels give at that frame, so the
// order of the steps below is part of the result.
#include "app/charwizard/walkcycle.h"

#include <algorithm>
#include <cmath>

#include "app/charwizard/characterparams.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

namespace {

// Far beyond any walk; keeps absurd frame or step rates from overflowing the frame numbers.
constexpr float kLatestPhaseFrame = 1000000.0f;

struct WalkPhases {
    int32_t m, o, t, u, v;
};

int32_t PhaseFrame(float frame)
{
    if (!(frame > 0.0f))
        return 0;
    return static_cast<int32_t>(std::lround(std::min(frame, kLatestPhaseFrame)));
}

WalkPhases PhasesOf(const CharacterParams& record)
{
    // A crafted preset may stop the walk altogether; it then walks at the slowest rate.
    float steps = record.StepsPerSecond.value;
    if (!(steps > 0.0f))
        steps = record.StepsPerSecond.min;
    const float cycle = (1.0f / steps) * 2.5f * record.fDoc->Fps();
    return {PhaseFrame(0.25f * cycle), PhaseFrame(0.5f * cycle), PhaseFrame(0.75f * cycle), PhaseFrame(cycle),
            PhaseFrame(1.25f * cycle)};
}

QV_Vector2 OriginThrough(const QV_Matrix& matrix)
{
    QV_Vector2 point(0.0f, 0.0f);
    matrix.Transform(point);
    return point;
}

// What every step of one walk shares.
struct Walk {
    CharacterParams& record;
    // Front or Back: the legs swing toward and away from the viewer.
    bool across;
    bool back;
    WalkPhases at;
    float stepLength;
    float stepHeight;
    float lift;
    float sink;
    QV_Vector2 pelvis;
    QV_Vector2 footR, footL, handR, handL;

    K_Bone& Bone(CharacterBone bone) const { return *record.fBones[bone]; }
    int32_t Index(CharacterBone bone) const { return record.fBoneIndex[bone]; }
};

void CloseCycle(AnimChannel& channel, const WalkPhases& at)
{
    channel.SetKeyInterp(at.v, INTERP_CYCLE, static_cast<float>(at.v - at.m - 1), -1.0f);
}

void KeyPhases(AnimVal& channel, const WalkPhases& at, const float (&offsets)[5])
{
    const float rest = channel.GetValue(0);
    const int32_t frames[5] = {at.m, at.o, at.t, at.u, at.v};
    for (int32_t i = 0; i < 5; ++i)
        channel.SetValue(frames[i], rest + offsets[i]);
    CloseCycle(channel, at);
}

void KeyPelvisPosition(const Walk& walk)
{
    AnimVec2& position = walk.Bone(CHAR_BONE_PELVIS).fAnimPos;
    const QV_Vector2 up = walk.pelvis, down(walk.pelvis.x, walk.pelvis.y - walk.sink);
    const int32_t frames[5] = {walk.at.m, walk.at.o, walk.at.t, walk.at.u, walk.at.v};
    const QV_Vector2 values[5] = {up, down, up, down, up};
    for (int32_t i = 0; i < 5; ++i)
        position.SetValue(frames[i], values[i]);
    CloseCycle(position, walk.at);
}

// Seen from the front or back the body rocks from side to side once per cycle, the head
// against the hips; seen turned it bends forward at every step.
void KeySway(const Walk& walk)
{
    const float bend = walk.record.TorsoBend.value;
    const float side = walk.back ? -1.0f : 1.0f;
    const struct {
        CharacterBone bone;
        float amplitude;
    } swaying[] = {
        {CHAR_BONE_PELVIS, walk.across ? side * 0.5f * bend : -0.5f * bend},
        {CHAR_BONE_TORSO, walk.across ? side * 0.5f * bend : bend},
        {CHAR_BONE_HEAD, walk.across ? -side * 0.15f * bend : 0.15f * bend},
    };
    for (const auto& sway : swaying) {
        const float d = sway.amplitude;
        if (walk.across)
            KeyPhases(walk.Bone(sway.bone).fAnimAngle, walk.at, {-d, 0.0f, d, 0.0f, -d});
        else
            KeyPhases(walk.Bone(sway.bone).fAnimAngle, walk.at, {d, -d, d, -d, d});
    }
}

// The rest hand swung by the angle about a point one arm length above it.
void SwingArm(const Walk& walk, CharacterBone forearm, const QV_Vector2& hand, float angle, int32_t frame)
{
    const float arm = walk.record.ArmLength.value;
    QV_Vector2 reach(0.0f, -arm);
    reach.Rotate(angle);
    const QV_Vector2 target(hand.x + reach.x, hand.y + arm + reach.y);
    walk.record.fSkeleton->IKAngleSolver(walk.Index(forearm), target, 1);
    KeyAngleChain(walk.Index(forearm), frame, walk.record);
}

void SwingArms(const Walk& walk)
{
    const float swing = walk.record.ArmSwing.value;
    // Right and left at o, then at u.
    float angles[4] = {-swing, swing, swing, -swing};
    if (walk.across) {
        const float side = walk.back ? -1.0f : 1.0f;
        angles[0] = -side * swing / 5.0f;
        angles[1] = -side * swing;
        angles[2] = side * swing;
        angles[3] = side * swing / 5.0f;
    }
    SetSkeletonFrame(walk.record, walk.at.o);
    SwingArm(walk, CHAR_BONE_FOREARM_R, walk.handR, angles[0], walk.at.o);
    SwingArm(walk, CHAR_BONE_FOREARM_L, walk.handL, angles[1], walk.at.o);
    SetSkeletonFrame(walk.record, walk.at.u);
    SwingArm(walk, CHAR_BONE_FOREARM_R, walk.handR, angles[2], walk.at.u);
    SwingArm(walk, CHAR_BONE_FOREARM_L, walk.handL, angles[3], walk.at.u);
}

// The angle at m returns at v, and from v the cycle repeats.
void CloseChains(const Walk& walk, const CharacterBone (&bones)[6])
{
    for (CharacterBone bone : bones) {
        AnimVal& angle = walk.Bone(bone).fAnimAngle;
        angle.SetValue(walk.at.v, angle.GetValue(walk.at.m));
    }
    for (CharacterBone bone : bones)
        CloseCycle(walk.Bone(bone).fAnimAngle, walk.at);
}

void PlaceLeg(const Walk& walk, CharacterBone shin, const QV_Vector2& target, int32_t frame)
{
    walk.record.fSkeleton->IKAngleSolver(walk.Index(shin), target, 1);
    KeyAngleChain(walk.Index(shin), frame, walk.record);
}

// The foot turns back by the shin's lean from the vertical, so it stays flat on the ground.
void LevelFoot(const Walk& walk, CharacterBone foot, CharacterBone shin, int32_t frame)
{
    K_Bone& footBone = walk.Bone(foot);
    const QV_Vector2 ankle = OriginThrough(footBone.fMovedMatrix);
    const QV_Vector2 knee = OriginThrough(walk.Bone(shin).fMovedMatrix);
    const float lean = 1.5707964f - std::atan2(knee.y - ankle.y, ankle.x - knee.x);
    footBone.fAnimAngle.SetValue(frame, footBone.fAngle - lean);
}

// The foot that moves forward at o (right) or u (left): down and forward in the side views,
// far below the pelvis and to its side in Front and Back, so that the leg swings straight.
QV_Vector2 SwingTarget(const Walk& walk, const QV_Vector2& foot, float direction)
{
    if (walk.across) {
        const float side = walk.back ? -direction : direction;
        return QV_Vector2(walk.pelvis.x - side * walk.stepLength, walk.pelvis.y - 5.0f * walk.record.fLegShare);
    }
    return QV_Vector2(foot.x + walk.stepLength, foot.y);
}

// The foot that is pushed back at o (left) or u (right).
QV_Vector2 PushTarget(const Walk& walk, const QV_Vector2& foot)
{
    if (walk.across)
        return QV_Vector2(walk.pelvis.x, walk.pelvis.y - walk.record.fLegShare);
    return QV_Vector2(foot.x - walk.stepLength, foot.y);
}

void StepLegs(const Walk& walk)
{
    const WalkPhases& at = walk.at;
    const QV_Vector2 liftR(walk.footR.x + walk.lift, walk.footR.y + walk.stepHeight);
    const QV_Vector2 liftL(walk.footL.x + walk.lift, walk.footL.y + walk.stepHeight);

    SetSkeletonFrame(walk.record, at.m);
    PlaceLeg(walk, CHAR_BONE_SHIN_R, liftR, at.m);
    PlaceLeg(walk, CHAR_BONE_SHIN_L, walk.footL, at.m);
    KeyAllBones(walk.record, at.m);

    SetSkeletonFrame(walk.record, at.o);
    PlaceLeg(walk, CHAR_BONE_SHIN_R, SwingTarget(walk, walk.footR, 1.0f), at.o);
    LevelFoot(walk, CHAR_BONE_FOOT_R, CHAR_BONE_SHIN_R, at.o);
    PlaceLeg(walk, CHAR_BONE_SHIN_L, PushTarget(walk, walk.footL), at.o);
    LevelFoot(walk, CHAR_BONE_FOOT_L, CHAR_BONE_SHIN_L, at.o);
    KeyAllBones(walk.record, at.o);

    SetSkeletonFrame(walk.record, at.t);
    PlaceLeg(walk, CHAR_BONE_SHIN_R, walk.footR, at.t);
    PlaceLeg(walk, CHAR_BONE_SHIN_L, liftL, at.t);
    KeyAllBones(walk.record, at.t);

    SetSkeletonFrame(walk.record, at.u);
    PlaceLeg(walk, CHAR_BONE_SHIN_R, PushTarget(walk, walk.footR), at.u);
    LevelFoot(walk, CHAR_BONE_FOOT_R, CHAR_BONE_SHIN_R, at.u);
    PlaceLeg(walk, CHAR_BONE_SHIN_L, SwingTarget(walk, walk.footL, -1.0f), at.u);
    LevelFoot(walk, CHAR_BONE_FOOT_L, CHAR_BONE_SHIN_L, at.u);
    KeyAllBones(walk.record, at.u);
}

// Visits every bone of the skeleton in order, then rebuilds the matrices.
template <typename Visit>
void ForEachBone(K_Skeleton& skeleton, Visit visit)
{
    for (int32_t i = 0; i < skeleton.GetNumBones(); ++i) {
        if (K_Bone* bone = skeleton.GetBone(i))
            visit(bone);
    }
    skeleton.UpdateBoneMatrix(-1);
}

} // namespace

void SetSkeletonFrame(CharacterParams& record, int32_t frame)
{
    ForEachBone(*record.fSkeleton, [frame](K_Bone* bone) {
        bone->fAnimPos.SetCurFrame(frame);
        bone->fAnimAngle.SetCurFrame(frame);
        bone->fAnimScale.SetCurFrame(frame);
        bone->fPos = bone->fAnimPos.Value();
        bone->fAngle = bone->fAnimAngle.Value();
        bone->fScale = bone->fAnimScale.Value();
        if (bone->fConstraints) {
            const float rest = bone->fAnimAngle.GetValue(bone->fAnimAngle.GetKeyWhen(0));
            bone->fAngle = std::max(bone->fAngle, rest + bone->fMinConstraint);
            bone->fAngle = std::min(bone->fAngle, rest + bone->fMaxConstraint);
        }
    });
}

void KeyAllBones(CharacterParams& record, int32_t frame)
{
    ForEachBone(*record.fSkeleton, [frame](K_Bone* bone) {
        if (bone->fAnimPos.CountKeys() > 1)
            bone->fAnimPos.AddKey(frame);
        bone->fAnimAngle.AddKey(frame);
        if (bone->fAnimScale.CountKeys() > 1)
            bone->fAnimScale.AddKey(frame);
    });
}

void KeyAngleChain(int32_t bone, int32_t frame, CharacterParams& record)
{
    K_Skeleton& skeleton = *record.fSkeleton;
    // Parent links form trees, so the chain ends; the count only guards against a broken one.
    for (int32_t steps = 0; steps < skeleton.GetNumBones(); ++steps) {
        K_Bone* current = skeleton.GetBone(bone);
        if (!current)
            break;
        current->fAnimAngle.SetValue(frame, current->fAngle);
        bone = current->fParent;
        if (bone < 0 || skeleton.CountBoneChildren(bone, false) > 1)
            break;
    }
    skeleton.UpdateBoneMatrix(-1);
}

void BuildWalkCycle(int32_t view, CharacterParams& record)
{
    if (!record.fDoc || !record.fSkeleton)
        return;
    const bool across = view == VIEW_FRONT || view == VIEW_BACK;
    const float legShare = record.fLegShare;
    const float stepLength = record.StepDistance.value * legShare;
    const float stepHeight = record.StepHeight.value * legShare;
    // A step longer than the leg (only a crafted preset makes one) sinks the pelvis by a leg.
    const float spread = std::max(legShare * legShare - stepLength * stepLength, 0.0f);
    Walk walk{record,
              across,
              view == VIEW_BACK,
              PhasesOf(record),
              stepLength,
              stepHeight,
              across ? 0.0f : 0.15f * stepHeight,
              legShare - std::sqrt(spread),
              record.fBones[CHAR_BONE_PELVIS]->fAnimPos.GetValue(0),
              OriginThrough(record.fBones[CHAR_BONE_FOOT_R]->fRestMatrix),
              OriginThrough(record.fBones[CHAR_BONE_FOOT_L]->fRestMatrix),
              OriginThrough(record.fBones[CHAR_BONE_HAND_R]->fRestMatrix),
              OriginThrough(record.fBones[CHAR_BONE_HAND_L]->fRestMatrix)};

    KeyPelvisPosition(walk);
    KeySway(walk);
    KeyAllBones(record, walk.at.m);
    KeyAllBones(record, walk.at.t);
    SwingArms(walk);
    CloseChains(walk, {CHAR_BONE_HAND_R, CHAR_BONE_FOREARM_R, CHAR_BONE_UPPER_ARM_R, CHAR_BONE_HAND_L,
                       CHAR_BONE_FOREARM_L, CHAR_BONE_UPPER_ARM_L});
    StepLegs(walk);
    CloseChains(walk, {CHAR_BONE_FOOT_R, CHAR_BONE_SHIN_R, CHAR_BONE_THIGH_R, CHAR_BONE_FOOT_L, CHAR_BONE_SHIN_L,
                       CHAR_BONE_THIGH_L});
    SetSkeletonFrame(record, 0);
}

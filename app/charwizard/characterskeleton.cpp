// The wizard skeleton: one table of bones in skeleton order, one table of angles and limits per
// family of views, and the shoulder and hip roots turned to the view.
#include "app/charwizard/characterskeleton.h"

#include <cmath>

#include "app/charwizard/characterparams.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

namespace {

struct BoneEntry {
    const char* name;
    int32_t parent;
    CharacterBone bone;
};

// Skeleton order; the head comes last so that deleting it from a creature moves no other bone.
const BoneEntry kSkeletonBones[CHAR_BONE_COUNT] = {
    {"/CharacterWizard/Pelvis=Pelvis", -1, CHAR_BONE_PELVIS},
    {"/CharacterWizard/Torso=Torso", 0, CHAR_BONE_TORSO},
    {"/CharacterWizard/UpperArmL=Upper Arm L", 1, CHAR_BONE_UPPER_ARM_L},
    {"/CharacterWizard/ForearmL=Forearm L", 2, CHAR_BONE_FOREARM_L},
    {"/CharacterWizard/HandL=Hand L", 3, CHAR_BONE_HAND_L},
    {"/CharacterWizard/UpperArmR=Upper Arm R", 1, CHAR_BONE_UPPER_ARM_R},
    {"/CharacterWizard/ForearmR=Forearm R", 5, CHAR_BONE_FOREARM_R},
    {"/CharacterWizard/HandR=Hand R", 6, CHAR_BONE_HAND_R},
    {"/CharacterWizard/ThighL=Thigh L", 0, CHAR_BONE_THIGH_L},
    {"/CharacterWizard/ShinL=Shin L", 8, CHAR_BONE_SHIN_L},
    {"/CharacterWizard/FootL=Foot L", 9, CHAR_BONE_FOOT_L},
    {"/CharacterWizard/ThighR=Thigh R", 0, CHAR_BONE_THIGH_R},
    {"/CharacterWizard/ShinR=Shin R", 11, CHAR_BONE_SHIN_R},
    {"/CharacterWizard/FootR=Foot R", 12, CHAR_BONE_FOOT_R},
    {"/CharacterWizard/Head=Head", 1, CHAR_BONE_HEAD},
};

// Degrees.
struct BonePose {
    float angle;
    bool limited;
    float min, max;
};

constexpr BonePose Free(float angle) { return {angle, false, 0.0f, 0.0f}; }
constexpr BonePose Limited(float angle, float min, float max) { return {angle, true, min, max}; }

// In CharacterBone order.
const BonePose kFrontPose[CHAR_BONE_COUNT] = {
    Free(90),                  // Pelvis
    Limited(0, -70, 70),       // Torso
    Limited(0, -70, 70),       // Head
    Limited(-150, -150, 150),  // Upper Arm L
    Free(-40),                 // Forearm L
    Limited(6, -120, 40),      // Hand L
    Limited(150, -150, 150),   // Upper Arm R
    Free(40),                  // Forearm R
    Limited(-6, -40, 120),     // Hand R
    Limited(187, -70, 70),     // Thigh L
    Limited(-15, -160, 10),    // Shin L
    Limited(70, -40, 70),      // Foot L
    Limited(173, -70, 70),     // Thigh R
    Limited(15, -10, 160),     // Shin R
    Limited(-70, -70, 40),     // Foot R
};

const BonePose kBackPose[CHAR_BONE_COUNT] = {
    Free(90),
    Limited(0, -70, 70),
    Limited(0, -70, 70),
    Limited(150, -150, 150),
    Free(40),
    Limited(-6, -40, 120),
    Limited(-150, -150, 150),
    Free(-40),
    Limited(6, -120, 40),
    Limited(173, -70, 70),
    Limited(15, -10, 160),
    Limited(-140, -20, 120),
    Limited(187, -70, 70),
    Limited(-15, -160, 10),
    Limited(140, -120, 20),
};

// Side, Front 3/4 and Back 3/4.
const BonePose kTurnedPose[CHAR_BONE_COUNT] = {
    Free(90),
    Limited(0, -140, 30),
    Limited(0, -110, 50),
    Limited(165, -80, 210),
    Limited(35, -30, 140),
    Limited(10, -70, 70),
    Limited(165, -80, 210),
    Limited(35, -30, 140),
    Limited(10, -70, 70),
    Limited(186, -50, 150),
    Limited(-12, -160, 10),
    Limited(94, -90, 40),
    Limited(186, -50, 150),
    Limited(-12, -160, 10),
    Limited(94, -90, 40),
};

// How the shoulder and hip offsets turn with the view: a yaw about the body's axis and a tilt.
// Front and Back put the offset straight across.
struct RootTurn {
    bool across;
    // Which way the left limbs' offsets point: -1 when the character faces the viewer.
    float leftSide;
    float tilt, yaw;
};

constexpr RootTurn kAcrossFacing = {true, -1.0f, 0.0f, 0.0f};
constexpr RootTurn kAcrossTurnedAway = {true, 1.0f, 0.0f, 0.0f};
constexpr float kTen = 0.17453294f;
constexpr float kSixty = 1.0471976f;

float Radians(float degrees)
{
    return static_cast<float>(degrees * 3.14159265358979323846 / 180.0);
}

void SetPosition(K_Bone& bone, float x, float y)
{
    bone.fAnimPos.SetValue(0, QV_Vector2(x, y));
}

// Where a shoulder or hip root sits at the side s (signed) from x0.
QV_Vector2 RootPosition(const RootTurn& turn, float x0, float s)
{
    if (turn.across)
        return QV_Vector2(x0, s);
    return QV_Vector2(x0 - std::sin(turn.tilt) * s * std::cos(turn.yaw), s * std::sin(turn.yaw));
}

// Pelvis at the origin, the torso on its tip, the head a quarter beyond the torso's tip, the
// limbs from their roots, each lower bone on its parent's tip.
void PlaceBones(CharacterParams& record, const RootTurn& turn, float shoulderX)
{
    K_Bone* const* bones = record.fBones;
    SetPosition(*bones[CHAR_BONE_PELVIS], 0.0f, 0.0f);
    SetPosition(*bones[CHAR_BONE_TORSO], bones[CHAR_BONE_PELVIS]->fLength, 0.0f);
    SetPosition(*bones[CHAR_BONE_HEAD], 1.25f * bones[CHAR_BONE_TORSO]->fLength, 0.0f);
    const float shoulder = 0.5f * record.ShoulderWidth.value;
    const float hip = 0.5f * record.HipWidth.value;
    const struct {
        CharacterBone root;
        float x0, side;
    } roots[] = {
        {CHAR_BONE_UPPER_ARM_L, shoulderX, turn.leftSide * shoulder},
        {CHAR_BONE_UPPER_ARM_R, shoulderX, -turn.leftSide * shoulder},
        {CHAR_BONE_THIGH_L, 0.0f, turn.leftSide * hip},
        {CHAR_BONE_THIGH_R, 0.0f, -turn.leftSide * hip},
    };
    for (const auto& root : roots) {
        const QV_Vector2 at = RootPosition(turn, root.x0, root.side);
        SetPosition(*bones[root.root], at.x, at.y);
        for (int32_t child = root.root + 1; child <= root.root + 2; ++child)
            SetPosition(*bones[child], bones[child - 1]->fLength, 0.0f);
    }
}

void ApplyPose(CharacterParams& record, const BonePose (&pose)[CHAR_BONE_COUNT], const RootTurn& turn)
{
    for (int32_t i = 0; i < CHAR_BONE_COUNT; ++i) {
        K_Bone& bone = *record.fBones[i];
        bone.fAnimAngle.SetValue(0, Radians(pose[i].angle));
        if (pose[i].limited) {
            bone.fConstraints = true;
            bone.fMinConstraint = Radians(pose[i].min);
            bone.fMaxConstraint = Radians(pose[i].max);
        }
    }
    // A creature's arms grow from low on its body.
    const float torso = record.fBones[CHAR_BONE_TORSO]->fLength;
    PlaceBones(record, turn, record.CharacterType == CHAR_CREATURE ? 0.25f * torso : torso);
}

} // namespace

void BuildCharacterSkeleton(CharacterParams& record, K_Skeleton& skeleton)
{
    record.fSkeleton = &skeleton;
    // Bones already there (none in a build) keep theirs; the parent links stay within the new ones.
    const int32_t base = skeleton.GetNumBones();
    for (int32_t index = 0; index < CHAR_BONE_COUNT; ++index) {
        const BoneEntry& entry = kSkeletonBones[index];
        K_Bone* bone = skeleton.AddBone(0);
        bone->SetName(Localize(entry.name));
        bone->fParent = entry.parent < 0 ? -1 : base + entry.parent;
        bone->fStrength = 0.1f;
        record.fBones[entry.bone] = bone;
        record.fBoneIndex[entry.bone] = skeleton.GetBoneID(bone);
    }

    K_Bone* const* bones = record.fBones;
    auto length = [bones](CharacterBone bone) { return bones[bone]->fLength; };
    bones[CHAR_BONE_PELVIS]->fLength = 0.333333f * record.fTorsoShare;
    bones[CHAR_BONE_TORSO]->fLength =
        record.CharacterType == CHAR_CREATURE ? length(CHAR_BONE_PELVIS) : 0.666667f * record.fTorsoShare;
    bones[CHAR_BONE_HEAD]->fLength = record.fHeadShare;
    for (CharacterBone upper : {CHAR_BONE_UPPER_ARM_L, CHAR_BONE_UPPER_ARM_R}) {
        bones[upper]->fLength = 0.5f * record.ArmLength.value;
        bones[upper + 1]->fLength = 0.5f * record.ArmLength.value;
        bones[upper + 2]->fLength = record.HandLength.value;
    }
    for (CharacterBone thigh : {CHAR_BONE_THIGH_L, CHAR_BONE_THIGH_R}) {
        bones[thigh]->fLength = 0.5f * record.fLegShare;
        bones[thigh + 1]->fLength = 0.5f * record.fLegShare;
        bones[thigh + 2]->fLength = record.FootLength.value;
    }
    PlaceBones(record, kAcrossFacing, length(CHAR_BONE_TORSO));

    const float belly = 0.5f * record.BellyWidth.value;
    const float widths[CHAR_BONE_COUNT] = {
        belly,
        belly,
        0.5f * length(CHAR_BONE_HEAD) * record.MiddleHeadScale.value,
        0.5f * (record.fArmWidthMid + record.fArmWidthTop),
        0.5f * (record.fArmWidthEnd + record.fArmWidthMid),
        record.fArmWidthEnd,
        0.5f * (record.fArmWidthMid + record.fArmWidthTop),
        0.5f * (record.fArmWidthEnd + record.fArmWidthMid),
        record.fArmWidthEnd,
        0.5f * (record.fLegWidthMid + record.fLegWidthTop),
        0.5f * (record.fLegWidthEnd + record.fLegWidthMid),
        record.fLegWidthEnd,
        0.5f * (record.fLegWidthMid + record.fLegWidthTop),
        0.5f * (record.fLegWidthEnd + record.fLegWidthMid),
        record.fLegWidthEnd,
    };
    for (int32_t i = 0; i < CHAR_BONE_COUNT; ++i)
        bones[i]->fPhysicsRadius = widths[i];
    skeleton.fBindingMode = FLEXI_BINDING;
    for (const BoneEntry& entry : kSkeletonBones) {
        K_Bone& bone = *bones[entry.bone];
        // A bone of no length (only a crafted preset makes one) keeps its width as its radius.
        const float reach = bone.fLength * 4.0f * 0.001f;
        if (reach > 0.0f)
            bone.fPhysicsRadius = bone.fPhysicsRadius / std::sqrt(std::sqrt(reach));
    }
}

void PoseFront(CharacterParams& record)
{
    ApplyPose(record, kFrontPose, kAcrossFacing);
}

void PoseBack(CharacterParams& record)
{
    ApplyPose(record, kBackPose, kAcrossTurnedAway);
}

void PoseSide(CharacterParams& record)
{
    ApplyPose(record, kTurnedPose, {false, -1.0f, kTen, kTen});
}

void PoseFront34(CharacterParams& record)
{
    ApplyPose(record, kTurnedPose, {false, -1.0f, kTen, kSixty});
}

void PoseBack34(CharacterParams& record)
{
    ApplyPose(record, kTurnedPose, {false, 1.0f, -kTen, kSixty});
}

void PoseView(CharacterParams& record, int32_t view)
{
    static void (*const kPoses[6])(CharacterParams&) = {nullptr,    PoseFront,  PoseFront34,
                                                        PoseSide,   PoseBack34, PoseBack};
    if (view >= 1 && view <= 5)
        kPoses[view](record);
}

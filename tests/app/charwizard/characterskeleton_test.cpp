// The wizard skeleton: its bones, their sizes and radii, and the rest pose of each view.
#include "app/charwizard/characterskeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/charwizard/characterparams.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"

namespace {

// Skeleton order.
const struct {
    const char* name;
    // Index of the parent in this same table, -1 for the root. Parents stand before their
    // children, and the head comes last although it hangs off the torso.
    int32_t parent;
} kBones[15] = {
    {"Pelvis", -1},     {"Torso", 0},  {"Upper Arm L", 1}, {"Forearm L", 2}, {"Hand L", 3},
    {"Upper Arm R", 1}, {"Forearm R", 5}, {"Hand R", 6},   {"Thigh L", 0},   {"Shin L", 8},
    {"Foot L", 9},      {"Thigh R", 0}, {"Shin R", 11},    {"Foot R", 12},   {"Head", 1},
};

// Reads the position at frame 0, which is relative to the parent bone: a forearm at (0.2, 0) sits
// at the tip of an upper arm of length 0.2.
QV_Vector2 RestPosition(K_Bone* bone)
{
    return bone->fAnimPos.GetValue(0);
}

// Transform() changes its argument in place, so a local copy is moved and returned.
QV_Vector2 Through(const QV_Matrix& matrix, float x, float y)
{
    QV_Vector2 point(x, y);
    matrix.Transform(point);
    return point;
}

// A record with its build sizes and a built skeleton, posed by the caller.
struct BuiltSkeleton {
    // Only CHAR_CREATURE selects a preset; another value leaves the record as it was constructed.
    explicit BuiltSkeleton(int preset = CHAR_MAN)
    {
        if (preset == CHAR_CREATURE)
            record.SetPresetCreature();
        // The order matters: the preset sets the shares, SetBuildSizes() turns them into sizes,
        // and the skeleton is built from those sizes.
        record.SetBuildSizes(&document);
        BuildCharacterSkeleton(record, skeleton);
    }

    // Looks the bone up through the record, so it follows whichever skeleton was built from the
    // record last.
    K_Bone* Bone(CharacterBone bone) const { return record.fBones[bone]; }

    KavoDoc document;
    // After the build the record points into skeleton through fBones and fSkeleton, so the two
    // have to live and stay together.
    CharacterParams record;
    K_Skeleton skeleton;
};

// The expected numbers below are written to six decimals, which this tolerance just covers.
constexpr float kTolerance = 1e-6f;

} // namespace

TEST(CharacterSkeletonTest, AManHasFifteenNamedBonesInTheirOrder)
{
    BuiltSkeleton built;
    ASSERT_EQ(built.skeleton.GetNumBones(), 15);
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_STREQ(built.skeleton.GetBone(i)->Name().Buffer(), kBones[i].name) << i;
        EXPECT_EQ(built.skeleton.GetBone(i)->fParent, kBones[i].parent) << i;
        EXPECT_EQ(built.skeleton.GetBone(i)->fStrength, 0.1f) << i;
    }
    // Skeleton index for each CharacterBone. The enum has the head third while the skeleton has it
    // last, so the head maps to 14 and each bone after it to one less than its enum value: upper
    // arm L is 3 in the enum and 2 in the skeleton.
    const int32_t expected[15] = {0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int32_t bone = 0; bone < CHAR_BONE_COUNT; ++bone) {
        EXPECT_EQ(built.record.fBoneIndex[bone], expected[bone]) << bone;
        EXPECT_EQ(built.record.fBones[bone], built.skeleton.GetBone(expected[bone])) << bone;
    }
    EXPECT_EQ(built.record.fSkeleton, &built.skeleton);
    EXPECT_EQ(built.skeleton.fBindingMode, 1);
}

TEST(CharacterSkeletonTest, AMansBonesTakeTheirLengthsAndPlacesFromTheShares)
{
    BuiltSkeleton built;
    // Lengths and positions before any pose is applied. The torso, 0.216685, is twice the pelvis;
    // the head sits at 1.25 x 0.216685 = 0.270856 along the torso, leaving a quarter of its length
    // for the neck. The arms start at the torso's tip, 0.146 to either side, the legs at the
    // pelvis base, 0.051 to either side; left is negative y.
    const struct {
        CharacterBone bone;
        float length, x, y;
    } cases[] = {
        {CHAR_BONE_PELVIS, 0.108342f, 0, 0},
        {CHAR_BONE_TORSO, 0.216685f, 0.108342f, 0},
        {CHAR_BONE_HEAD, 0.216685f, 0.270856f, 0},
        {CHAR_BONE_UPPER_ARM_L, 0.2f, 0.216685f, -0.146f},
        {CHAR_BONE_FOREARM_L, 0.2f, 0.2f, 0},
        {CHAR_BONE_HAND_L, 0.127f, 0.2f, 0},
        {CHAR_BONE_UPPER_ARM_R, 0.2f, 0.216685f, 0.146f},
        {CHAR_BONE_FOREARM_R, 0.2f, 0.2f, 0},
        {CHAR_BONE_HAND_R, 0.127f, 0.2f, 0},
        {CHAR_BONE_THIGH_L, 0.229144f, 0, -0.051f},
        {CHAR_BONE_SHIN_L, 0.229144f, 0.229144f, 0},
        {CHAR_BONE_FOOT_L, 0.145f, 0.229144f, 0},
        {CHAR_BONE_THIGH_R, 0.229144f, 0, 0.051f},
        {CHAR_BONE_SHIN_R, 0.229144f, 0.229144f, 0},
        {CHAR_BONE_FOOT_R, 0.145f, 0.229144f, 0},
    };
    for (const auto& c : cases) {
        K_Bone* bone = built.Bone(c.bone);
        EXPECT_NEAR(bone->fLength, c.length, kTolerance) << bone->Name().Buffer();
        EXPECT_NEAR(RestPosition(bone).x, c.x, kTolerance) << bone->Name().Buffer();
        EXPECT_NEAR(RestPosition(bone).y, c.y, kTolerance) << bone->Name().Buffer();
    }
}

// The radius is half the limb's width divided by the fourth root of length x 4 x 0.001, so a
// longer bone of the same width gets a smaller one.
TEST(CharacterSkeletonTest, PhysicsRadiiShrinkWithTheFourthRootOfTheLength)
{
    BuiltSkeleton built;
    built.record.HandLength.value = 0.25f;
    built.record.ArmWidth.value = 0.1f;
    // Changed shares have no effect on bones until the sizes are worked out again and a skeleton
    // is built from them.
    built.record.SetBuildSizes(&built.document);
    K_Skeleton skeleton;
    // This build points record.fBones at the local skeleton, so the Bone() calls below read the
    // new bones and not those of built.skeleton.
    BuildCharacterSkeleton(built.record, skeleton);
    // 0.25 x 4 x 0.001 is 0.001, whose fourth root is 0.1778279; half the arm width, 0.05, divided
    // by that gives 0.2811707.
    EXPECT_NEAR(built.Bone(CHAR_BONE_HAND_R)->fPhysicsRadius, 0.2811707f, kTolerance);

    const float torso = built.Bone(CHAR_BONE_TORSO)->fLength;
    EXPECT_NEAR(built.Bone(CHAR_BONE_TORSO)->fPhysicsRadius,
                0.5f * built.record.BellyWidth.value / std::sqrt(std::sqrt(torso * 4.0f * 0.001f)), kTolerance);
    // The head has no width of its own here: 0.6 of its length stands in for it.
    const float head = built.Bone(CHAR_BONE_HEAD)->fLength;
    EXPECT_NEAR(built.Bone(CHAR_BONE_HEAD)->fPhysicsRadius,
                0.5f * head * 0.6f / std::sqrt(std::sqrt(head * 4.0f * 0.001f)), kTolerance);
}

TEST(CharacterSkeletonTest, ABoneOfNoLengthKeepsAFiniteRadius)
{
    BuiltSkeleton built;
    built.record.FootLength.value = 0.0f;
    built.record.SetBuildSizes(&built.document);
    K_Skeleton skeleton;
    BuildCharacterSkeleton(built.record, skeleton);
    // A length of zero would make the divisor zero. The radius is then the plain leg end width,
    // compared exactly because nothing is divided.
    EXPECT_EQ(built.Bone(CHAR_BONE_FOOT_L)->fPhysicsRadius, built.record.fLegWidthEnd);
}

// In a fresh build the creature's arms still start at the torso's tip; it is the pose functions
// that move them down to a quarter of the torso.
TEST(CharacterSkeletonTest, ACreaturesTorsoIsAsLongAsItsPelvisAndItsArmsSitLow)
{
    BuiltSkeleton built(CHAR_CREATURE);
    const float pelvis = built.Bone(CHAR_BONE_PELVIS)->fLength;
    EXPECT_EQ(built.Bone(CHAR_BONE_TORSO)->fLength, pelvis);
    // The usual 1.25 x torso, written with the pelvis because the two lengths are equal.
    EXPECT_NEAR(RestPosition(built.Bone(CHAR_BONE_HEAD)).x, 1.25f * pelvis, kTolerance);
    EXPECT_NEAR(RestPosition(built.Bone(CHAR_BONE_UPPER_ARM_L)).x, pelvis, kTolerance);

    // Every view puts the shoulders a quarter of the way up the torso.
    const float s = 0.5f * built.record.ShoulderWidth.value;
    // Ten and sixty degrees in radians.
    const float ten = 0.17453294f, sixty = 1.0471976f;
    const struct {
        void (*pose)(CharacterParams&);
        // Expected x of the right shoulder along the torso. The turned views lower it further by
        // sin(tilt) x s x cos(yaw). In the back 3/4 view both the tilt and the side change sign,
        // which cancels out, so it equals the front 3/4 view: a quarter of the pelvis length less
        // about 0.0868 s.
        float rightX;
    } views[] = {
        {PoseFront, 0.25f * pelvis},
        {PoseBack, 0.25f * pelvis},
        {PoseSide, 0.25f * pelvis - std::sin(ten) * s * std::cos(ten)},
        {PoseFront34, 0.25f * pelvis - std::sin(ten) * s * std::cos(sixty)},
        {PoseBack34, 0.25f * pelvis - std::sin(-ten) * -s * std::cos(sixty)},
    };
    for (const auto& view : views) {
        // The same skeleton is posed again each time, so a pose has to set the shoulder outright
        // and not add to what the last one left.
        view.pose(built.record);
        EXPECT_NEAR(RestPosition(built.Bone(CHAR_BONE_UPPER_ARM_R)).x, view.rightX, kTolerance);
    }
}

namespace {

// The published angle and limit tables in degrees, CharacterBone order; a limit pair of
// (0, 0) marks a bone without limits.
struct PoseRow {
    float angle, min, max;
};

// Left and right mirror each other: the angles are opposite, or 180 plus and minus 7 for the
// thighs, and the limits change sign and swap. Hand L is 6 within -120 to 40, hand R is -6 within
// -40 to 120.
const PoseRow kFrontRows[15] = {
    {90, 0, 0},        {0, -70, 70},    {0, -70, 70},   {-150, -150, 150}, {-40, 0, 0},
    {6, -120, 40},     {150, -150, 150}, {40, 0, 0},    {-6, -40, 120},    {187, -70, 70},
    {-15, -160, 10},   {70, -40, 70},   {173, -70, 70}, {15, -10, 160},    {-70, -70, 40},
};
// The front rows with left and right exchanged, except for the feet, which have angles and limits
// of their own.
const PoseRow kBackRows[15] = {
    {90, 0, 0},        {0, -70, 70},     {0, -70, 70},    {150, -150, 150}, {40, 0, 0},
    {-6, -40, 120},    {-150, -150, 150}, {-40, 0, 0},    {6, -120, 40},    {173, -70, 70},
    {15, -10, 160},    {-140, -20, 120}, {187, -70, 70},  {-15, -160, 10},  {140, -120, 20},
};
// Shared by the side view and both 3/4 views. Left and right limbs have equal rows, since both
// swing the same way when seen from the side.
const PoseRow kTurnedRows[15] = {
    {90, 0, 0},      {0, -140, 30},   {0, -110, 50},   {165, -80, 210}, {35, -30, 140},
    {10, -70, 70},   {165, -80, 210}, {35, -30, 140},  {10, -70, 70},   {186, -50, 150},
    {-12, -160, 10}, {94, -90, 40},   {186, -50, 150}, {-12, -160, 10}, {94, -90, 40},
};

float Radians(float degrees)
{
    return static_cast<float>(degrees * 3.14159265358979323846 / 180.0);
}

struct ViewCase {
    const char* name;
    void (*pose)(CharacterParams&);
    const PoseRow* rows;
    // Root of the left limbs at side s (negative when facing): x0 + dx(s), dy(s).
    float leftSign;
    // True for front and back, where the roots lie straight across the body and neither tilt nor
    // yaw is used.
    bool across;
    // In radians. The tilt makes the near and far roots differ in x, the yaw sets how far apart
    // they appear in y.
    float tilt, yaw;
};

const ViewCase kViews[] = {
    {"Front", PoseFront, kFrontRows, -1, true, 0, 0},
    {"Back", PoseBack, kBackRows, 1, true, 0, 0},
    {"Side", PoseSide, kTurnedRows, -1, false, 0.17453294f, 0.17453294f},
    {"Front 3/4", PoseFront34, kTurnedRows, -1, false, 0.17453294f, 1.0471976f},
    {"Back 3/4", PoseBack34, kTurnedRows, 1, false, -0.17453294f, 1.0471976f},
};

} // namespace

TEST(CharacterPoseTest, EachViewSetsTheAnglesAndLimitsOfItsTable)
{
    for (const ViewCase& view : kViews) {
        SCOPED_TRACE(view.name);
        BuiltSkeleton built;
        view.pose(built.record);
        for (int32_t i = 0; i < CHAR_BONE_COUNT; ++i) {
            K_Bone* bone = built.record.fBones[i];
            const PoseRow& row = view.rows[i];
            EXPECT_NEAR(bone->fAnimAngle.GetValue(0), Radians(row.angle), kTolerance) << bone->Name().Buffer();
            // A bone without limits must also have its constraints switched off, so the flag is
            // compared before the two limits are read.
            const bool limited = row.min != 0 || row.max != 0;
            EXPECT_EQ(bone->fConstraints, limited) << bone->Name().Buffer();
            if (limited) {
                EXPECT_NEAR(bone->fMinConstraint, Radians(row.min), kTolerance) << bone->Name().Buffer();
                EXPECT_NEAR(bone->fMaxConstraint, Radians(row.max), kTolerance) << bone->Name().Buffer();
            }
        }
    }
}

TEST(CharacterPoseTest, ShouldersAndHipsTurnWithTheView)
{
    for (const ViewCase& view : kViews) {
        SCOPED_TRACE(view.name);
        BuiltSkeleton built;
        view.pose(built.record);
        const float torso = built.Bone(CHAR_BONE_TORSO)->fLength;
        const struct {
            CharacterBone bone;
            // Place along the parent bone, half the shoulder or hip width, and the side: left and
            // right get opposite signs.
            float x0, half, sign;
        } roots[] = {
            {CHAR_BONE_UPPER_ARM_L, torso, 0.146f, view.leftSign},
            {CHAR_BONE_UPPER_ARM_R, torso, 0.146f, -view.leftSign},
            {CHAR_BONE_THIGH_L, 0, 0.051f, view.leftSign},
            {CHAR_BONE_THIGH_R, 0, 0.051f, -view.leftSign},
        };
        for (const auto& root : roots) {
            const float s = root.sign * root.half;
            // For the right shoulder in the side view s is 0.146, so x = 0.216685 - 0.17365 x
            // 0.146 x 0.98481 = 0.19172 and y = 0.146 x 0.17365 = 0.02535. The 3/4 views use a yaw
            // of 60 degrees and spread the same shoulder to y = 0.1264.
            const float x = view.across ? root.x0 : root.x0 - std::sin(view.tilt) * s * std::cos(view.yaw);
            const float y = view.across ? s : s * std::sin(view.yaw);
            EXPECT_NEAR(RestPosition(built.Bone(root.bone)).x, x, kTolerance) << root.bone;
            EXPECT_NEAR(RestPosition(built.Bone(root.bone)).y, y, kTolerance) << root.bone;
        }
        // The limbs below the roots hang off their parents' tips in every view.
        EXPECT_NEAR(RestPosition(built.Bone(CHAR_BONE_SHIN_R)).x, built.Bone(CHAR_BONE_THIGH_R)->fLength, kTolerance);
        EXPECT_NEAR(RestPosition(built.Bone(CHAR_BONE_HAND_L)).x, built.Bone(CHAR_BONE_FOREARM_L)->fLength,
                    kTolerance);
    }
}

TEST(CharacterPoseTest, TheBackViewPutsTheLeftLimbsWhereTheFrontViewHasTheRightOnes)
{
    BuiltSkeleton front, back;
    PoseFront(front.record);
    PoseBack(back.record);
    for (const auto& [left, right] : {std::make_pair(CHAR_BONE_UPPER_ARM_L, CHAR_BONE_UPPER_ARM_R),
                                      std::make_pair(CHAR_BONE_THIGH_L, CHAR_BONE_THIGH_R)}) {
        // Compared exactly, not within a tolerance: both views are expected to come to the very
        // same numbers, with just the sides exchanged.
        EXPECT_EQ(RestPosition(back.Bone(left)).x, RestPosition(front.Bone(right)).x);
        EXPECT_EQ(RestPosition(back.Bone(left)).y, RestPosition(front.Bone(right)).y);
        EXPECT_EQ(RestPosition(back.Bone(right)).y, RestPosition(front.Bone(left)).y);
    }
}

TEST(CharacterPoseTest, APosedManStandsUpright)
{
    BuiltSkeleton built;
    PoseFront(built.record);
    // The poses set angles and positions on the channels; the rest matrices follow once they are
    // updated, so this has to come before the first Through().
    built.skeleton.UpdateBoneMatrix(-1);
    const K_Bone* pelvis = built.Bone(CHAR_BONE_PELVIS);
    const QV_Vector2 base = Through(pelvis->fRestMatrix, 0, 0);
    // A bone lies along its own x axis. The pelvis angle of 90 degrees turns that axis upwards, so
    // its length appears in y.
    const QV_Vector2 tip = Through(pelvis->fRestMatrix, pelvis->fLength, 0);
    EXPECT_NEAR(base.x, 0, kTolerance);
    EXPECT_NEAR(tip.x, 0, kTolerance);
    EXPECT_NEAR(tip.y, pelvis->fLength, kTolerance);

    const float torso = built.Bone(CHAR_BONE_TORSO)->fLength;
    const QV_Vector2 head = Through(built.Bone(CHAR_BONE_HEAD)->fRestMatrix, 0, 0);
    EXPECT_NEAR(head.x, 0, kTolerance);
    // The torso starts at the pelvis tip and carries on in the same direction, and the head begins
    // 1.25 torso lengths along it: 0.108342 + 0.270856 = 0.379198.
    EXPECT_NEAR(head.y, pelvis->fLength + 1.25f * torso, kTolerance);
}

TEST(CharacterSkeletonTest, BonesAlreadyThereKeepApartFromTheNewOnes)
{
    KavoDoc document;
    CharacterParams record;
    record.SetBuildSizes(&document);
    K_Skeleton skeleton;
    // One bone already present moves every new index up by one, so parent indices taken straight
    // from a fixed table would point at the wrong bones.
    skeleton.AddBone(0);
    BuildCharacterSkeleton(record, skeleton);
    ASSERT_EQ(skeleton.GetNumBones(), 16);
    EXPECT_EQ(record.fBoneIndex[CHAR_BONE_PELVIS], 1);
    EXPECT_EQ(record.fBoneIndex[CHAR_BONE_HEAD], 15);
    // The new pelvis stays a root of its own and does not become a child of the bone found there.
    EXPECT_EQ(record.fBones[CHAR_BONE_PELVIS]->fParent, -1);
    // The parents are compared with the recorded indices, which already include the shift: torso 2
    // here instead of 1.
    EXPECT_EQ(record.fBones[CHAR_BONE_HEAD]->fParent, record.fBoneIndex[CHAR_BONE_TORSO]);
    EXPECT_EQ(record.fBones[CHAR_BONE_FOOT_R]->fParent, record.fBoneIndex[CHAR_BONE_SHIN_R]);
}

// BoneLayer: the skeleton it owns, its channel table, posing and the bones' physics references.
#include "lib_kavo/layers/bone/bonelayer.h"

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

// Bit of the quality flags that shows the bones in the editing view.
constexpr int32_t kShowBonesBit = 0x2;
// The bone entries lead the table; the group's follow.
constexpr int32_t kBoneEntries = 12;

// A row's place in the table is the entry id, and GetChannelInfo derives the channel ID from it,
// so moving a row changes both.
struct BoneEntry {
    const char* icon;
    const char* name;
};

// In table order; the odd entries stand for the selected bones.
const BoneEntry kBoneEntryNames[kBoneEntries] = {
    {"channel_bone", "/Animation/Channels/BoneAngle=Bone Angle"},
    {"channel_bone_sel", "/Animation/Channels/SelectedBoneAngle=Selected Bone Angle"},
    {"channel_bone_t", "/Animation/Channels/BoneTranslation=Bone Translation"},
    {"channel_bone_sel_t", "/Animation/Channels/SelectedBoneTranslation=Selected Bone Translation"},
    {"channel_bone_s", "/Animation/Channels/BoneScale=Bone Scale"},
    {"channel_bone_sel_s", "/Animation/Channels/SelectedBoneScale=Selected Bone Scale"},
    {"channel_bone_lock", "/Animation/Channels/BoneLock=Bone Lock"},
    {"channel_bone_sel_lock", "/Animation/Channels/SelectedBoneLock=Selected Bone Lock"},
    {"channel_bone_dynamics", "/Animation/Channels/BoneDynamics=Bone Dynamics"},
    {"channel_bone_sel_dynamics", "/Animation/Channels/SelectedBoneDynamics=Selected Bone Dynamics"},
    {"channel_physics", "/Animation/Channels/BoneMotorSpeed=Bone Motor Speed"},
    {"channel_sel_physics", "/Animation/Channels/SelectedBoneMotorSpeed=Selected Bone Motor Speed"},
};

// The lock entries hold three sub-channels per bone: lock, parent target, global angle.
int32_t SubChannelsPerBone(int32_t id)
{
    return id == 6 || id == 7 ? 3 : 1;
}

bool CountsSelectedBones(int32_t id)
{
    return id % 2 == 1;
}

} // namespace

BoneLayer::BoneLayer()
{
    fSkeleton.fBindingMode = FLEXI_BINDING;
    // Set on construction, so the bones of a new layer show in the editing view until the bit is
    // cleared.
    qualityFlags |= kShowBonesBit;
}

BoneLayer::~BoneLayer()
{
    // Children bound to the bones are deleted by the group part afterwards and never reach
    // back into the skeleton while they go.
    fSkeleton.Empty();
}

int32_t BoneLayer::LayerType() const
{
    return LT_BONE;
}

int32_t BoneLayer::NumChannels()
{
    return GroupLayer::NumChannels() + kBoneEntries;
}

void BoneLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    // Ids from 12 on belong to the group: id 12 is its entry 0. Channel and NumChannels rely on
    // the same shift, so the three must change together.
    if (id >= kBoneEntries) {
        GroupLayer::GetChannelInfo(id - kBoneEntries, info);
        return;
    }
    // Reset comes before the range check, so a negative id leaves a cleared description rather
    // than the caller's old values.
    info.Reset();
    if (id < 0)
        return;
    // The twelve entries get the IDs 10050 to 10061 in table order.
    info.Describe(10050 + id, kBoneEntryNames[id].icon, kBoneEntryNames[id].name);
    int32_t bones = 0;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (bone && (!CountsSelectedBones(id) || bone->fSelected))
            bones++;
    }
    // With three bones, entry 0 has 3 sub-channels and entry 6 has 9.
    info.subChannelCount = bones * SubChannelsPerBone(id);
    info.selectionBased = CountsSelectedBones(id);
    // True for entries 1, 3, 5, 10 and 11.
    info.displayFlagD = !(id == 0 || id == 2 || id == 4 || id == 6 || id == 7 || id == 8 || id == 9);
    info.displayFlagE = id == 0 || id == 1 || id == 4 || id == 5;
    info.drawAsBar = id == 7 || id == 9;
    info.separatorAfter = id == 11;
}

AnimChannel* BoneLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= kBoneEntries)
        return GroupLayer::Channel(id - kBoneEntries, sub, doc);
    if (id < 0 || sub < 0)
        return nullptr;
    const int32_t perBone = SubChannelsPerBone(id);
    // For a lock entry, sub 7 gives 7 / 3 = 2, the third counted bone, and 7 % 3 = 1 picks its
    // parent target below.
    int32_t wanted = sub / perBone;
    // Counted as GetChannelInfo counts: an empty slot that a deletion kept is no bone.
    const bool selectedOnly = CountsSelectedBones(id);
    K_Bone* bone = nullptr;
    for (int32_t i = 0; i < fSkeleton.GetNumBones() && !bone; ++i) {
        K_Bone* candidate = fSkeleton.GetBone(i);
        // The countdown comes last in the condition, so only bones that count lower it. A sub
        // beyond the last such bone finds none and gives null.
        if (candidate && (!selectedOnly || candidate->fSelected) && wanted-- == 0)
            bone = candidate;
    }
    if (!bone)
        return nullptr;
    // Halving the id joins each entry with its selected twin: 4 and 5 both give 2, the scale. Ids
    // 10 and 11 reach the default.
    switch (id / 2) {
    case 0:
        return &bone->fAnimAngle;
    case 1:
        return &bone->fAnimPos;
    case 2:
        return &bone->fAnimScale;
    case 3:
        if (sub % 3 == 0)
            return &bone->fIKLock;
        return sub % 3 == 1 ? static_cast<AnimChannel*>(&bone->fIKParentTarget) : &bone->fIKGlobalAngle;
    case 4:
        return &bone->fBoneDynamics;
    default:
        return &bone->fPhysicsMotorSpeed;
    }
}

void BoneLayer::ResetPhysics()
{
    GroupLayer::ResetPhysics();
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        if (K_Bone* bone = fSkeleton.GetBone(i)) {
            // The references are only dropped here; nothing is deleted through them.
            bone->fPhysicsBody = nullptr;
            bone->fPhysicsJoint = nullptr;
        }
    }
}

// The limits are offsets from the angle channel's rest value, not absolute angles: with a rest of
// 0.5 and limits of -0.2 and 0.3, an angle of 0.9 becomes 0.8. Only the posed angle changes, never
// the keys.
void BoneLayer::ConstrainAngle(K_Bone& bone)
{
    if (!bone.fConstraints)
        return;
    const float rest = K_Bone::RestValue(bone.fAnimAngle);
    if (bone.fAngle < rest + bone.fMinConstraint)
        bone.fAngle = rest + bone.fMinConstraint;
    else if (bone.fAngle > rest + bone.fMaxConstraint)
        bone.fAngle = rest + bone.fMaxConstraint;
}

// Samples the channels at the frame exactly as given, with no timing offset applied here. Each
// angle is constrained right after it is read, and the matrices are updated once, after the loop,
// when all bones hold their new values.
void BoneLayer::PoseSkeletonAtFrame(int32_t frame)
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        bone->fPos = bone->fAnimPos.GetValue(frame);
        bone->fAngle = bone->fAnimAngle.GetValue(frame);
        bone->fScale = bone->fAnimScale.GetValue(frame);
        ConstrainAngle(*bone);
    }
    fSkeleton.UpdateBoneMatrix(-1);
}

// More than a query: without a physics parent at this frame, or with physics disabled, it first
// clears the body and joint references of all bones, so the search below then finds nothing and
// gives false.
bool BoneLayer::HasPhysicsBones(int32_t frame)
{
    if (!PhysicsParent(frame) || !physicsOptions.fPhysicsEnabled) {
        for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
            if (K_Bone* bone = fSkeleton.GetBone(i)) {
                bone->fPhysicsBody = nullptr;
                bone->fPhysicsJoint = nullptr;
            }
        }
    }
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); ++i) {
        K_Bone* bone = fSkeleton.GetBone(i);
        // One bone with a body is enough; a joint alone does not count.
        if (bone && bone->fPhysicsBody)
            return true;
    }
    return false;
}

// kavo_v4::BoneLayer: the bone-layer block around the "cSkeleton" blocks, the current block, and
// the pose at a frame with the inverse-kinematics locks.
#include "legacy/layers/bonelayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

constexpr int32_t kBoneLayerType = 4;
// The older step code the lock gives its target and angle keys.
constexpr int32_t kStepCode = 3;
constexpr int32_t kSolverPasses = 8;
constexpr double kFullTurn = 6.283185307179586;

bool HasKeyAt(const AnimChannel& channel, int32_t frame)
{
    for (int32_t i = 0; i < channel.CountKeys(); ++i) {
        if (channel.KeyFrame(i) == frame)
            return true;
    }
    return false;
}

void StepEveryKey(AnimChannel& channel)
{
    for (int32_t i = 0; i < channel.CountKeys(); ++i)
        channel.SetKeyInterp(channel.KeyFrame(i), kStepCode);
}

} // namespace

int32_t BoneLayer::LayerType() const
{
    return kBoneLayerType;
}

bool BoneLayer::Load(QV_IoStream& stream)
{
    fSkeleton.Empty();
    return ReadGroupBlock(stream, [this, &stream](KavoBlockReader& word) {
        if (!word.Is("cSkeleton"))
            return ReadGroupFlag(word, stream);
        return fSkeleton.LoadAfterKeyword(stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
}

void BoneLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("\t{");
    stream.WriteNewline();
    WriteValues(stream);
    WriteGroupValues(stream);
    stream.WriteString("\tskeleton ");
    stream.WriteNewline();
    if (!stream.HasWriteError())
        fSkeleton.Save(stream);
    WriteChildren(stream);
    stream.WriteString("\t}");
    stream.WriteNewline();
}

int32_t BoneLayer::AnimDuration() const
{
    int32_t duration = std::max(ChildrenDuration(), KavoLayer::AnimDuration());
    for (int32_t i = 0; i < fSkeleton.CountBones(); ++i) {
        const K_Bone& bone = *fSkeleton.GetBone(i);
        duration = std::max({duration, bone.fAnimPos.LastKeyFrame(), bone.fAnimAngle.LastKeyFrame(),
                             bone.fAnimScale.LastKeyFrame()});
    }
    return duration;
}

void BoneLayer::SetCurFrame(int32_t frame)
{
    if (frame == fCurFrame)
        return;
    for (int32_t i = 0; i < fSkeleton.CountBones(); ++i) {
        K_Bone& bone = *fSkeleton.GetBone(i);
        bone.fPos = bone.fAnimPos.GetValue(frame);
        bone.fAngle = bone.fAnimAngle.GetValue(frame);
        bone.fScale = bone.fAnimScale.GetValue(frame);
    }
    if (frame > 0) {
        // The solver measures the chains as the frame poses them.
        fSkeleton.UpdateBoneMatrix(-1);
        const std::vector<int32_t> children = fSkeleton.ChildCounts();
        for (int32_t i = 0; i < fSkeleton.CountBones(); ++i) {
            const K_Bone& bone = *fSkeleton.GetBone(i);
            if (fSkeleton.GetBone(bone.fParent) && bone.fIKLock.GetValue(frame))
                HoldLock(i, frame, children);
        }
    }
    fSkeleton.UpdateBoneMatrix(-1);
    SetChildrenFrame(frame);
    fCurFrame = frame;
}

// The parent's chain turns so that its tip stays on the target, and the bone keeps its direction
// in the layer. Where the lock begins or ends, the chain's angles are keyed so the pose holds.
void BoneLayer::HoldLock(int32_t index, int32_t frame, const std::vector<int32_t>& children)
{
    K_Bone& bone = *fSkeleton.GetBone(index);
    StepEveryKey(bone.fIKTarget);
    StepEveryKey(bone.fIKAngle);
    if (HasKeyAt(bone.fIKLock, frame) && !bone.fIKLock.GetValue(frame - 1))
        KeyChainAngles(index, frame, children);
    const QV_Vector2 target = bone.fIKTarget.GetValue(frame);
    for (int32_t pass = 0; pass < kSolverPasses; ++pass)
        fSkeleton.SolveIK(bone.fParent, target);
    fSkeleton.UpdateBoneMatrix(-1);

    const QV_Vector2 base = bone.PosedPoint(0.0f);
    const QV_Vector2 tip = bone.PosedPoint(bone.fLength);
    const double held = bone.fIKAngle.GetValue(frame);
    // Whole turns taken off at once: a loop of turns would not end for a far or broken angle.
    const double direction = held + std::fmod(std::atan2(tip.y - base.y, tip.x - base.x) - held, kFullTurn);
    double angle = std::fmod(bone.fAngle + (held - direction), kFullTurn);
    if (angle < 0.0)
        angle += kFullTurn;
    bone.fAngle = static_cast<float>(angle);

    if (frame < INT32_MAX && HasKeyAt(bone.fIKLock, frame + 1) && !bone.fIKLock.GetValue(frame + 1))
        KeyChainAngles(index, frame, children);
}

void BoneLayer::KeyChainAngles(int32_t index, int32_t frame, const std::vector<int32_t>& children)
{
    K_Bone* bone = fSkeleton.GetBone(index);
    for (int32_t steps = 0; bone && steps < fSkeleton.CountBones(); ++steps) {
        bone->fAnimAngle.SetValue(frame, bone->fAngle);
        const int32_t parent = bone->fParent;
        if (!fSkeleton.GetBone(parent) || children[static_cast<size_t>(parent)] > 1)
            return;
        bone = fSkeleton.GetBone(parent);
    }
}

} // namespace kavo_v4

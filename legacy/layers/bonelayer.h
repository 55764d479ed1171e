// kavo_v4::BoneLayer: the bone layer of older documents, a group with a skeleton: its block with
// the "cSkeleton" blocks, the current bone-layer block, and the pose at a frame with the
// inverse-kinematics locks.
#pragma once

#include <cstdint>
#include <vector>

#include "legacy/layers/grouplayer.h"
#include "legacy/skeleton/k_skeleton.h"

namespace kavo_v4 {

class BoneLayer : public GroupLayer {
public:
    int32_t LayerType() const override;
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;
    // Poses the bones at the frame, lets every locked bone pull its parent's chain to its
    // target, then brings the children to the frame.
    void SetCurFrame(int32_t frame) override;
    // The bones' position, angle and scale keys count, the lock channels do not.
    int32_t AnimDuration() const override;

    K_Skeleton fSkeleton;

private:
    void HoldLock(int32_t index, int32_t frame, const std::vector<int32_t>& children);
    // Keys the current angle of the bone and of its ancestors up to one with more than one
    // child bone.
    void KeyChainAngles(int32_t index, int32_t frame, const std::vector<int32_t>& children);
};

} // namespace kavo_v4

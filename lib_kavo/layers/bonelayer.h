// A group whose skeleton carries its children.
#pragma once

#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/grouplayer.h"

// So far the layer holds its skeleton; drawing, binding and the block come with its own work.
class BoneLayer : public GroupLayer {
public:
    BoneLayer() = default;

    int32_t LayerType() const override;

    K_Skeleton fSkeleton;
};

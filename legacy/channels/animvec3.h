// kavo_v4::AnimVec3: an animated 3D vector of older documents.
#pragma once

#include "framework/core/values/qv_vector3.h"
#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimVec3 : public AnimKeyedChannel<QV_Vector3> {
public:
    AnimVec3();

    int32_t ChannelType() const override;
};

} // namespace kavo_v4

// kavo_v4::AnimVec2: an animated 2D vector of older documents.
#pragma once

#include "framework/core/values/qv_vector2.h"
#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimVec2 : public AnimKeyedChannel<QV_Vector2> {
public:
    AnimVec2();

    int32_t ChannelType() const override;
};

} // namespace kavo_v4

// kavo_v4::AnimVal: an animated number of older documents.
#pragma once

#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimVal : public AnimKeyedChannel<float> {
public:
    AnimVal();

    int32_t ChannelType() const override;
};

} // namespace kavo_v4

// kavo_v4::AnimColor: an animated colour of older documents, interpolated byte by byte.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimColor : public AnimKeyedChannel<rgb_color> {
public:
    AnimColor();

    int32_t ChannelType() const override;
};

} // namespace kavo_v4

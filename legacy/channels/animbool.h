// kavo_v4::AnimBool: an animated flag of older documents, held from key to key.
#pragma once

#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimBool : public AnimKeyedChannel<bool> {
public:
    AnimBool();

    int32_t ChannelType() const override;
};

} // namespace kavo_v4

// kavo_v4::AnimColor: its default value and type number.
#include "legacy/channels/animcolor.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimColor::AnimColor() : AnimKeyedChannel<rgb_color>(rgb_color{255, 255, 255, 255}) {}

int32_t AnimColor::ChannelType() const { return CHANNEL_COLOR; }

} // namespace kavo_v4

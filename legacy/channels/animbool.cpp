// kavo_v4::AnimBool: its default value and type number.
#include "legacy/channels/animbool.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimBool::AnimBool() : AnimKeyedChannel<bool>(false) {}

int32_t AnimBool::ChannelType() const { return CHANNEL_BOOL; }

} // namespace kavo_v4

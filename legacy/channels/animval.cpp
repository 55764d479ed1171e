// kavo_v4::AnimVal: its default value and type number.
#include "legacy/channels/animval.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimVal::AnimVal() : AnimKeyedChannel<float>(0.0f) {}

int32_t AnimVal::ChannelType() const { return CHANNEL_VAL; }

} // namespace kavo_v4

// kavo_v4::AnimVec2: its default value and type number.
#include "legacy/channels/animvec2.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimVec2::AnimVec2() : AnimKeyedChannel<QV_Vector2>(QV_Vector2()) {}

int32_t AnimVec2::ChannelType() const { return CHANNEL_VEC2; }

} // namespace kavo_v4

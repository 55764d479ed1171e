// kavo_v4::AnimVec3: its default value and type number.
#include "legacy/channels/animvec3.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimVec3::AnimVec3() : AnimKeyedChannel<QV_Vector3>(QV_Vector3()) {}

int32_t AnimVec3::ChannelType() const { return CHANNEL_VEC3; }

} // namespace kavo_v4

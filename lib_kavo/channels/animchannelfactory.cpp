// NewChannel: the table of channel kinds, one line per kind.
#include "lib_kavo/channels/animchannelfactory.h"

#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"

namespace {

// One instantiation per kind gives the table plain function pointers of a single type, since a
// constructor's address cannot be taken.
template <typename Channel>
AnimChannel* Make()
{
    return new Channel();
}

struct ChannelKind {
    int32_t type;
    AnimChannel* (*make)();
};

// The search takes the first match, so each type number may stand here once; a kind left out makes
// NewChannel return null for its number.
const ChannelKind kChannelKinds[] = {
    {CHANNEL_VAL, Make<AnimVal>},       {CHANNEL_VEC2, Make<AnimVec2>},
    {CHANNEL_COLOR, Make<AnimColor>},   {CHANNEL_BOOL, Make<AnimBool>},
    {CHANNEL_STRING, Make<AnimString>}, {CHANNEL_VEC3, Make<AnimVec3>},
};

} // namespace

AnimChannel* NewChannel(int32_t type)
{
    for (const ChannelKind& kind : kChannelKinds) {
        if (kind.type == type)
            return kind.make();
    }
    return nullptr;
}

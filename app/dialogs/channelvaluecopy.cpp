// CopyChannelValue: one case per channel kind.
#include "app/dialogs/channelvaluecopy.h"

#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"

namespace {

// Copies one channel value from a frame to another by picking the channel class from the type
// code. CopyChannelValue first makes sure that both channels have the same type, then CopyAs casts
// both to that class, reads the value and sets it. The casts are unchecked, so CopyAs relies on
// each case naming the class that belongs to its code.
template <typename Channel>
void CopyAs(AnimChannel& source, int32_t fromFrame, AnimChannel& target, int32_t toFrame)
{
    // A copy first: a text value refers into the source, which setting a key may move.
    const auto value = static_cast<Channel&>(source).GetValue(fromFrame);
    static_cast<Channel&>(target).SetValue(toFrame, value);
}

} // namespace

bool CopyChannelValue(AnimChannel& source, int32_t fromFrame, AnimChannel& target, int32_t toFrame)
{
    const int32_t type = source.ChannelType();
    // Compared before the switch, so one type code decides the cast for both channels and a
    // mismatch returns before anything is written.
    if (target.ChannelType() != type)
        return false;
    switch (type) {
    case CHANNEL_VAL:
        CopyAs<AnimVal>(source, fromFrame, target, toFrame);
        return true;
    case CHANNEL_VEC2:
        CopyAs<AnimVec2>(source, fromFrame, target, toFrame);
        return true;
    case CHANNEL_COLOR:
        CopyAs<AnimColor>(source, fromFrame, target, toFrame);
        return true;
    case CHANNEL_BOOL:
        CopyAs<AnimBool>(source, fromFrame, target, toFrame);
        return true;
    case CHANNEL_STRING:
        CopyAs<AnimString>(source, fromFrame, target, toFrame);
        return true;
    case CHANNEL_VEC3:
        CopyAs<AnimVec3>(source, fromFrame, target, toFrame);
        return true;
    // A kind with no case here is refused with its keys untouched.
    default:
        return false;
    }
}

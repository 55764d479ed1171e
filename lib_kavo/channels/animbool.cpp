// AnimBool: a flag channel.
#include "lib_kavo/channels/animbool.h"

AnimBool::AnimBool()
    : AnimStepChannel<bool>(false)
{
}

int32_t AnimBool::ChannelType() const { return CHANNEL_BOOL; }

bool AnimBool::GetValue(int32_t frame)
{
    // While an action is active, Evaluate reads that action's keys, not this channel's own.
    return Evaluate(frame);
}

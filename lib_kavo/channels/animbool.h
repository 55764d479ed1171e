// The channel of an on/off property: layer visibility and switches, bone locks and dynamics.
#pragma once

#include "lib_kavo/channels/animstepchannel.h"

// A new channel holds one key at frame 0 with false. A flag keeps the value of the last key at
// or before the frame; cycle keys and action references still apply, so a flag can blink in a
// cycle or follow an action.
class AnimBool : public AnimStepChannel<bool> {
public:
    AnimBool();

    int32_t ChannelType() const override;

    bool GetValue(int32_t frame);
};

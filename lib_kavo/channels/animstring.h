// The channel of a text: a switch layer's chosen child, the order of a group's layers.
#pragma once

#include "framework/core/text/qv_string.h"
#include "lib_kavo/channels/animstepchannel.h"

// A new channel holds one key at frame 0 with the empty text; a channel without keys evaluates
// to the empty text. Texts step like flags.
class AnimString : public AnimStepChannel<QV_String> {
public:
    AnimString();

    int32_t ChannelType() const override;

    // The text at the frame. It belongs to the channel and stays valid until the channel's
    // keys change or it evaluates an action again.
    const QV_String& GetValue(int32_t frame);

    // The two texts the frame lies between and how far it lies from the first to the second,
    // so that a switch layer can blend from one child to the next.
    void GetValueParts(int32_t frame, QV_String& before, QV_String& after, float& fraction);

private:
    void CycleParts(int32_t index, int32_t frame, QV_String& before, QV_String& after, float& fraction);
    void ActionParts(int32_t index, int32_t frame, QV_String& before, QV_String& after, float& fraction);
};

// The channel members of the script module KAVO whose script form differs from the channel's
// own operation: the interpolation settings given back as results, and the text channel's text.
#pragma once

#include "lib_kavo/forward.h"
#include "scripting/modules/scriptnumber.h"

namespace ChannelMembers {

// The setting of the key at the frame, else the default one (DefaultInterp, 0.1, 0.5). The
// three outputs are the script's in/out arguments, whose input is not read.
void GetKeyInterp(AnimChannel* self, int32_t frame, ScriptInt& mode, float& val1, float& val2);
// The setting of key id; an id out of range prints its range error and gives the default
// setting, as a frame without a key does.
void GetKeyInterpByID(AnimChannel* self, int32_t id, ScriptInt& mode, float& val1, float& val2);
// The text at the frame, valid until the channel changes; null when the channel (its active
// action, when one is active) holds no key.
const char* GetValue(AnimString* self, int32_t frame);

} // namespace ChannelMembers

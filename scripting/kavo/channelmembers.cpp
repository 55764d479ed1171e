// The channel members of the script module KAVO that adapt the channels' operations.
#include "scripting/kavo/channelmembers.h"

#include "lib_kavo/channels/animstring.h"

namespace ChannelMembers {

namespace {

void SetOutputs(const InterpSetting& setting, ScriptInt& mode, float& val1, float& val2)
{
    mode = ScriptInt(setting.interpMode);
    val1 = setting.val1;
    val2 = setting.val2;
}

} // namespace

void GetKeyInterp(AnimChannel* self, int32_t frame, ScriptInt& mode, float& val1, float& val2)
{
    InterpSetting setting;
    self->GetKeyInterp(frame, setting);
    SetOutputs(setting, mode, val1, val2);
}

void GetKeyInterpByID(AnimChannel* self, int32_t id, ScriptInt& mode, float& val1, float& val2)
{
    // ReadKeyInterpByID leaves the setting as it was for an id out of range.
    InterpSetting setting = DefaultInterpSetting();
    self->ReadKeyInterpByID(id, setting);
    SetOutputs(setting, mode, val1, val2);
}

const char* GetValue(AnimString* self, int32_t frame)
{
    if (self->CountKeys() == 0)
        return nullptr;
    return self->GetValue(frame).Buffer();
}

} // namespace ChannelMembers

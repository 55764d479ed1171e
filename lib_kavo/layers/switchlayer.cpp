// SwitchLayer: the switch keys and the child they show.
#include "lib_kavo/layers/switchlayer.h"

#include "framework/core/text/localize.h"
#include "lib_kavo/layers/kavolayerchannel.h"

// Keeps a channel of child names over time and tells which child is named at a frame. That channel
// stands in front of the bone layer's as entry 0, so the three channel methods share one shift of
// the id and must change together. Reading and storing a name apply the same timing offset, so
// both address the same key frame. Finding the child compares the name read this way with the
// children's.
int32_t SwitchLayer::LayerType() const
{
    return LT_SWITCH;
}

int32_t SwitchLayer::NumChannels()
{
    return BoneLayer::NumChannels() + 1;
}

void SwitchLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id != 0) {
        BoneLayer::GetChannelInfo(id - 1, info);
        return;
    }
    info.Reset();
    info.channelID = 10065;
    if (KavoLayerChannel::LookupIcon)
        info.icon = KavoLayerChannel::LookupIcon("channel_switch");
    info.name.Set(Localize("/Animation/Channels/Switch=Switch Layer"));
    info.displayFlagD = false;
    info.displayFlagA = true;
}

AnimChannel* SwitchLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id == 0)
        return sub == 0 ? &fSwitchKeys : nullptr;
    return BoneLayer::Channel(id - 1, sub, doc);
}

const QV_String& SwitchLayer::GetValue(int32_t frame)
{
    return fSwitchKeys.GetValue(OffsetFrame(frame, TotalTimingOffset()));
}

void SwitchLayer::SetValue(int32_t frame, const char* childName)
{
    QV_String value;
    value.Set(childName ? childName : "");
    fSwitchKeys.SetValue(OffsetFrame(frame, TotalTimingOffset()), value);
    SetCurFrame(LocalFrame());
}

KavoLayer* SwitchLayer::ActiveSwitchChild(int32_t frame)
{
    int32_t count = CountLayers();
    if (count == 0)
        return nullptr;
    const QV_String& shown = GetValue(frame);
    for (int32_t i = 0; i < count; ++i) {
        KavoLayer* child = fLayers[i];
        if (child->name == shown)
            return child;
    }
    // The empty text ends here too, unless a child's name is empty.
    return fLayers[count - 1];
}

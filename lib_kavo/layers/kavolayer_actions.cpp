// KavoLayer: switching every channel of a layer between its main timeline and an action.
#include "lib_kavo/layers/kavolayer.h"

#include <cstring>

#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/layers/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

constexpr int32_t kAllChannelsID = 10021;

// Calls the visitor with every channel of the table; with forEditing, selection-based entries
// and the all-channels entry are left out, as activating, inserting and blending leave them.
template <typename Visitor>
void ForEachChannel(KavoLayer& layer, bool forEditing, Visitor visit)
{
    KavoLayerChannel info;
    for (int32_t id = layer.NumChannels() - 1; id >= 0; --id) {
        layer.GetChannelInfo(id, info);
        if (forEditing && (info.selectionBased || info.channelID == kAllChannelsID))
            continue;
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            if (AnimChannel* channel = layer.Channel(id, sub, nullptr))
                visit(channel);
        }
    }
}

} // namespace

bool KavoLayer::HasPose(const char* name) const
{
    return GetPoseID(name) >= 0;
}

int32_t KavoLayer::GetPoseID(const char* name) const
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < actions.CountItems(); ++i) {
        if (*static_cast<const QV_String*>(actions.ItemAt(i)) == name)
            return i;
    }
    return -1;
}

void KavoLayer::ActivatePose(const char* name, bool create)
{
    bool named = name && name[0];
    bool unchanged;
    if (named) {
        if (!HasPose(name)) {
            if (!create)
                return;
            QV_String* copy = new QV_String;
            copy->Set(name);
            actions.Add(copy);
            if (actions.CountItems() - 1 < 128)
                actionKeys[actions.CountItems() - 1] = 0;
        }
        unchanged = currentAction == name;
    } else {
        unchanged = currentAction.IsEmpty();
    }
    currentAction.Set(named ? name : "");
    if (!unchanged) {
        ForEachChannel(*this, true, [named, name](AnimChannel* channel) {
            channel->ClearActiveAction();
            if (named)
                channel->ActivateAction(name);
            else
                channel->SetCurFrame(channel->GetCurFrame());
        });
    }
    if (IsGroupType()) {
        if (auto* group = dynamic_cast<GroupLayer*>(this)) {
            for (KavoLayer* child : group->fLayers)
                child->ActivatePose(name, true);
        }
    }
}

void KavoLayer::ClearAnimation(bool recurse)
{
    int32_t offset = TotalTimingOffset();
    ForEachChannel(*this, false, [offset](AnimChannel* channel) { channel->Clear(offset); });
    if (!recurse || !IsGroupType())
        return;
    if (auto* group = dynamic_cast<GroupLayer*>(this)) {
        for (KavoLayer* child : group->fLayers)
            child->ClearAnimation(true);
    }
}

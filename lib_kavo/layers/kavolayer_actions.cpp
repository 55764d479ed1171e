// KavoLayer: actions, applied by name to every channel of a layer and of its children: editing,
// inserting, renaming, deleting, measuring and blending poses; clearing and resetting the keys.
#include "lib_kavo/layers/kavolayer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/core/application/rangeerror.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

// Keeps a layer's list of pose names in step with the actions of the same names held by its
// channels, and carries each change on to the children of a group. Edits go through two helpers:
// one walks the layer's channel table, the other calls the same method on each child, which then
// works with its own list, timing offset and current pose. Blending runs in stages: the layer
// settles the frames, each channel is tested for a matching one-frame action, and the channel's
// type then picks the arithmetic. The layer's name list, key codes and current pose name are
// shared state, so a pose's place in the list must match its place among the key codes.
constexpr int32_t kAllChannelsID = 10021;
// The vector layer's line width, whose negative keys stand for each shape's own width.
constexpr int32_t kLineWidthID = 10038;
// Weights below this count as zero; its negative also marks where a line width stops being a real
// width.
constexpr float kNoWeight = 1e-6f;

// Calls the visitor with every channel of the table and its entry; with forEditing,
// selection-based entries and the all-channels entry are left out, as activating, inserting and
// blending leave them.
template <typename Visitor>
void ForEachChannel(KavoLayer& layer, bool forEditing, Visitor visit)
{
    // One record is refilled for each table entry, so a visitor that needs an entry's details
    // later must copy them.
    KavoLayerChannel info;
    for (int32_t id = layer.NumChannels() - 1; id >= 0; --id) {
        layer.GetChannelInfo(id, info);
        if (forEditing && (info.selectionBased || info.channelID == kAllChannelsID))
            continue;
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            if (AnimChannel* channel = layer.Channel(id, sub, nullptr))
                visit(info, channel);
        }
    }
}

// Group kinds repeat an operation for every child.
template <typename Visitor>
void ForEachChild(KavoLayer& layer, Visitor visit)
{
    if (!layer.IsGroupType())
        return;
    // The cast gives access to the child list; a layer that is no GroupLayer is passed over.
    if (auto* group = dynamic_cast<GroupLayer*>(&layer)) {
        for (KavoLayer* child : group->fLayers)
            visit(*child);
    }
}

// Null and the empty string both mean "no pose", which in a blend stands for the channel's own
// value.
bool Named(const char* name)
{
    return name && name[0];
}

// The poses to blend, with the frames they are read from and stored at.
struct PoseBlend {
    bool additive;
    int32_t count;
    // The names and weights are borrowed from the caller and must outlive the blend; both arrays
    // hold count entries.
    const char* const* names;
    const float* weights;
    int32_t source;
    int32_t target;
};

// A channel takes part when one of its one-frame actions bears the name of an entry that counts:
// one with weight, or any later one when the first entry is the channel's own value with weight.
bool TakesPart(AnimChannel& channel, const PoseBlend& blend)
{
    // With names {"", "smile"} and weights {1, 0}, a channel with a one-frame "smile" still takes
    // part, so its own value gets stored although the pose has no weight.
    bool ownValueCounts = !Named(blend.names[0]) && blend.weights[0] >= kNoWeight;
    for (int32_t a = 0; a < channel.CountActions(); ++a) {
        AnimChannel* action = channel.ActionAt(a);
        // Longer actions are left out: a blend needs a single value per pose, and the additive
        // branch reads just frame 1.
        if (!action || action->Duration() != 1)
            continue;
        for (int32_t i = 0; i < blend.count; ++i) {
            bool counts = blend.weights[i] >= kNoWeight || (ownValueCounts && i > 0);
            if (Named(blend.names[i]) && counts && action->Name() == blend.names[i])
                return true;
        }
    }
    return false;
}

template <typename T>
T ZeroOf()
{
    return T();
}

template <>
QV_ColorVector ZeroOf<QV_ColorVector>()
{
    // The components are set explicitly, so the zero does not rest on what the default constructor
    // leaves.
    QV_ColorVector zero;
    zero.Set(0.0f, 0.0f, 0.0f, 0.0f);
    return zero;
}

template <typename T>
bool IsNoWidth(const T&)
{
    return false;
}

// Overload resolution prefers this plain function to the template for a float. It has to be
// declared before BlendValues, since a float has no namespace through which a later overload could
// be found.
bool IsNoWidth(const float& value)
{
    return value <= -kNoWeight;
}

// Number, vector and colour channels: the base value under the poses, then their weighted sum
// (additive) or their weighted mean with the base filling what the weights leave.
template <typename Channel, typename T>
void BlendValues(KavoLayer& layer, Channel& channel, const PoseBlend& blend, bool lineWidth)
{
    // Read before the target is cleared, because source and target can be the same frame.
    T base = channel.GetValue(blend.source);
    // The branch is discarded at compile time for vectors and colours, which need not compare with
    // a number.
    if constexpr (std::is_same<T, float>::value) {
        if (lineWidth && base < 0.0f)
            base = layer.PoseLineWidth(&channel);
    }
    // The weighted mean gathers its sum in the target frame, so that frame must start from zero.
    channel.SetValue(blend.target, ZeroOf<T>());
    if (blend.additive) {
        T sum = base;
        for (int32_t i = 0; i < blend.count; ++i) {
            if (!Named(blend.names[i]) || blend.weights[i] < kNoWeight)
                continue;
            AnimChannel* action = channel.FindAction(blend.names[i]);
            if (!action)
                continue;
            T value = static_cast<Channel*>(action)->GetValue(1);
            if (lineWidth && IsNoWidth(value))
                continue;
            // Each pose adds its weighted distance from the base. With base 10, a pose of 14 at
            // 0.5 and one of 7 at 1, the result is 10 + 2 - 3 = 9.
            sum = sum + (value - base) * blend.weights[i];
        }
        channel.SetValue(blend.target, sum);
        return;
    }
    float total = 0.0f;
    for (int32_t i = 0; i < blend.count; ++i) {
        // The total is built from what BlendAction returns, not from the requested weights.
        if (blend.weights[i] >= kNoWeight)
            total += channel.BlendAction(Named(blend.names[i]) ? blend.names[i] : "", blend.target, blend.weights[i]);
    }
    if (total <= kNoWeight)
        return;
    // If the target has gathered 5 with a total of 0.25 and the base is 8, the base gives 8 * 0.75
    // = 6 and 11 is stored. With a total of 1 or more the base drops out and the sum is divided by
    // the total.
    if (total < 1.0f) {
        base = base * (1.0f - total);
        total = 1.0f;
    } else {
        base = ZeroOf<T>();
    }
    channel.SetValue(blend.target, (channel.GetValue(blend.target) + base) / total);
}

// Flag and text channels have no base: their own blend operation decides what is stored.
void BlendSteps(AnimChannel& channel, const PoseBlend& blend)
{
    for (int32_t i = 0; i < blend.count; ++i) {
        if (blend.weights[i] < kNoWeight)
            continue;
        // An additive blend passes over unnamed entries and poses this channel lacks; otherwise an
        // unnamed entry is passed on as the empty name.
        if (blend.additive) {
            if (Named(blend.names[i]) && channel.FindAction(blend.names[i]))
                channel.BlendAction(blend.names[i], blend.target, blend.weights[i]);
        } else {
            channel.BlendAction(Named(blend.names[i]) ? blend.names[i] : "", blend.target, blend.weights[i]);
        }
    }
}

void BlendChannel(KavoLayer& layer, AnimChannel& channel, const PoseBlend& blend, bool lineWidth)
{
    // The casts rely on the reported type matching the channel's class. Only number channels can
    // carry a line width, so the others pass false.
    switch (channel.ChannelType()) {
    case CHANNEL_VAL:
        BlendValues<AnimVal, float>(layer, static_cast<AnimVal&>(channel), blend, lineWidth);
        break;
    case CHANNEL_VEC2:
        BlendValues<AnimVec2, QV_Vector2>(layer, static_cast<AnimVec2&>(channel), blend, false);
        break;
    case CHANNEL_VEC3:
        BlendValues<AnimVec3, QV_Vector3>(layer, static_cast<AnimVec3&>(channel), blend, false);
        break;
    case CHANNEL_COLOR:
        BlendValues<AnimColor, QV_ColorVector>(layer, static_cast<AnimColor&>(channel), blend, false);
        break;
    default:
        BlendSteps(channel, blend);
        break;
    }
}

} // namespace

bool KavoLayer::HasPose(const char* name) const
{
    return GetPoseID(name) >= 0;
}

// Gives the place of the first equal name, which also indexes the key codes, or -1 for null and
// unknown names.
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

int32_t KavoLayer::CountActions() const
{
    return actions.CountItems();
}

// The returned text belongs to the list entry, so the pointer must not be kept past the deletion
// or renaming of that pose.
const char* KavoLayer::ActionName(int32_t index) const
{
    if (index < 0 || index >= actions.CountItems())
        return RangeError("KavoLayer:ActionName", "");
    return static_cast<const QV_String*>(actions.ItemAt(index))->Buffer();
}

// A null or empty name returns to the layer's own animation. An unknown name is added when create
// is set; otherwise nothing changes, in the children either.
void KavoLayer::ActivatePose(const char* name, bool create)
{
    bool named = Named(name);
    bool unchanged;
    if (named) {
        if (!HasPose(name)) {
            if (!create)
                return;
            // The list entry is owned by the layer and freed in DeletePose.
            QV_String* copy = new QV_String;
            copy->Set(name);
            actions.Add(copy);
            // Key codes exist for the first 128 poses only; later ones are listed without one.
            if (actions.CountItems() - 1 < 128)
                actionKeys[actions.CountItems() - 1] = 0;
        }
        unchanged = currentAction == name;
    } else {
        unchanged = currentAction.IsEmpty();
    }
    currentAction.Set(named ? name : "");
    // The channels are left alone when the pose is already current, but the children are still
    // visited, as theirs may differ.
    if (!unchanged) {
        ForEachChannel(*this, true, [named, name](const KavoLayerChannel&, AnimChannel* channel) {
            channel->ClearActiveAction();
            if (named)
                channel->ActivateAction(name);
            else
                channel->SetCurFrame(channel->GetCurFrame());
        });
    }
    // Children always create the name, so a pose activated on a group becomes listed in every
    // layer below it.
    ForEachChild(*this, [name](KavoLayer& child) { child.ActivatePose(name, true); });
}

int32_t KavoLayer::InsertPose(const char* name, int32_t frame, bool asReference)
{
    // A pose is not inserted into itself while it is the one being edited; the children are then
    // not visited either.
    if (!Named(name) || currentAction == name)
        return 0;
    int32_t target = OffsetFrame(frame, TotalTimingOffset());
    ForEachChannel(*this, true, [name, target, asReference](const KavoLayerChannel&, AnimChannel* channel) {
        if (asReference)
            channel->InsertActionReference(target, name);
        else
            channel->InsertAction(name, target);
    });
    // The original frame is passed on, not the shifted one, because each child applies its own
    // total timing offset.
    ForEachChild(*this, [=](KavoLayer& child) { child.InsertPose(name, frame, asReference); });
    return 0;
}

// A layer that does not list the old name stops here, without visiting its children. A null new
// name is treated as empty.
void KavoLayer::RenamePose(const char* oldName, const char* newName)
{
    int32_t index = GetPoseID(oldName);
    if (index < 0)
        return;
    // Copied first: the names may be the very strings about to change.
    QV_String from;
    from.Set(oldName);
    QV_String to;
    to.Set(newName ? newName : "");
    static_cast<QV_String*>(actions.ItemAt(index))->Set(to.Buffer());
    ForEachChannel(*this, false, [&](const KavoLayerChannel&, AnimChannel* channel) {
        channel->RenameAction(from.Buffer(), to.Buffer());
    });
    ForEachChild(*this, [&](KavoLayer& child) { child.RenamePose(from.Buffer(), to.Buffer()); });
    // The current name still holds the old text at this point. Activating the new name finds the
    // renamed entry and makes the channels switch to it.
    if (currentAction == from.Buffer())
        ActivatePose(to.Buffer(), true);
}

void KavoLayer::DeletePose(const char* name)
{
    if (!Named(name))
        return;
    // Copied because the name may point into the list entry that is freed below.
    QV_String doomed;
    doomed.Set(name);
    int32_t index = GetPoseID(doomed.Buffer());
    // Channels and children are cleaned even when this layer does not list the name.
    if (index >= 0) {
        auto* entry = static_cast<QV_String*>(actions.ItemAt(index));
        actions.Remove(entry);
        delete entry;
        // The last of the 128 places keeps its value.
        for (int32_t i = index; i < 127; ++i)
            actionKeys[i] = actionKeys[i + 1];
    }
    ForEachChannel(*this, false, [&doomed](const KavoLayerChannel&, AnimChannel* channel) {
        channel->DeleteAction(doomed.Buffer());
    });
    ForEachChild(*this, [&doomed](KavoLayer& child) { child.DeletePose(doomed.Buffer()); });
    if (!currentAction.IsEmpty() && currentAction == doomed.Buffer())
        ActivatePose(nullptr, true);
}

// The longest action of that name among all channels and children: lengths of 1 and 24 give 24,
// and no match gives 0.
int32_t KavoLayer::PoseDuration(const char* name)
{
    if (!name)
        return 0;
    int32_t duration = 0;
    ForEachChannel(*this, false, [name, &duration](const KavoLayerChannel&, AnimChannel* channel) {
        for (int32_t a = 0; a < channel->CountActions(); ++a) {
            AnimChannel* action = channel->ActionAt(a);
            if (action && action->Name() == name)
                duration = std::max(duration, action->Duration());
        }
    });
    ForEachChild(*this, [name, &duration](KavoLayer& child) { duration = std::max(duration, child.PoseDuration(name)); });
    return duration;
}

void KavoLayer::BlendPoses(int32_t frame, bool additive, int32_t count, const char* const* names, const float* weights)
{
    if (count <= 0 || !names || !weights)
        return;
    // Without a single weight above the threshold, no channel of this layer or its children is
    // touched.
    if (std::none_of(weights, weights + count, [](float w) { return w > kNoWeight; }))
        return;
    int32_t offset = TotalTimingOffset();
    // An additive blend takes its base from frame 0, otherwise from the blended frame itself; both
    // pass through the timing offset.
    PoseBlend blend = {additive, count, names, weights, OffsetFrame(additive ? 0 : frame, offset),
                       OffsetFrame(frame, offset)};
    ForEachChannel(*this, true, [this, &blend](const KavoLayerChannel& info, AnimChannel* channel) {
        // Channels without a matching pose keep their value, since blending would first zero the
        // target frame.
        if (TakesPart(*channel, blend))
            BlendChannel(*this, *channel, blend, info.channelID == kLineWidthID);
    });
    ForEachChild(*this, [=](KavoLayer& child) { child.BlendPoses(frame, additive, count, names, weights); });
}

// BlendValues uses this width in place of a negative base, so that poses blend from a real number.
float KavoLayer::PoseLineWidth(AnimChannel*)
{
    return KavoGlobals::LineWidth;
}

// Selection-based channels are cleared too, unlike in ResetAnimation, and each child clears with
// its own timing offset.
void KavoLayer::ClearAnimation(bool recurse)
{
    int32_t offset = TotalTimingOffset();
    ForEachChannel(*this, false, [offset](const KavoLayerChannel&, AnimChannel* channel) { channel->Clear(offset); });
    if (recurse)
        ForEachChild(*this, [](KavoLayer& child) { child.ClearAnimation(true); });
}

void KavoLayer::ResetAnimation(bool recurse)
{
    int32_t frame = curFrame;
    KavoLayerChannel info;
    for (int32_t id = NumChannels() - 1; id >= 0; --id) {
        GetChannelInfo(id, info);
        // The table is walked directly because only selection-based entries are skipped here,
        // while the editing filter of ForEachChannel would also drop the all-channels entry.
        if (info.selectionBased)
            continue;
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            AnimChannel* channel = Channel(id, sub, nullptr);
            // Channels without keys are left as they are.
            if (channel && channel->CountKeys() > 0)
                channel->Reset(frame);
        }
    }
    if (recurse)
        ForEachChild(*this, [](KavoLayer& child) { child.ResetAnimation(true); });
}

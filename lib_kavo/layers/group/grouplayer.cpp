// GroupLayer: child storage, frames and documents passed on, depth sorting and the walks over a subtree.
#include "lib_kavo/layers/group/grouplayer.h"

#include "framework/core/application/rangeerror.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "platform/physics/physicsworld.h"

#include <algorithm>

namespace {

// The children of a group-type layer, which are walked; null for every other layer.
const GroupLayer* AsGroup(const KavoLayer* layer)
{
    // Both tests must pass: a layer whose type counts as a group but whose class is not a
    // GroupLayer also gives null, and the walks then treat it as a leaf. The type is asked through
    // the pointer, so the layer must not be null.
    if (!KavoLayer::IsGroupType(layer->LayerType()))
        return nullptr;
    return dynamic_cast<const GroupLayer*>(layer);
}

} // namespace

GroupLayer::GroupLayer() : fGravity(0.0f, -10.0f)
{
    fLayers.reserve(4);
    fDepthLayers.reserve(4);
}

GroupLayer::~GroupLayer()
{
    // The children go while the world still exists, because they may hold pointers to bodies that
    // live in it.
    DeleteChildren();
    // The listener belongs to the world and may be called by it until then.
    fPhysicsListener.reset();
    fPhysicsWorld.reset();
}

void GroupLayer::DeleteChildren()
{
    while (!fLayers.empty()) {
        KavoLayer* child = fLayers.back();
        fLayers.pop_back();
        delete child;
    }
    // The drawing order does not own its entries. During the loop above it still holds pointers to
    // children already deleted, so it must not be walked before this line.
    fDepthLayers.clear();
}

int32_t GroupLayer::LayerType() const
{
    return LT_GROUP;
}

void GroupLayer::RefreshMedia()
{
    for (KavoLayer* child : fLayers)
        child->RefreshMedia();
}

void GroupLayer::GatherMedia(const char* folder)
{
    KavoLayer::GatherMedia(folder);
    for (KavoLayer* child : fLayers)
        child->GatherMedia(folder);
}

void GroupLayer::SetDocument(KavoDoc* doc)
{
    KavoLayer::SetDocument(doc);
    fSortDocument = doc;
    for (KavoLayer* child : fLayers)
        child->SetDocument(doc);
}

void GroupLayer::SetCurFrame(int32_t frame)
{
    // Read before the base class call, which may change curFrame; StepPhysics needs the frame the
    // group is coming from.
    const int32_t previousFrame = curFrame;
    KavoLayer::SetCurFrame(frame);
    OwnFields().SetChannelsFrame(*this, curFrame);
    RunLayerScript();
    // When the simulation has placed the children itself, the loop below must not run, or it would
    // move them a second time.
    if (StepPhysics(frame, previousFrame))
        return;
    bool everyChild = AncestorParticleLayer() != nullptr;
    for (KavoLayer* child : fLayers) {
        // A child that is skipped here keeps the frame it had before.
        if (everyChild || child->IsVisibleAtFrame(document, false, false, frame))
            child->SetCurFrame(frame);
    }
}

bool GroupLayer::IsMyChild(const KavoLayer* layer) const
{
    // Each child answers for its own subtree, so a layer is found at any depth. The group does not
    // count as its own child.
    for (KavoLayer* child : fLayers) {
        if (child == layer || child->IsMyChild(layer))
            return true;
    }
    return false;
}

int32_t GroupLayer::CountRenderItems()
{
    // The count comes from the stored list while render items are indexes into the drawing order,
    // so the drawing order must list every child by the time rendering starts.
    return CountLayers();
}

int32_t GroupLayer::AnimDuration()
{
    int32_t duration = KavoLayer::AnimDuration();
    for (KavoLayer* child : fLayers)
        duration = std::max(duration, child->AnimDuration());
    return duration;
}

int32_t GroupLayer::NumChannels()
{
    // The 2 here must match the shift in GetChannelInfo and Channel: id 5 of a group is id 3 of
    // the base. Another leading channel means changing all three together.
    return KavoLayer::NumChannels() + 2;
}

void GroupLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id >= 2) {
        KavoLayer::GetChannelInfo(id - 2, info);
        return;
    }
    // Cleared before the range check, so a negative id leaves an empty description and not the one
    // of an earlier call.
    info.Reset();
    if (id < 0)
        return;
    const char* icon = id == 0 ? "channel_layer_ordering" : "channel_physics";
    info.channelID = id == 0 ? 10070 : 10071;
    // The lookup is a hook that may not be set; the icon then stays as Reset left it.
    if (KavoLayerChannel::LookupIcon)
        info.icon = KavoLayerChannel::LookupIcon(icon);
    if (id == 0) {
        info.name.Set(Localize("/Animation/Channels/LayerOrdering=Layer Ordering"));
        info.displayFlagD = false;
    } else {
        info.name.Set(Localize("/Animation/Channels/EnablePhysics=Enable Physics"));
        info.drawAsBar = true;
        info.clickToggles = true;
    }
    info.separatorAfter = true;
}

AnimChannel* GroupLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= 2)
        return KavoLayer::Channel(id - 2, sub, doc);
    return OwnFields().ChannelAt(*this, id, sub);
}

bool GroupLayer::CanTakeChild(const KavoLayer* layer) const
{
    // Every walk over the tree asks each child its type, a child listed twice would be deleted
    // twice, and a loop would make every walk endless.
    if (!layer || std::find(fLayers.begin(), fLayers.end(), layer) != fLayers.end())
        return false;
    // The climb starts at this group, so adding a group to itself is refused as well. If A holds B
    // and B is asked to take A, the climb visits B, then A, and stops there with false.
    for (const KavoLayer* up = this; up; up = up->Parent()) {
        if (up == layer)
            return false;
    }
    return true;
}

// On false nothing has been changed and the caller still owns the layer. Only this group's own
// list is checked for duplicates, so a layer that sits in another group must be taken out of it
// first, or both groups would delete it.
bool GroupLayer::AddLayer(KavoLayer* layer, bool refresh)
{
    if (!CanTakeChild(layer))
        return false;
    ForgetPhysicsWorld(layer);
    layer->SetDocument(document);
    layer->SetParent(this);
    fLayers.push_back(layer);
    if (refresh)
        FullDepthSort(nullptr);
    layer->SetCurFrame(LocalFrame());
    // Called after the push, so the count already includes the new child: added to three children,
    // it stands at index 3.
    InsertIntoLayerOrdering(CountLayers() - 1);
    return true;
}

void GroupLayer::RemoveLayer(KavoLayer* layer, bool refresh)
{
    auto found = std::find(fLayers.begin(), fLayers.end(), layer);
    if (found == fLayers.end())
        return;
    fLayers.erase(found);
    // The drawing order never keeps a layer the group no longer holds.
    fDepthLayers.erase(std::remove(fDepthLayers.begin(), fDepthLayers.end(), layer), fDepthLayers.end());
    layer->SetParent(nullptr);
    ForgetPhysicsWorld(layer);
    if (refresh)
        FullDepthSort(nullptr);
}

void GroupLayer::InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after, bool refresh)
{
    if (!CanTakeChild(layer))
        return;
    ForgetPhysicsWorld(layer);
    layer->SetDocument(document);
    // With children a, b, c and neighbour b, before gives 1 and after gives 2. After c gives 3,
    // which equals the count and appends. An unknown neighbour gives -1 for before, which appends,
    // but 0 for after, which puts the layer at the bottom of a group that has children.
    int32_t index = LayerIndex(neighbour) + (after ? 1 : 0);
    if (index < 0 || index >= CountLayers()) {
        // The index is corrected before the push, so the ordering channel below is told the
        // position the layer really gets.
        index = CountLayers();
        fLayers.push_back(layer);
    } else {
        fLayers.insert(fLayers.begin() + index, layer);
    }
    layer->SetParent(this);
    if (refresh)
        FullDepthSort(nullptr);
    InsertIntoLayerOrdering(index);
}

KavoLayer* GroupLayer::Layer(int32_t i) const
{
    if (i < 0 || i >= CountLayers())
        return RangeError("GroupLayer:Layer", nullptr);
    return fLayers[i];
}

KavoLayer* GroupLayer::LayerByDepth(int32_t i) const
{
    if (i < 0 || i >= static_cast<int32_t>(fDepthLayers.size()))
        return RangeError("GroupLayer:LayerByDepth", nullptr);
    return fDepthLayers[i];
}

KavoLayer* GroupLayer::LayerByName(const char* name) const
{
    for (KavoLayer* child : fLayers) {
        // A null name is replaced before the comparison, so the string class is not handed a null
        // pointer.
        if (child->name == (name ? name : ""))
            return child;
    }
    return nullptr;
}

int32_t GroupLayer::LayerIndex(const KavoLayer* layer) const
{
    for (int32_t i = 0; i < CountLayers(); ++i) {
        if (fLayers[i] == layer)
            return i;
    }
    return -1;
}

bool GroupLayer::IsLayerValid(const KavoLayer* layer) const
{
    return IsLayerValidIn(fLayers, layer);
}

int32_t GroupLayer::LayerAbsoluteID(const KavoLayer* layer, int32_t& counter) const
{
    return LayerAbsoluteIDIn(fLayers, layer, counter);
}

KavoLayer* GroupLayer::LayerByAbsoluteID(int32_t number, int32_t& counter) const
{
    return LayerByAbsoluteIDIn(fLayers, number, counter);
}

bool GroupLayer::IsLayerValidIn(const std::vector<KavoLayer*>& layers, const KavoLayer* layer)
{
    // Only addresses are compared and nothing is read through the searched pointer. The direction
    // of the walk does not affect the answer.
    for (auto child = layers.rbegin(); child != layers.rend(); ++child) {
        if (*child == layer)
            return true;
        const GroupLayer* group = AsGroup(*child);
        if (group && group->IsLayerValid(layer))
            return true;
    }
    return false;
}

int32_t GroupLayer::LayerAbsoluteIDIn(const std::vector<KavoLayer*>& layers, const KavoLayer* layer,
                                      int32_t& counter)
{
    for (KavoLayer* child : layers) {
        // The counter is shared by the whole recursion and keeps rising through subtrees without a
        // match. Starting at 0 with children A, B holding C, and D, the numbers are A 1, B 2, C 3,
        // D 4.
        counter++;
        if (child == layer)
            return counter;
        if (const GroupLayer* group = AsGroup(child)) {
            int32_t found = group->LayerAbsoluteID(layer, counter);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

KavoLayer* GroupLayer::LayerByAbsoluteIDIn(const std::vector<KavoLayer*>& layers, int32_t number,
                                           int32_t& counter)
{
    for (KavoLayer* child : layers) {
        counter++;
        // Counting and descending must follow the same order as LayerAbsoluteIDIn, or a number
        // taken from one would name a different layer in the other. Both need the same starting
        // counter.
        if (counter == number)
            return child;
        if (const GroupLayer* group = AsGroup(child)) {
            KavoLayer* found = group->LayerByAbsoluteID(number, counter);
            if (found)
                return found;
        }
    }
    return nullptr;
}

void GroupLayer::SetDepthSorted(bool on)
{
    fDepthSort = on;
    FullDepthSort(nullptr);
}

void GroupLayer::FullDepthSort(KavoDoc* doc)
{
    if (doc)
        fSortDocument = doc;
    // Starting from the stored order drops any earlier sorting, so children of equal depth fall
    // back to it. DepthSort alone starts from the present drawing order. Only this group's list is
    // rebuilt; groups below sort the lists they have.
    fDepthLayers = fLayers;
    DepthSort(fSortDocument);
}

void GroupLayer::DepthSort(KavoDoc* doc)
{
    SortChildren(doc, true);
}

void GroupLayer::SortChildren(KavoDoc* doc, bool sortBelow)
{
    if (doc)
        fSortDocument = doc;
    else
        doc = fSortDocument;
    // These values serve only when no document is given or remembered.
    QV_Vector3 eye(0.0f, 0.0f, 1.7321f);
    QV_Vector3 direction(0.0f, 0.0f, -1.0f);
    if (doc)
        doc->GetEyeAndDirection(eye, direction);

    int32_t localFrame = LocalFrame();
    // Each depth goes through the child's full transform, so none is taken unless it is used.
    std::vector<float> depth(fDepthSort ? fDepthLayers.size() : 0);
    for (size_t i = 0; i < fDepthLayers.size(); ++i) {
        KavoLayer* child = fDepthLayers[i];
        if (fDepthSort)
            depth[i] = KavoDoc::DepthOf(child, localFrame, eye, direction, fDistanceSort);
        int32_t type = child->LayerType();
        // This runs even when this group does not sort by depth, so sorted groups below an
        // unsorted one are still brought up to date. Other group kinds are not entered.
        if (sortBelow && (type == LT_GROUP || type == LT_BONE)) {
            if (auto* group = dynamic_cast<GroupLayer*>(child))
                group->DepthSort(doc);
        }
    }
    // Depth sorting takes precedence over the ordering channel. The depth list is empty in this
    // case, so the sort below must not be reached.
    if (!fDepthSort) {
        if (fLayerOrderingOn)
            ApplyLayerOrdering();
        return;
    }
    // Insertion sort, farthest first; keys within 1e-6 of each other keep their order.
    for (size_t f = 1; f < fDepthLayers.size(); ++f) {
        // Depths and children are swapped together to keep each key with its layer. Depths 2, 5, 3
        // become 5, 2, 3 in the first pass and 5, 3, 2 in the second.
        for (size_t j = f; j > 0 && depth[j - 1] + 0.000001f < depth[j]; --j) {
            std::swap(depth[j - 1], depth[j]);
            std::swap(fDepthLayers[j - 1], fDepthLayers[j]);
        }
    }
}

bool GroupLayer::IsPhysicsEnabled(int32_t frame)
{
    if (frame >= 0)
        return fEnablePhysics.GetValue(OffsetFrame(frame, TotalTimingOffset()));
    // Without keys the loop does not run and the answer is false, whatever value the channel
    // itself would give.
    for (int32_t i = 0; i < fEnablePhysics.CountKeys(); ++i) {
        if (fEnablePhysics.GetValue(fEnablePhysics.GetKeyWhen(i)))
            return true;
    }
    return false;
}

int32_t GroupLayer::MostRecentPhysicsKeyframe(int32_t frame)
{
    int32_t offset = TotalTimingOffset();
    // GetClosestKeyID gives the first key when the frame lies before every key.
    int32_t key = fEnablePhysics.GetKeyWhen(fEnablePhysics.GetClosestKeyID(OffsetFrame(frame, offset)));
    // The offset is widened before it is negated, since the lowest 32-bit value has no positive
    // counterpart. With frame 10 and offset 4 the search is made at 14; a key at 12 comes back as
    // frame 8.
    return OffsetFrame(key, -static_cast<int64_t>(offset));
}

// GroupLayer: child storage and the walks over a group's subtree.
#include "lib_kavo/layers/grouplayer.h"

#include "framework/core/application/rangeerror.h"

namespace {

// The children of a group-type layer, which are walked; null for every other layer.
const GroupLayer* AsGroup(const KavoLayer* layer)
{
    // The type is asked first, so a GroupLayer whose type is not a group type is not walked.
    if (!KavoLayer::IsGroupType(layer->LayerType()))
        return nullptr;
    return dynamic_cast<const GroupLayer*>(layer);
}

} // namespace

GroupLayer::~GroupLayer()
{
    // Each child leaves the list before it is deleted, so the list never holds a deleted layer.
    while (!fLayers.empty()) {
        KavoLayer* child = fLayers.back();
        fLayers.pop_back();
        delete child;
    }
}

int32_t GroupLayer::LayerType() const
{
    return LT_GROUP;
}

bool GroupLayer::AddLayer(KavoLayer* layer)
{
    // Every walk over the tree asks each child its type.
    if (!layer)
        return false;
    fLayers.push_back(layer);
    return true;
}

KavoLayer* GroupLayer::Layer(int32_t i) const
{
    if (i < 0 || i >= CountLayers())
        return RangeError("GroupLayer:Layer", nullptr);
    return fLayers[i];
}

// Compares addresses only and never reads through the argument, so it can be asked about a layer
// that may be gone.
bool GroupLayer::IsLayerValid(const KavoLayer* layer) const
{
    for (auto child = fLayers.rbegin(); child != fLayers.rend(); ++child) {
        if (*child == layer)
            return true;
        const GroupLayer* group = AsGroup(*child);
        if (group && group->IsLayerValid(layer))
            return true;
    }
    return false;
}

// The counter is shared through all levels and keeps rising when a subtree has no match. Started
// at -1, a group A holding B, followed by C, gives A 0, B 1 and C 2.
int32_t GroupLayer::LayerAbsoluteID(const KavoLayer* layer, int32_t& counter) const
{
    for (KavoLayer* child : fLayers) {
        counter++;
        if (child == layer)
            return counter;
        if (const GroupLayer* group = AsGroup(child)) {
            int32_t found = group->LayerAbsoluteID(layer, counter);
            // A match counts only from 0 up, so the counter must start at -1 or higher.
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

// The counter must start as it did for LayerAbsoluteID. A number not above the start is never met,
// and the whole subtree is walked before null comes back.
KavoLayer* GroupLayer::LayerByAbsoluteID(int32_t number, int32_t& counter) const
{
    for (KavoLayer* child : fLayers) {
        counter++;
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

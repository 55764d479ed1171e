// A layer that holds child layers, and the depth-first numbering of its subtree.
#pragma once

#include <cstdint>
#include <vector>

#include "lib_kavo/layers/kavolayer.h"

// So far a group only holds its children in stored order and finds and numbers layers
// in its subtree.
class GroupLayer : public KavoLayer {
public:
    GroupLayer() = default;
    // Deletes the children, from the last to the first.
    ~GroupLayer() override;

    int32_t LayerType() const override;

    // Appends the child; the group owns it from then on.
    bool AddLayer(KavoLayer* layer);
    int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
    // Child i in stored order; null with a message outside 0 to count-1.
    KavoLayer* Layer(int32_t i) const;

    // The layer is a child or lies, at any depth, under a group-type child.
    bool IsLayerValid(const KavoLayer* layer) const;
    // For every child in stored order the counter rises by one, the child is compared and a
    // group-type child's subtree is walked; the counter at the match, else -1.
    int32_t LayerAbsoluteID(const KavoLayer* layer, int32_t& counter) const;
    // The layer the same walk gives that number; null when none.
    KavoLayer* LayerByAbsoluteID(int32_t number, int32_t& counter) const;

private:
    // Owned.
    std::vector<KavoLayer*> fLayers;
};

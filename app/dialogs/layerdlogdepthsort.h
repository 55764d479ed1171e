// LayerDlogDepthSort: the Depth Sort tab of the layer settings dialog: how a group orders its
// children.
#pragma once

#include <cstdint>

#include "app/dialogs/layerdlogpage.h"

// Plain settings of the group, stored at OK; the group is sorted again with them.
class LayerDlogDepthSort : public LayerDlogPage {
public:
    static constexpr int32_t kDepthSortToggled = 6125;

    explicit LayerDlogDepthSort(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    // 6125: true distance needs depth sorting, an animated order needs it off.
    bool HandleMessage(QV_Message* message) override;

    QV_CheckBox* DepthBox() const { return fDepth; }
    QV_CheckBox* DistanceBox() const { return fDistance; }
    QV_CheckBox* AnimatedOrderBox() const { return fAnimatedOrder; }

private:
    QV_CheckBox* fDepth = nullptr;
    QV_CheckBox* fDistance = nullptr;
    QV_CheckBox* fAnimatedOrder = nullptr;
};

// LayerDlogMasking: the Masking tab of the layer settings dialog: a group's own mask and how
// the layer takes part in its group's mask.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/dialogs/layerdlogpage.h"

class QV_RadioButton;

// Plain settings of the layer, stored at OK. A mode the radio buttons cannot show (a layer
// subtracting from the mask, or a number from a file) stays as it is unless another radio
// button is chosen.
class LayerDlogMasking : public LayerDlogPage {
public:
    static constexpr int32_t kMaskingChosen = 6080;
    static constexpr int32_t kGroupMaskCount = 3;
    static constexpr int32_t kMaskingCount = 7;
    // The masking mode of each radio button, in the order of the box.
    static const std::array<int32_t, kMaskingCount> kMaskingModes;

    explicit LayerDlogMasking(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    // 6080: what the checked mode allows.
    bool HandleMessage(QV_Message* message) override;

    // Null for a layer that is not a group.
    QV_RadioButton* GroupMaskRadio(int32_t mode) const { return fGroupMask[mode]; }
    QV_RadioButton* MaskingRadio(int32_t index) const { return fMasking[index]; }
    QV_CheckBox* ExpandBox() const { return fExpand; }
    // Null for a layer that is not a vector layer.
    QV_CheckBox* ExcludeStrokesBox() const { return fExcludeStrokes; }

private:
    // The index of the checked radio button; -1 when none is.
    template <std::size_t N>
    static int32_t Checked(const std::array<QV_RadioButton*, N>& radios);
    int32_t CheckedMode() const;

    std::array<QV_RadioButton*, kGroupMaskCount> fGroupMask {};
    std::array<QV_RadioButton*, kMaskingCount> fMasking {};
    QV_CheckBox* fExpand = nullptr;
    QV_CheckBox* fExcludeStrokes = nullptr;
    int32_t fShownGroupMask = -1;
    int32_t fShownMasking = -1;
};

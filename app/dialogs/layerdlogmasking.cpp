// LayerDlogMasking: building, filling and storing the group mask and layer masking boxes.
#include "app/dialogs/layerdlogmasking.h"

#include <algorithm>

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

using Masking = LayerDlogMasking;

// Indexed by the group mask value itself, as Fill does with fGroupMask, so the order must follow
// the GROUP_MASK numbers.
const char* const kGroupMaskLabels[Masking::kGroupMaskCount] = {
    "/Dialogs/LayerSettings/MaskingTab/NoMasking=No masking in this group",
    "/Dialogs/LayerSettings/MaskingTab/RevealAll=Reveal all",
    "/Dialogs/LayerSettings/MaskingTab/HideAll=Hide all",
};

// Paired by index with kMaskingModes; a label moved here must move there too.
const char* const kMaskingLabels[Masking::kMaskingCount] = {
    "/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer",
    "/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer",
    "/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask",
    "/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep invisible",
    "/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask (this layer will be invisible)",
    "/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add this layer to it",
    "/Dialogs/LayerSettings/MaskingTab/ClearThenAddInvisiblyToMask=+ Clear the mask, then add this layer invisibly to it",
};

// Decides by the type number, and bone layers count as groups. The cast relies on both types being
// GroupLayer objects, and the layer must not be null.
GroupLayer* AsGroup(KavoLayer* layer)
{
    const int32_t type = layer->LayerType();
    return type == LT_GROUP || type == LT_BONE ? static_cast<GroupLayer*>(layer) : nullptr;
}

MeshLayer* AsVector(KavoLayer* layer)
{
    return layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

} // namespace

// Used in both directions: CheckedMode goes from button to mode, and Fill searches for the button
// of a mode.
const std::array<int32_t, LayerDlogMasking::kMaskingCount> LayerDlogMasking::kMaskingModes = {
    MM_MASKED,          MM_NOTMASKED,      MM_ADD_MASK, MM_ADD_MASK_INVIS, MM_SUB_MASK_INVIS,
    MM_CLEAR_ADD_MASK, MM_CLEAR_ADD_MASK_INVIS,
};

// The group mask buttons exist only for a group and the stroke box only for a vector layer;
// otherwise those pointers stay null. Fill and Store repeat the same type tests before touching
// them.
LayerDlogMasking::LayerDlogMasking(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    if (AsGroup(Layer())) {
        QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/MaskingTab/GroupMask=Group Mask");
        for (int32_t i = 0; i < kGroupMaskCount; ++i) {
            fGroupMask[i] = new QV_RadioButton(Localize(kGroupMaskLabels[i]), 0);
            box->AddChild(fGroupMask[i], QV_View::ALIGN_LEFT);
        }
    }
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/MaskingTab/LayerMasking=Layer Masking");
    for (int32_t i = 0; i < kMaskingCount; ++i) {
        // These buttons send a message because the mode decides which boxes below are enabled. The
        // group mask buttons affect no other control and use 0.
        fMasking[i] = new QV_RadioButton(Localize(kMaskingLabels[i]), kMaskingChosen);
        box->AddChild(fMasking[i], QV_View::ALIGN_LEFT);
    }
    fExpand = AddCheckBox(fView, "/Dialogs/LayerSettings/MaskingTab/ExpandMaskByAPixel=Expand mask by a pixel");
    if (AsVector(Layer()))
        fExcludeStrokes = AddCheckBox(fView, "/Dialogs/LayerSettings/MaskingTab/ExcludeStrokes=Exclude Strokes");
}

// Skips null entries, so the empty group mask array of an ordinary layer gives -1 instead of a
// crash.
template <std::size_t N>
int32_t LayerDlogMasking::Checked(const std::array<QV_RadioButton*, N>& radios)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (radios[i] && radios[i]->Value())
            return static_cast<int32_t>(i);
    }
    return -1;
}

// With no button checked the result is MM_MASKED, the mode of the first button.
int32_t LayerDlogMasking::CheckedMode() const
{
    const int32_t checked = Checked(fMasking);
    return checked < 0 ? MM_MASKED : kMaskingModes[checked];
}

void LayerDlogMasking::Fill()
{
    KavoLayer* layer = Layer();
    if (GroupLayer* group = AsGroup(layer)) {
        const int32_t mask = group->GetGroupMask();
        // Any number other than the two masks shows as no masking, which also keeps the index on
        // the next line within the three buttons. The layer's own number is not changed by this.
        fShownGroupMask = mask == GROUP_MASK_SHOW_ALL || mask == GROUP_MASK_HIDE_ALL ? mask : GROUP_MASK_NONE;
        fGroupMask[fShownGroupMask]->SetValue(true);
    }
    const auto found = std::find(kMaskingModes.begin(), kMaskingModes.end(), layer->MaskingMode());
    // Subtracting visibly, and numbers of no mode, show as masked.
    fShownMasking = found == kMaskingModes.end() ? 0 : static_cast<int32_t>(found - kMaskingModes.begin());
    fMasking[fShownMasking]->SetValue(true);
    fExpand->SetValue(layer->MaskExpansion());
    if (MeshLayer* vector = AsVector(layer))
        fExcludeStrokes->SetValue(vector->fExcludeLinesFromMask);
    // Brings the two boxes into line with the checked mode before the user has clicked anything.
    fDialog.SendWhat(kMaskingChosen);
}

// Compares button positions, not modes. A layer that subtracts visibly is shown at position 0; if
// position 0 is still checked, nothing is written and the mode survives. Choosing position 1
// stores MM_NOTMASKED.
void LayerDlogMasking::Store()
{
    KavoLayer* layer = Layer();
    // What was shown and left is kept as the layer holds it.
    if (GroupLayer* group = AsGroup(layer)) {
        const int32_t mask = Checked(fGroupMask);
        // A result of -1, for no button checked, differs from what was shown and is raised to 0,
        // the first button's value.
        if (mask != fShownGroupMask)
            group->SetGroupMask(std::max(mask, 0));
    }
    if (Checked(fMasking) != fShownMasking)
        layer->SetMaskingMode(CheckedMode());
    if (MeshLayer* vector = AsVector(layer))
        vector->fExcludeLinesFromMask = fExcludeStrokes->Value();
    // Stored as it stands, even if the box is disabled for the chosen mode.
    layer->SetMaskExpansion(fExpand->Value());
}

// Strokes can be excluded in all four adding modes, but expansion is offered only in the two that
// keep the layer visible. With MM_ADD_MASK_INVIS the stroke box is enabled and the expand box is
// not; with MM_SUB_MASK_INVIS both are disabled.
bool LayerDlogMasking::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kMaskingChosen)
        return false;
    const int32_t mode = CheckedMode();
    const bool adds = mode == MM_ADD_MASK || mode == MM_CLEAR_ADD_MASK;
    // Null on a layer that is not a vector layer.
    if (fExcludeStrokes)
        fExcludeStrokes->Enable(adds || mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS);
    fExpand->Enable(adds);
    return true;
}

// LayerDlogDepthSort: building, filling and storing the depth sorting box.
#include "app/dialogs/layerdlogdepthsort.h"

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/layers/group/grouplayer.h"

LayerDlogDepthSort::LayerDlogDepthSort(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/GroupTab/DepthSorting=Depth Sorting");
    fDepth = AddCheckBox(box, "/Dialogs/LayerSettings/GroupTab/SortLayersByDepth=Sort layers by depth", kDepthSortToggled);
    fDistance = AddCheckBox(box, "/Dialogs/LayerSettings/GroupTab/SortLayersByTrueDistance=Sort by true distance");
    fAnimatedOrder = AddCheckBox(box, "/Dialogs/LayerSettings/GroupTab/EnableAnimatedLayerOrder=Enable animated layer order");
}

void LayerDlogDepthSort::Fill()
{
    auto* group = static_cast<GroupLayer*>(Layer());
    fDepth->SetValue(group->IsDepthSorted());
    fDistance->SetValue(group->IsDistanceSorted());
    fAnimatedOrder->SetValue(group->IsLayerOrderingEnabled());
    fDialog.SendWhat(kDepthSortToggled);
}

void LayerDlogDepthSort::Store()
{
    auto* group = static_cast<GroupLayer*>(Layer());
    // Sorts again by the group's remembered camera document.
    group->SetDepthSorted(fDepth->Value());
    group->SetDistanceSorted(fDistance->Value());
    // Switching the order off leaves the ordering channel one key; a group whose order was off
    // already keeps the keys it holds, so that an untouched OK changes nothing.
    if (fAnimatedOrder->Value() != group->IsLayerOrderingEnabled())
        group->EnableLayerOrdering(fAnimatedOrder->Value());
}

bool LayerDlogDepthSort::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kDepthSortToggled)
        return false;
    fDistance->Enable(fDepth->Value());
    fAnimatedOrder->Enable(!fDepth->Value());
    return true;
}

// LayerDlogPatch: the Siblings menu of the patch target, filled from the patch's siblings and
// stored as the patch's link.
#include "app/dialogs/layerdlogpatch.h"

#include "app/dialogs/patchtargetdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/patch/patchlayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kPopupWidth = 256;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

// The popup is built without a menu; Fill() makes one, which is why the other methods test Menu()
// before using it.
LayerDlogPatch::LayerDlogPatch(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/PatchTab/PatchSettings=Patch Settings");
    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/PatchTab/Target=Target:")), QV_View::ALIGN_CENTER);
    fTarget = new QV_PopupMenu(kPopupWidth, true, kFollow);
    box->AddChild(fTarget, QV_View::ALIGN_CENTER);
    box->Pop();
}

PatchLayer* LayerDlogPatch::Patch() const
{
    return dynamic_cast<PatchLayer*>(Layer());
}

void LayerDlogPatch::Fill()
{
    PatchLayer* patch = Patch();
    if (!patch)
        return;
    // The candidates and the menu are rebuilt together in one pass, because an item's message is
    // its candidate's position in the list. Adding to one without the other would make Store()
    // link the wrong layer.
    fCandidates.clear();
    auto* menu = new QV_Menu(Localize("/Dialogs/LayerSettings/PatchTab/Siblings=Siblings"));
    for (KavoLayer* sibling : VectorSiblings(Document(), patch)) {
        const auto index = static_cast<int32_t>(fCandidates.size());
        // Messages 6200 to 6300 leave room for 101 candidates; siblings after those are not
        // listed, so no item can send a message that HandleMessage() would refuse.
        if (kCandidateItem + index > kLastCandidateItem)
            break;
        fCandidates.push_back(sibling);
        menu->AddItem(sibling->Name(), 0, kCandidateItem + index, 0);
    }
    patch->TargetLayer();
    KavoLayer* target = patch->Target();
    // A target the document no longer holds is none.
    if (target && Document() && !Document()->IsLayerValid(target))
        target = nullptr;
    // Without a target among the candidates the first item is checked and fShownTarget stays
    // false. If the target is the third candidate, the item becomes 6202 and fShownTarget true.
    fShownItem = kCandidateItem;
    fShownTarget = false;
    for (size_t i = 0; i < fCandidates.size(); ++i) {
        if (target && fCandidates[i] == target) {
            fShownItem = kCandidateItem + static_cast<int32_t>(i);
            fShownTarget = true;
        }
    }
    menu->SetChecked(fShownItem, true);
    fTarget->SetMenu(menu);
    fTarget->Redraw(true);
}

void LayerDlogPatch::Store()
{
    PatchLayer* patch = Patch();
    if (!patch || fCandidates.empty() || !fTarget->Menu())
        return;
    const int32_t item = fTarget->Menu()->FirstCheckedMsg();
    // The first item stands checked for "no target" too: left so, it links nothing.
    if (item == fShownItem && !fShownTarget)
        return;
    // Turns the message back into a position, 6202 into 2. The range test keeps a message that
    // matches no candidate from indexing outside the list.
    const int32_t index = item - kCandidateItem;
    if (index >= 0 && index < static_cast<int32_t>(fCandidates.size()))
        patch->SetTargetLayer(fCandidates[index]);
}

// The items behave as a group with a single choice. The old check has to go before the new one is
// set, since Store() takes the first checked item. The patch itself is not touched until Store().
bool LayerDlogPatch::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what < kCandidateItem || what > kLastCandidateItem)
        return false;
    if (QV_Menu* menu = fTarget->Menu()) {
        menu->UncheckAll();
        menu->SetChecked(what, true);
        fTarget->Redraw(true);
    }
    return true;
}

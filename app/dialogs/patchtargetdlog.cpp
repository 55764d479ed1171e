// PatchTarget: the candidates are gathered when the widgets are filled, so they are the tree
// as it stands when the dialog shows.
#include "app/dialogs/patchtargetdlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"

namespace {

// Offers the vector layers that share the patch's parent in a popup and links the patch to the
// checked one. UpdateWidgets(false) fills fCandidates and the menu side by side, and
// UpdateWidgets(true) turns the checked item's message back into an index into fCandidates. The
// fill must therefore come first, and the two lists must keep the same order. Both directions do
// nothing unless the layer really is a patch and there is a document.
constexpr int32_t kPopupWidth = 256;

} // namespace

PatchTarget::PatchTarget(KavoDoc* document, KavoLayer* patch, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/PatchTarget/Title=Patch Target"), window)
    , fDocument(document)
    , fPatch(patch)
    , fPopup(new QV_PopupMenu(kPopupWidth, true, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP))
{
    fName = "PatchTargetDlog";
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    auto* layout = new QV_LayoutView(follow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/PatchTarget/Target=Target:")), QV_View::ALIGN_CENTER);
    layout->AddChild(fPopup, QV_View::ALIGN_CENTER);
    layout->Pop();
    layout->AddPadding(256);
    AddOkCancelRow(layout);
    AddView(layout);
}

std::vector<KavoLayer*> VectorSiblings(KavoDoc* document, KavoLayer* layer)
{
    std::vector<KavoLayer*> siblings;
    if (!layer)
        return siblings;
    // A parent that is not a GroupLayer is treated like no parent, and the search goes to the
    // document's top level.
    auto* parent = dynamic_cast<GroupLayer*>(layer->Parent());
    if (!parent && !document)
        return siblings;
    const int32_t count = parent ? parent->CountLayers() : document->CountLayers();
    for (int32_t i = 0; i < count; ++i) {
        KavoLayer* sibling = parent ? parent->Layer(i) : document->Layer(i);
        // The layer passed in is not left out by identity; a patch stays off its own list because
        // its type is not LT_VECTOR.
        if (sibling && sibling->LayerType() == LT_VECTOR)
            siblings.push_back(sibling);
    }
    return siblings;
}

void PatchTarget::UpdateWidgets(bool toValues)
{
    auto* patch = fPatch && fPatch->LayerType() == LT_PATCH ? dynamic_cast<PatchLayer*>(fPatch) : nullptr;
    if (!patch || !fDocument)
        return;
    if (!toValues) {
        fCandidates.clear();
        auto* menu = new QV_Menu(Localize("/Dialogs/PatchTarget/Siblings=Siblings"));
        for (KavoLayer* sibling : VectorSiblings(fDocument, patch)) {
            // The message carries the position in fCandidates, so the item is added before the
            // push: the third candidate gets 9720 + 2 = 9722.
            menu->AddItem(sibling->Name(), 0, kFirstTarget + static_cast<int32_t>(fCandidates.size()), 0);
            fCandidates.push_back(sibling);
        }
        menu->SetChecked(kFirstTarget, true);
        fPopup->SetMenu(menu);
        return;
    }
    if (!fCandidates.empty()) {
        // Message 9722 gives index 2. Without a menu the first candidate is taken, and a message
        // outside the candidates' range fails the test below and links nothing.
        const int32_t index = fPopup->Menu() ? fPopup->Menu()->FirstCheckedMsg() - kFirstTarget : 0;
        if (index >= 0 && index < static_cast<int32_t>(fCandidates.size())
            && fDocument->IsLayerValid(fCandidates[static_cast<size_t>(index)])) {
            // Undo has to record the patch before its target changes.
            fDocument->PrepUndo(patch);
            fDocument->SetDirty();
            patch->SetTargetLayer(fCandidates[static_cast<size_t>(index)]);
        }
    }
    // Sent whether or not a link was made, as long as the patch and the document passed the test
    // at the top.
    if (QV_Wnd* window = Window())
        window->SendWhat(1001);
}

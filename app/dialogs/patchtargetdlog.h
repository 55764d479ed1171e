// PatchTarget: the Patch Target dialog, which links a new patch layer to one of the vector
// layers beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class QV_PopupMenu;
class QV_Wnd;

// The vector layers beside the layer, in child order (the document's top-level layers when it
// has no parent): what a patch can follow.
std::vector<KavoLayer*> VectorSiblings(KavoDoc* document, KavoLayer* layer);

// The choices are the patch layer's vector siblings in child order (the top-level layers when
// it has no parent); the first is checked. Taking the values with at least one choice links
// the patch under one undo level.
class PatchTarget : public QV_Dialog {
public:
    static constexpr int32_t kFirstTarget = 9720;

    // Neither the document nor the layer is owned.
    PatchTarget(KavoDoc* document, KavoLayer* patch, QV_Wnd* window);

    void UpdateWidgets(bool toValues) override;

    QV_PopupMenu* Popup() const { return fPopup; }
    const std::vector<KavoLayer*>& Candidates() const { return fCandidates; }

private:
    KavoDoc* fDocument;
    KavoLayer* fPatch;
    QV_PopupMenu* fPopup;
    std::vector<KavoLayer*> fCandidates;
};

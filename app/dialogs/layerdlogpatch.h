// LayerDlogPatch: the Patch tab of the layer settings dialog, the vector layer a patch layer
// patches, chosen among the patch's siblings.
#pragma once

#include <cstdint>
#include <vector>

#include "app/dialogs/layerdlogpage.h"

class PatchLayer;
class QV_PopupMenu;

class LayerDlogPatch : public LayerDlogPage {
public:
    // Candidate i of the menu sends kCandidateItem + i.
    static constexpr int32_t kCandidateItem = 6200;
    static constexpr int32_t kLastCandidateItem = 6300;

    explicit LayerDlogPatch(LayerDlog& dialog);

    // Lists the vector layers beside the patch and checks the current target.
    void Fill() override;
    // Links the checked candidate, unless the menu was left as filled without a target.
    void Store() override;
    // The candidate items.
    bool HandleMessage(QV_Message* message) override;

    QV_PopupMenu* TargetPopup() const { return fTarget; }
    // The vector siblings, in menu order.
    const std::vector<KavoLayer*>& Candidates() const { return fCandidates; }

private:
    PatchLayer* Patch() const;

    QV_PopupMenu* fTarget = nullptr;
    std::vector<KavoLayer*> fCandidates;
    // The item checked at filling, and whether it stood for the patch's target.
    int32_t fShownItem = 0;
    bool fShownTarget = false;
};

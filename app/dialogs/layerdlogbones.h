// LayerDlogBones: the Bones tab of the layer settings dialog: how a bone or switch layer's
// skeleton binds what it moves.
#pragma once

#include <cstdint>

#include "app/dialogs/layerdlogpage.h"

class QV_RadioButton;

// The binding mode is 1 for flexible binding and 2 for region binding; any other mode checks
// neither button and stays until one is chosen.
class LayerDlogBones : public LayerDlogPage {
public:
    explicit LayerDlogBones(LayerDlog& dialog);

    void Fill() override;
    void Store() override;

    QV_RadioButton* FlexibleRadio() const { return fFlexible; }
    QV_RadioButton* RegionRadio() const { return fRegion; }

private:
    QV_RadioButton* fFlexible = nullptr;
    QV_RadioButton* fRegion = nullptr;
};

// LayerDlogNote: the Note tab of the layer settings dialog, the note layer's text.
#pragma once

#include "app/dialogs/layerdlogpage.h"

// A note layer opens on this tab with its text selected.
class LayerDlogNote : public LayerDlogPage {
public:
    explicit LayerDlogNote(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    QV_TextControl* FocusField() override { return fText; }

    QV_TextControl* TextField() const { return fText; }

private:
    QV_TextControl* fText = nullptr;
};

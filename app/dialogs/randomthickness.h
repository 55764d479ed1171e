// RandomThickness: the Random Line Width dialog, which gives the selected points of the
// current vector layer random whole-pixel widths between a minimum and a maximum.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class QV_TextControl;
class QV_Wnd;

// The layer's undo state is taken when the dialog is made and every edit applies at once with
// the same seed, so the same points get the same widths again; Cancel undoes it all.
class RandomThickness : public QV_Dialog {
public:
    static constexpr int32_t kApplyMessage = 6601;
    static constexpr float kMaxMinimum = 255.0f;
    static constexpr float kMaxMaximum = 256.0f;

    // The widths in pixels of the last application, kept until the program quits.
    struct Remembered {
        float minimum = 2.0f;
        float maximum = 8.0f;
    };
    static Remembered& RememberedValues();

    // The document is not owned and may be null. Takes the current layer's undo state and
    // draws the seed from the process-wide generator.
    RandomThickness(KavoDoc* document, QV_Wnd* window);

    // kApplyMessage applies the fields' widths; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: the remembered widths into the fields, then the first application; true: applies.
    void UpdateWidgets(bool toValues) override;
    // The minimum within 0 .. kMaxMinimum, then the maximum within the minimum .. kMaxMaximum.
    bool OnValidate() override;
    // Cancel restores the layer, and the changed flag, as they were when the dialog was made.
    void OnClose(int32_t result) override;

    int32_t Seed() const { return fSeed; }
    QV_TextControl* MinimumField() const { return fMinimum; }
    QV_TextControl* MaximumField() const { return fMaximum; }

private:
    void Apply();

    KavoDoc* fDocument;
    // Not owned: the document's current layer when the dialog was made.
    KavoLayer* fLayer;
    bool fOpenedDirty;
    int32_t fSeed;
    // Views of the dialog.
    QV_TextControl* fMinimum = nullptr;
    QV_TextControl* fMaximum = nullptr;
};

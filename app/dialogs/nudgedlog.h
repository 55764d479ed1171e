// NudgeDlog: the Physics Nudge dialog, which keys a push of the physics simulation on the
// selected layers at the document's current frame.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_AngleWidget;
class QV_TextControl;
class QV_Wnd;

class NudgeDlog : public QV_Dialog {
public:
    // What the last confirmed dialog said, kept until the program quits: a direction in
    // radians (0 points right, counter-clockwise) and an amount in layer units.
    struct Remembered {
        float direction = 0.0f;
        float amount = 2.0f;
    };
    static Remembered& RememberedValues();

    static constexpr float kMinAmount = 0.01f;
    static constexpr float kMaxAmount = 1000.0f;

    // The document is not owned and may be null (nothing is keyed then).
    NudgeDlog(KavoDoc* document, QV_Wnd* window);

    // false: the remembered values into the widgets, the amount selected and focused; true:
    // remembers them and keys the nudge on every selected layer under one undo state.
    void UpdateWidgets(bool toValues) override;
    // The amount within kMinAmount .. kMaxAmount.
    bool OnValidate() override;

    QV_AngleWidget* Direction() const { return fDirection; }
    QV_TextControl* Amount() const { return fAmount; }

private:
    void KeyNudge(float direction, float amount);

    KavoDoc* fDocument;
    // Views of the dialog.
    QV_AngleWidget* fDirection = nullptr;
    QV_TextControl* fAmount = nullptr;
};

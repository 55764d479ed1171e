// QV_ShortButton: a compact push button with a label in the large interface font and an
// optional tool tip.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"

// A click is a press and a release inside; it sends fMessage. The pressed look follows the
// pointer out and back in while the button is held; a release outside sends nothing.
class QV_ShortButton : public QV_BaseWidget {
public:
    // StandardWidgetHeight + the label's width in the large font, by StandardWidgetHeight.
    QV_ShortButton(const char* label, int32_t message);
    ~QV_ShortButton() override;

    // A disabled short button ignores presses and releases.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // With no mouse button held, shows the tool tip at the pointer (also when disabled).
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Whether it looks pressed now: held down with the pointer over it.
    bool LooksPressed() const { return ButtonHeld() && fPressedInside; }

    QV_String fLabel;
    // Empty: no tip. Owners set it directly.
    QV_String fToolTipText;
    QV_ToolTip fToolTip;
    int32_t fMessage;
    // The pointer is over the button (while a press lasts, the press started on it).
    bool fPressedInside;

private:
    bool ButtonHeld() const { return fLeftDown || fMiddleDown || fRightDown; }
};

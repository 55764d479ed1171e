// QV_Button: the push button of dialogs, alerts and palettes: a text button sized to its label,
// or an image button sized to its picture that can also toggle and shows a tool tip.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"

class QV_BaseImage;

// A click is a press and a release inside the button; it sends fMessage (SendWhat: to fTarget,
// else up the view chain). The pressed look follows the pointer in and out while the button
// is held; a release outside sends nothing.
class QV_Button : public QV_BaseWidget {
public:
    // A text button in the large interface font: the label's width + 16, or minimumWidth when
    // that is larger; StandardWidgetHeight x 1.222 high.
    QV_Button(const char* label, int32_t message, int32_t minimumWidth, bool isDefault, int32_t followFlags);
    // An image button of exactly the picture's size; the picture is not owned. An empty tool-tip
    // text shows no tip.
    QV_Button(QV_BaseImage* image, const char* toolTipText, bool isToggle, int32_t message, int32_t followFlags);
    ~QV_Button() override;

    // A disabled button ignores the mouse.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // With no button held, shows the tool tip at the pointer.
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Silent: the toggle state changes and shows, nothing is sent.
    void SetValue(bool on);
    bool Value() const { return fToggledOn; }
    // The size stays.
    void SetImage(QV_BaseImage* image);
    // Whether the button looks pushed in now: held down over it, or a toggle that is on, but
    // not both.
    bool LooksSunken() const;

    bool fIsDefault;
    QV_String fLabel;
    QV_String fToolTipText;
    // Not owned; null for a text button.
    QV_BaseImage* fImage;
    QV_ToolTip fToolTip;
    bool fIsToggle;
    int32_t fMessage;
    bool fToggledOn;
    // A press started on the button and the pointer is over it.
    bool fPressed;

private:
    bool ButtonHeld() const { return fLeftDown || fMiddleDown || fRightDown; }
};

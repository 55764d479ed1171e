// QV_RadioButton: a round option button with a label; the radio buttons that share a parent
// view form one group.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

// A button that becomes selected, by a click or by SetValue, sends kDeselect to every other
// child of its parent view: radio buttons deselect, other views pass it on. A button placed
// directly in a layer belongs to no group. A click inside sends fMessage even when the button
// was selected already; SetValue never sends it.
class QV_RadioButton : public QV_BaseWidget {
public:
    // The label's width in the interface font + the circle + 8, by StandardWidgetHeight.
    QV_RadioButton(const char* label, int32_t message);
    ~QV_RadioButton() override;

    // kDeselect stays with the button even when a target is set, so that a group whose
    // owner listens to every button still deselects.
    void DispatchMessage(QV_Message* message) override;
    void SendWhat(int32_t what) override;
    // kDeselect deselects; every other message travels up the view chain.
    void HandleMessage(QV_Message* message) override;
    // A disabled radio button ignores the mouse.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    void SetValue(bool selected);
    bool Value() const { return fSelected; }

    // The circle's diameter for a widget height: height / 6 + height / 2 in whole pixels.
    static int32_t CircleSizeFor(int32_t widgetHeight);

    bool fSelected;
    QV_String fLabel;
    int32_t fMessage;
    int32_t fCircleSize;
    // The pointer is over the button (while a press lasts, the press started on it).
    bool fPressedInside;

private:
    bool ButtonHeld() const { return fLeftDown || fMiddleDown || fRightDown; }
    void DeselectGroup();
};

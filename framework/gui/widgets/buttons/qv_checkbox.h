// QV_CheckBox: a labelled square box that a click turns on or off.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

// A click (press and release inside) flips the state, shows it and then sends fMessage;
// SetValue changes the state without sending anything.
class QV_CheckBox : public QV_BaseWidget {
public:
    // The label's width in the interface font + the box + 8, by StandardWidgetHeight.
    QV_CheckBox(const char* label, int32_t message, int32_t followFlags);
    ~QV_CheckBox() override;

    // A disabled check box ignores the mouse.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    void SetValue(bool on);
    bool Value() const { return fValue; }

    // The side of the square for a widget height: height / 6 + height / 2 in whole pixels.
    static int32_t BoxSizeFor(int32_t widgetHeight);

    bool fValue;
    QV_String fLabel;
    int32_t fMessage;
    int32_t fBoxSize;
    // A press started on the check box and the pointer is over it.
    bool fPressed;

private:
    bool ButtonHeld() const { return fLeftDown || fMiddleDown || fRightDown; }
};

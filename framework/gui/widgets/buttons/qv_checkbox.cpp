// QV_CheckBox: its size from the font, the click that flips it, and its look's state.
#include "framework/gui/widgets/buttons/qv_checkbox.h"

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Room between the box and the label, and after the label.
const int32_t kLabelRoom = 8;

} // namespace

QV_CheckBox::QV_CheckBox(const char* label, int32_t message, int32_t followFlags)
    : QV_BaseWidget(followFlags, true)
    , fValue(false)
    , fLabel(label ? label : "")
    , fMessage(message)
    , fBoxSize(BoxSizeFor(StandardWidgetHeight()))
    , fPressed(false)
{
    // Without a font the label counts as zero wide. With a label of 60 and a widget height of 20,
    // the width is 60 + 13 + 8 = 81.
    const int32_t labelWidth = fFont ? fFont->TextWidth(fLabel.Buffer()) : 0;
    SetSize(labelWidth + fBoxSize + kLabelRoom, StandardWidgetHeight());
}

QV_CheckBox::~QV_CheckBox()
{
}

int32_t QV_CheckBox::BoxSizeFor(int32_t widgetHeight)
{
    // Each division drops its remainder separately, so the result can fall below two thirds of the
    // height: 23 gives 3 + 11 = 14.
    return widgetHeight / 6 + widgetHeight / 2;
}

void QV_CheckBox::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressed = true;
    Redraw(true);
}

void QV_CheckBox::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    // Follows the pointer even with no button held, which is why Draw also asks ButtonHeld before
    // showing the box pushed in.
    fPressed = Bounds().Contains(QV_Point(x, y));
    if (ButtonHeld())
        Redraw(true);
}

void QV_CheckBox::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressed = false;
    // A release outside cancels the click: the value stays and nothing is sent, but the redraw is
    // still needed to clear the pushed-in look.
    if (!Bounds().Contains(QV_Point(x, y))) {
        Redraw(true);
        return;
    }
    fValue = !fValue;
    // The new state shows before anyone hears of it.
    Redraw(true);
    // Sent last, so no later line here uses the check box if a handler deletes it.
    SendWhat(fMessage);
}

void QV_CheckBox::Draw(QV_Graphics& graphics)
{
    StylePainter::CheckBoxLook look;
    look.boxSize = fBoxSize;
    look.on = fValue;
    look.enabled = IsEnabled();
    look.pushedIn = ButtonHeld() && fPressed;
    look.label = fLabel.Buffer();
    StylePainter::DrawCheckBox(graphics, Bounds(), look);
}

void QV_CheckBox::SetValue(bool on)
{
    // Works on a disabled check box too, as only the mouse methods test IsEnabled.
    fValue = on;
    Redraw(true);
}

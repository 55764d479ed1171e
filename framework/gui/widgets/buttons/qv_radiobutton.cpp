// QV_RadioButton: its size, the click that selects it, deselecting its group, and its look.
#include "framework/gui/widgets/buttons/qv_radiobutton.h"

#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Room between the circle and the label, and after the label.
const int32_t kLabelRoom = 8;

} // namespace

QV_RadioButton::QV_RadioButton(const char* label, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fSelected(false)
    , fLabel(label ? label : "")
    , fMessage(message)
    , fCircleSize(CircleSizeFor(StandardWidgetHeight()))
    , fPressedInside(false)
{
    const int32_t labelWidth = fFont ? fFont->TextWidth(fLabel.Buffer()) : 0;
    SetSize(labelWidth + fCircleSize + kLabelRoom, StandardWidgetHeight());
}

QV_RadioButton::~QV_RadioButton()
{
}

int32_t QV_RadioButton::CircleSizeFor(int32_t widgetHeight)
{
    return widgetHeight / 6 + widgetHeight / 2;
}

void QV_RadioButton::DispatchMessage(QV_Message* message)
{
    if (message && message->fWhat == kDeselect)
        HandleMessage(message);
    else
        QV_BaseWidget::DispatchMessage(message);
}

void QV_RadioButton::SendWhat(int32_t what)
{
    if (what == kDeselect) {
        QV_Message message(what);
        HandleMessage(&message);
        return;
    }
    QV_BaseWidget::SendWhat(what);
}

void QV_RadioButton::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kDeselect) {
        fSelected = false;
        Redraw(true);
        return;
    }
    QV_BaseWidget::HandleMessage(message);
}

void QV_RadioButton::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressedInside = true;
    Redraw(true);
}

void QV_RadioButton::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressedInside = Bounds().Contains(QV_Point(x, y));
    if (ButtonHeld())
        Redraw(true);
}

void QV_RadioButton::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    const bool inside = Bounds().Contains(QV_Point(x, y));
    fPressedInside = false;
    if (!inside) {
        Redraw(true);
        return;
    }
    fSelected = true;
    Redraw(true);
    DeselectGroup();
    // A sibling that heard the deselect may have taken this button away with it.
    if (IsLive(this))
        SendWhat(fMessage);
}

void QV_RadioButton::SetValue(bool selected)
{
    fSelected = selected;
    Redraw(true);
    if (selected)
        DeselectGroup();
}

void QV_RadioButton::DeselectGroup()
{
    // Whoever a sibling passes the code on to may change the parent's children, so each child
    // is looked up again and the walk ends when this button or its parent is gone.
    QV_View* parent = Parent();
    for (int32_t i = 0; parent && i < parent->CountChildren(); ++i) {
        QV_View* child = parent->ChildAt(i);
        if (child && child != this)
            child->SendWhat(kDeselect);
        if (!IsLive(this) || Parent() != parent)
            return;
    }
}

void QV_RadioButton::Draw(QV_Graphics& graphics)
{
    StylePainter::RadioButtonLook look;
    look.circleSize = fCircleSize;
    look.selected = fSelected;
    look.enabled = IsEnabled();
    look.pushedIn = ButtonHeld() && fPressedInside;
    look.label = fLabel.Buffer();
    StylePainter::DrawRadioButton(graphics, Bounds(), look);
}

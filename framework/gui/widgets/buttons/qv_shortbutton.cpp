// QV_ShortButton: its size from the large font, the press that follows the pointer, and its tip.
#include "framework/gui/widgets/buttons/qv_shortbutton.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

// Sizes a labelled button from its font and turns pointer events into a pressed look and one
// message. The mouse handlers record in fPressedInside whether the pointer is over the button, and
// Draw joins that with the held mouse button, through LooksPressed, to choose the sunken look. On
// a release the message goes out last, after the redraw.
QV_ShortButton::QV_ShortButton(const char* label, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fLabel(label ? label : "")
    , fMessage(message)
    , fPressedInside(false)
{
    if (QV_Font* large = LargeInterfaceFont(FONT_ROLE_PLAIN))
        fFont = large;
    const int32_t labelWidth = fFont ? fFont->TextWidth(fLabel.Buffer()) : 0;
    SetSize(StandardWidgetHeight() + labelWidth, StandardWidgetHeight());
}

QV_ShortButton::~QV_ShortButton()
{
    // fToolTip hides itself as it goes.
}

void QV_ShortButton::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressedInside = true;
    Redraw(true);
}

void QV_ShortButton::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    QV_Wnd* window = Window();
    if (!ButtonHeld() && window && !fToolTipText.IsEmpty()) {
        const QV_Point where = LocalToWindow(QV_Point(x, y));
        fToolTip.ShowAt(window, where.x, where.y, fToolTipText.Buffer());
    }
    if (!IsEnabled())
        return;
    // Recorded even with no mouse button held; LooksPressed then stays false whatever the flag
    // says, so a redraw is needed only during a hold.
    fPressedInside = Bounds().Contains(QV_Point(x, y));
    if (ButtonHeld())
        Redraw(true);
}

void QV_ShortButton::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    // Tested afresh from the release point, because fPressedInside is cleared before the result is
    // used.
    const bool inside = Bounds().Contains(QV_Point(x, y));
    fPressedInside = false;
    // Shown released before anyone hears of the click, who may close the dialog with it.
    Redraw(true);
    if (inside)
        SendWhat(fMessage);
}

void QV_ShortButton::Draw(QV_Graphics& graphics)
{
    StylePainter::ButtonLook look;
    look.sunken = LooksPressed();
    look.enabled = IsEnabled();
    look.label = fLabel.Buffer();
    StylePainter::DrawShortButton(graphics, Bounds(), look);
}

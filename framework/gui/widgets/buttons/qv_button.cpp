// QV_Button: sizes, the press that follows the pointer, toggling and the image button's tip.
#include "framework/gui/widgets/buttons/qv_button.h"

#include <algorithm>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Room beside a text button's label.
const int32_t kLabelPadding = 16;
// A button is this much higher than a one-line widget.
const float kButtonHeightScale = 1.222f;

// Rounds to the nearest pixel, halves away from zero: a standard height of 18 gives 21.996, so 22.
int32_t TextButtonHeight()
{
    const float height = static_cast<float>(StandardWidgetHeight()) * kButtonHeightScale;
    return static_cast<int32_t>(height >= 0.0f ? height + 0.5f : height - 0.5f);
}

} // namespace

QV_Button::QV_Button(const char* label, int32_t message, int32_t minimumWidth, bool isDefault, int32_t followFlags)
    : QV_BaseWidget(followFlags, true)
    , fIsDefault(isDefault)
    , fLabel(label ? label : "")
    , fImage(nullptr)
    , fIsToggle(false)
    , fMessage(message)
    , fToggledOn(false)
    , fPressed(false)
{
    // The font must be settled before the label is measured below; without a large font, the one
    // the base class left stays in use.
    if (QV_Font* large = LargeInterfaceFont(FONT_ROLE_PLAIN))
        fFont = large;
    // A label 50 wide gives 66, which a minimumWidth of 80 raises to 80. A minimum of zero or less
    // has no effect.
    int32_t width = (fFont ? fFont->TextWidth(fLabel.Buffer()) : 0) + kLabelPadding;
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    SetSize(width, TextButtonHeight());
}

QV_Button::QV_Button(QV_BaseImage* image, const char* toolTipText, bool isToggle, int32_t message,
                     int32_t followFlags)
    : QV_BaseWidget(followFlags, true)
    , fIsDefault(false)
    , fToolTipText(toolTipText ? toolTipText : "")
    , fImage(image)
    , fIsToggle(isToggle)
    , fMessage(message)
    , fToggledOn(false)
    , fPressed(false)
{
    if (QV_Font* large = LargeInterfaceFont(FONT_ROLE_PLAIN))
        fFont = large;
    // An image without pixels reads as -1 by -1.
    const int32_t width = image ? std::max(0, image->Width()) : 0;
    const int32_t height = image ? std::max(0, image->Height()) : 0;
    SetSize(width, height);
}

QV_Button::~QV_Button()
{
    // fToolTip hides itself as it goes; the picture belongs to the caller.
}

void QV_Button::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    fPressed = true;
    Redraw(true);
}

void QV_Button::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    QV_Wnd* window = Window();
    // The tip is placed in window coordinates, so the pointer is converted from the button's own
    // first.
    if (!ButtonHeld() && window && !fToolTipText.IsEmpty()) {
        const QV_Point where = LocalToWindow(QV_Point(x, y));
        fToolTip.ShowAt(window, where.x, where.y, fToolTipText.Buffer());
    }
    // Also updated while the pointer merely hovers, so fPressed alone doesn't mean a press;
    // LooksSunken pairs it with ButtonHeld. Hovering leaves the look unchanged, hence the redraw
    // only while held.
    fPressed = Bounds().Contains(QV_Point(x, y));
    if (ButtonHeld())
        Redraw(true);
}

void QV_Button::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!IsEnabled())
        return;
    const bool inside = Bounds().Contains(QV_Point(x, y));
    fPressed = false;
    if (inside) {
        // Flipped before the message goes out, so a handler that asks Value() gets the new state.
        if (fIsToggle)
            fToggledOn = !fToggledOn;
        SendWhat(fMessage);
        // Whoever hears the click may have closed the dialog and deleted the button with it.
        if (!IsLive(this))
            return;
    }
    Redraw(true);
}

bool QV_Button::LooksSunken() const
{
    // The two conditions cancel out. A toggle that is on looks raised while held with the pointer
    // inside, sunken again once the pointer is dragged out, and raised after a release inside
    // turns it off. For a plain button the right side is false, so only the press counts.
    return (ButtonHeld() && fPressed) != (fIsToggle && fToggledOn);
}

void QV_Button::Draw(QV_Graphics& graphics)
{
    StylePainter::ButtonLook look;
    look.sunken = LooksSunken();
    look.enabled = IsEnabled();
    look.isDefault = fIsDefault;
    // Unlike sunken, this ignores the press: a toggle that is on stays marked while it is held.
    look.marked = fIsToggle && fToggledOn;
    // A picture takes precedence over the label, so a text button given one through SetImage stops
    // showing its text.
    if (fImage)
        look.image = fImage;
    else
        look.label = fLabel.Buffer();
    StylePainter::DrawButton(graphics, Bounds(), look);
}

void QV_Button::SetValue(bool on)
{
    // On a button that is not a toggle the value is stored and returned by Value(), but the look
    // ignores it.
    fToggledOn = on;
    Redraw(true);
}

void QV_Button::SetImage(QV_BaseImage* image)
{
    // The previous picture is not deleted, as the caller owns it. Null makes Draw fall back to the
    // label, which is empty for an image button.
    fImage = image;
    Redraw(true);
}

// QV_ColorSwatch: opening the picker, taking its colour messages and the swatch's look.
#include "framework/gui/widgets/fields/qv_colorswatch.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/dialogs/qv_colorpicker.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

const int32_t kSwatchWidth = 48;
const int32_t kSwatchHeight = 32;

} // namespace

QV_ColorSwatch::QV_ColorSwatch(bool withAlpha, const rgb_color& color, int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fMessage(message)
    , fWithAlpha(withAlpha)
    , fLive(false)
{
    // Kept reads fWithAlpha, so the colour is stored here, after the initializers have set that
    // flag.
    fColor = Kept(color);
    SetSize(kSwatchWidth, kSwatchHeight);
}

QV_ColorSwatch::~QV_ColorSwatch() = default;

rgb_color QV_ColorSwatch::Kept(const rgb_color& color) const
{
    rgb_color kept = color;
    if (!fWithAlpha)
        kept.a = 255;
    return kept;
}

void QV_ColorSwatch::SetValue(const rgb_color& color)
{
    fColor = Kept(color);
    Redraw(true);
}

void QV_ColorSwatch::HandleMessage(QV_Message* message)
{
    if (message->fWhat != fMessage) {
        QV_BaseWidget::HandleMessage(message);
        return;
    }
    rgb_color color;
    if (!message->GetColor("color", color))
        return;
    fColor = Kept(color);
    Redraw(true);
    // The new colour is stored before the message goes on, so a parent that calls Value() while
    // handling it gets the new one. The message itself is passed as it came, with whatever alpha
    // it carries.
    QV_BaseWidget::HandleMessage(message);
}

void QV_ColorSwatch::MouseUp(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    // Dragging off the swatch before letting go opens nothing.
    if (!IsEnabled() || !Bounds().Contains(QV_Point(x, y)))
        return;
    // With this swatch as the target and fMessage as the code, the picker's colour arrives in
    // HandleMessage above. fLive must be handed over before DoModal starts the picker.
    QV_ColorPicker* picker = new QV_ColorPicker(fColor, fWithAlpha, this, fMessage, Window());
    picker->fLive = fLive;
    // The picker's window owns and deletes it.
    picker->DoModal();
}

void QV_ColorSwatch::Draw(QV_Graphics& graphics)
{
    StylePainter::DrawColorSwatch(graphics, Bounds(), fColor, IsEnabled());
}

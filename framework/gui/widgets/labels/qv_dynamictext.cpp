// QV_DynamicText: its size from the first text, the value setters and the optional click.
#include "framework/gui/widgets/labels/qv_dynamictext.h"

#include <cstdio>

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Room beside the text.
const int32_t kTextPadding = 4;
// The code a clickable text sends unless its owner picks another.
const int32_t kDefaultMessage = -1000;

} // namespace

QV_DynamicText::QV_DynamicText(const char* text, int32_t minimumWidth, int32_t alignment)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fText(text)
    , fAlignment(alignment)
    , fClickable(false)
    , fMessage(kDefaultMessage)
    , fColor(InterfaceColor(IC_TEXT))
{
    int32_t width = (fFont ? fFont->TextWidth(fText.Buffer()) : 0) + kTextPadding;
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    SetSizeQuietly(width, StandardWidgetHeight());
}

void QV_DynamicText::SetValue(const char* text)
{
    fText.Set(text);
    Redraw(true);
}

void QV_DynamicText::SetValue(int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    SetValue(text);
}

void QV_DynamicText::SetValue(float value)
{
    // Wide enough for the largest float in fixed notation.
    char text[64];
    std::snprintf(text, sizeof(text), "%0.2f", static_cast<double>(value));
    SetValue(text);
}

void QV_DynamicText::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    const QV_Rect bounds = Bounds();
    if (!fClickable || !IsEnabled() || x < bounds.left || x > bounds.right || y < bounds.top || y > bounds.bottom) {
        // The press went up to the parent as for any view; so does the release it did not use.
        QV_BaseWidget::MouseUp(x, y, button, modifiers, event);
        return;
    }
    SendWhat(fMessage);
}

void QV_DynamicText::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintDynamicText(graphics, *this);
}

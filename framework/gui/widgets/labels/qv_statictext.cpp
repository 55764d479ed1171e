// QV_StaticText: its size from the interface font, and its look.
#include "framework/gui/widgets/labels/qv_statictext.h"

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Room beside the text, so that its last pixels are not cut off.
const int32_t kTextRoom = 4;

} // namespace

QV_StaticText::QV_StaticText(const char* text)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    , fText(text ? text : "")
    , fAlignment(0)
{
    const int32_t textWidth = fFont ? fFont->TextWidth(fText.Buffer()) : 0;
    SetSize(textWidth + kTextRoom, StandardWidgetHeight());
}

QV_StaticText::~QV_StaticText()
{
}

void QV_StaticText::Draw(QV_Graphics& graphics)
{
    StylePainter::DrawStaticText(graphics, Bounds(), fText.Buffer(), fAlignment);
}

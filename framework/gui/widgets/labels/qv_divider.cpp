// QV_Divider: its size by orientation; the painter draws the line.
#include "framework/gui/widgets/labels/qv_divider.h"

#include "framework/gui/widgets/stylepainter.h"

namespace {

const int32_t kLength = 32;
const int32_t kThickness = 2;

} // namespace

QV_Divider::QV_Divider(bool vertical)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fVertical(vertical)
{
    if (vertical)
        SetSizeQuietly(kThickness, kLength);
    else
        SetSizeQuietly(kLength, kThickness);
}

void QV_Divider::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintDivider(graphics, *this);
}

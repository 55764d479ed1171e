// StylePainter: the background of alert boxes and the text prompt.
#include "framework/gui/widgets/stylepainter.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"

void StylePainter::DrawAlertBackground(QV_Graphics& graphics, const QV_Rect& bounds)
{
    graphics.DrawBevelBox(0.0f, true, InterfaceColor(IC_BOX_GRADIENT1), InterfaceColor(IC_BOX_GRADIENT2), bounds.left,
                          bounds.top, bounds.right, bounds.bottom);
}

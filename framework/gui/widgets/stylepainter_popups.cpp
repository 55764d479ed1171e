// StylePainter: the look of the buttons that open popups, and of a popup dialog's background.
#include "framework/gui/widgets/stylepainter.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Puts the context's colour and shape settings back when a painter operation ends.
class ShapeSettingsKeeper {
public:
    // The settings are copied at construction, so the keeper has to be made before the first
    // change. It holds a reference to the context, which must outlive it.
    explicit ShapeSettingsKeeper(QV_Graphics& graphics)
        : fGraphics(graphics), fColor(graphics.fColor), fAntialiased(graphics.fAntialiasedShapes)
    {
    }
    ~ShapeSettingsKeeper()
    {
        fGraphics.SetColor(fColor);
        fGraphics.fAntialiasedShapes = fAntialiased;
    }
    // A copy would restore the same settings a second time, at the end of its own scope.
    ShapeSettingsKeeper(const ShapeSettingsKeeper&) = delete;
    ShapeSettingsKeeper& operator=(const ShapeSettingsKeeper&) = delete;

private:
    QV_Graphics& fGraphics;
    rgb_color fColor;
    bool fAntialiased;
};

// A filled triangle pointing down, centred in the square at the right end of the bounds.
void DrawDownArrow(QV_Graphics& graphics, const QV_Rect& bounds, bool open)
{
    const int32_t height = bounds.bottom - bounds.top + 1;
    // A fifth of the height, but at least 2 so that the arrow stays visible on a low button: a
    // height of 20 gives 4, a height of 12 gives 2 and not 12 / 5.
    const int32_t half = height / 5 > 2 ? height / 5 : 2;
    const int32_t shift = open ? 1 : 0;
    // The square is as wide as the button is high. With right = 99 and height = 20 it spans
    // columns 80 to 99, and the centre is 99 + 1 - 10 = 90. An open button moves the arrow one
    // pixel right and down.
    const float centerX = static_cast<float>(bounds.right + 1 - height / 2 + shift);
    const float centerY = static_cast<float>(bounds.top + height / 2 + shift);
    // Half the arrow's height lies above the centre: centre 10 and half 4 give 8 to 12, with a
    // base 8 wide.
    const float top = centerY - static_cast<float>(half) / 2.0f;
    const float bottom = top + static_cast<float>(half);
    const float side = static_cast<float>(half);
    graphics.SetAntialiasedShapes(true);
    // Each edge starts where the one before it ended and the third returns to the start, so the
    // outline is closed when it is filled.
    graphics.BeginShape();
    graphics.AddLine(centerX - side, top, centerX + side, top);
    graphics.AddLine(centerX + side, top, centerX, bottom);
    graphics.AddLine(centerX, bottom, centerX - side, top);
    graphics.EndShape();
}

} // namespace

void StylePainter::DrawPopupButton(QV_Graphics& graphics, const QV_Rect& bounds, const PopupButtonLook& look)
{
    ShapeSettingsKeeper keeper(graphics);
    const float radius = static_cast<float>(look.radius);
    const int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    const rgb_color& gradient1 = InterfaceColor(IC_BUTTON_GRADIENT1);
    const rgb_color& gradient2 = InterfaceColor(IC_BUTTON_GRADIENT2);
    // Swapping the two gradient colours turns the shading over, so an open button looks pressed.
    if (look.open)
        graphics.DrawBevelBox(radius, true, gradient2, gradient1, l + 1, t + 1, r - 1, b - 1);
    else
        graphics.DrawBevelBox(radius, true, gradient1, gradient2, l + 1, t + 1, r - 1, b - 1);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    // The shadow frame is a pixel narrower on each side and a pixel taller at both ends than the
    // outline, so it still shows above and below once the outline is drawn.
    graphics.FrameRoundRect(radius, l + 1, t, r - 1, b);
    if (look.enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(radius, l, t + 1, r, b - 1);
    }
    graphics.SetColor(InterfaceColor(look.enabled ? IC_WIDGET_OUTLINE : IC_DISABLED_TEXT));
    DrawDownArrow(graphics, bounds, look.open);
    if (!look.label)
        return;
    // The room for the text runs from two scale units inside the left edge to the arrow's
    // square, which is as wide as the button is high.
    const QV_Rect room(l + 2 * FontScaleUnit(), t, r - (b - t + 1), b);
    const int32_t textWidth = graphics.fFont ? graphics.fFont->TextWidth(look.label) : 0;
    // A label wider than the room starts at its left edge, so its beginning is kept there. Without
    // a font the width counts as 0 and the label is centred.
    const int32_t placement =
        textWidth > room.right - room.left + 1 ? QV_Graphics::TEXT_LEFT : QV_Graphics::TEXT_CENTERED;
    graphics.SetColor(InterfaceColor(look.enabled ? IC_TEXT : IC_DISABLED_TEXT));
    graphics.DrawTextInRect(look.label, room, placement, QV_Graphics::TEXT_CENTERED);
}

void StylePainter::DrawPopupBackground(QV_Graphics& graphics, const QV_Rect& bounds)
{
    ShapeSettingsKeeper keeper(graphics);
    // Radius 0 gives square corners. The frame shares the box's outermost pixels, so it has to
    // come after it.
    graphics.DrawBevelBox(0.0f, true, InterfaceColor(IC_BUTTON_GRADIENT1), InterfaceColor(IC_BUTTON_GRADIENT2),
                          bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

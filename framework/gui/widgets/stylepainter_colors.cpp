// StylePainter: the look of the colour swatch and the frames of the colour picker's areas.
#include "framework/gui/widgets/stylepainter.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Puts the context's colour and smoothing back when a painter operation ends.
class SwatchLookKeeper {
public:
    explicit SwatchLookKeeper(QV_Graphics& graphics)
        : fGraphics(graphics), fColor(graphics.fColor), fSmoothing(graphics.fSmoothing)
    {
    }
    ~SwatchLookKeeper()
    {
        fGraphics.SetColor(fColor);
        fGraphics.fSmoothing = fSmoothing;
    }
    SwatchLookKeeper(const SwatchLookKeeper&) = delete;
    SwatchLookKeeper& operator=(const SwatchLookKeeper&) = delete;

private:
    QV_Graphics& fGraphics;
    rgb_color fColor;
    bool fSmoothing;
};

// The colour blended over one opaque pixel of the given grey, as a 32-bit pixel value.
uint32_t BlendedOverGrey(const rgb_color& color, uint8_t grey)
{
    uint8_t pixel[4] = { grey, grey, grey, 255 };
    BlendPixel32(pixel, PackColor(color));
    return static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
           (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[3]) << 24);
}

// Every pixel of the box that is exactly opaque black becomes one of the two squares' colours;
// rows and columns count from the box's corner, even when the clip cuts the corner off.
void CheckerOpaqueBlack(QV_Graphics& graphics, const QV_Rect& box, uint32_t first, uint32_t second)
{
    QV_Rect area = box;
    if (!area.Intersect(graphics.fClipRect))
        return;
    if (!area.Intersect(QV_Rect(0, 0, graphics.fTarget.width - 1, graphics.fTarget.height - 1)))
        return;
    if (graphics.fTarget.depth != 32)
        return;
    const uint32_t opaqueBlack = 0xFF000000u;
    for (int32_t y = area.top; y <= area.bottom; ++y) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(graphics.fTarget.PixelAt(area.left, y));
        const bool rowBit = ((y - box.top) & 8) != 0;
        for (int32_t x = area.left; x <= area.right; ++x, ++pixel) {
            if (*pixel != opaqueBlack)
                continue;
            const bool columnBit = ((x - box.left) & 8) != 0;
            *pixel = rowBit == columnBit ? first : second;
        }
    }
}

} // namespace

void StylePainter::DrawColorSwatch(QV_Graphics& graphics, const QV_Rect& bounds, const rgb_color& color, bool enabled)
{
    SwatchLookKeeper keeper(graphics);
    const float radius = static_cast<float>(StandardSpacing());
    const int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    const uint32_t overWhite = BlendedOverGrey(color, 255);
    const uint32_t overGrey = BlendedOverGrey(color, 128);

    graphics.SetSmoothing(false);
    graphics.SetColor(0, 0, 0, 255);
    graphics.FillRoundRect(radius, l, t + 1, r, b - 1);
    CheckerOpaqueBlack(graphics, graphics.PixelBox(l, t, r, b), overWhite, overGrey);

    graphics.SetSmoothing(true);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FrameRoundRect(radius, l, t, r, b);
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(radius, l, t + 1, r, b - 1);
    }
}

void StylePainter::DrawSunkenAreaFrame(QV_Graphics& graphics, const QV_Rect& area)
{
    SwatchLookKeeper keeper(graphics);
    graphics.SetSmoothing(false);
    const int32_t l = area.left - 1, t = area.top - 1, r = area.right + 1, b = area.bottom + 1;
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.DrawHLine(l, r, t);
    graphics.DrawVLine(t, b, l);
    graphics.SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
    graphics.DrawHLine(l, r, b);
    graphics.DrawVLine(t, b, r);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(area.left - 2, area.top - 2, area.right + 2, area.bottom + 2);
}

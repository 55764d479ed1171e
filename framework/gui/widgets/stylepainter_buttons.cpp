// StylePainter: the look of buttons, check boxes and tool tips in the interface colours.
#include "framework/gui/widgets/stylepainter.h"

#include <algorithm>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// A disabled picture is drawn with this added to every pixel's alpha.
const int32_t kDisabledImageFade = -160;
// A disabled check box's tick.
const uint8_t kDisabledMarkAlpha = 128;
// The left and right margins of the lines of a two-line tool tip, and the top margin.
const int32_t kToolTipMargin = 7;
const int32_t kToolTipTopMargin = 2;

// Puts the context's colour and shape settings back when a painter operation ends.
class ColorKeeper {
public:
    // The values are copied on construction, so a painter has to create its keeper before it
    // changes any of them.
    explicit ColorKeeper(QV_Graphics& graphics)
        : fGraphics(graphics), fColor(graphics.fColor), fSmoothing(graphics.fSmoothing),
          fAntialiased(graphics.fAntialiasedShapes), fNonZero(graphics.fNonZeroWinding)
    {
    }
    // Only the colour and the three shape flags come back. The pen position, which DrawCheckBox
    // moves for its label, stays where the painter left it.
    ~ColorKeeper()
    {
        fGraphics.SetColor(fColor);
        fGraphics.fSmoothing = fSmoothing;
        fGraphics.fAntialiasedShapes = fAntialiased;
        fGraphics.fNonZeroWinding = fNonZero;
    }
    // A copy would write the saved values back a second time, at the end of its own life.
    ColorKeeper(const ColorKeeper&) = delete;
    ColorKeeper& operator=(const ColorKeeper&) = delete;

private:
    QV_Graphics& fGraphics;
    rgb_color fColor;
    bool fSmoothing;
    bool fAntialiased;
    bool fNonZero;
};

void FrameIn(QV_Graphics& graphics, float radius, const rgb_color& color, int32_t left, int32_t top, int32_t right,
             int32_t bottom)
{
    graphics.SetColor(color);
    graphics.FrameRoundRect(radius, left, top, right, bottom);
}

// A label takes precedence over a picture, and a non-null pointer is enough for that, even to an
// empty string. With neither, the button keeps just its body and frames.
void DrawButtonContent(QV_Graphics& graphics, const QV_Rect& content, const StylePainter::ButtonLook& look)
{
    if (look.label) {
        graphics.SetColor(InterfaceColor(look.enabled ? IC_TEXT : IC_DISABLED_TEXT));
        graphics.DrawTextInRect(look.label, content, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
        return;
    }
    QV_PixelBuffer picture;
    // The null test has to come first because the picture is fetched through the pointer. A result
    // other than 0 counts as failure and leaves the content blank.
    if (!look.image || look.image->GetPixelBuffer(picture) != 0)
        return;
    if (!look.enabled) {
        graphics.DrawImageFaded(picture, static_cast<float>(content.left), static_cast<float>(content.top),
                                kDisabledImageFade);
        return;
    }
    // Edges are inclusive, hence the + 1: a picture 20 wide in columns 0 to 49 starts at column
    // 15.
    const int32_t x = content.left + (content.right - content.left + 1 - picture.width) / 2;
    const int32_t y = content.top + (content.bottom - content.top + 1 - picture.height) / 2;
    graphics.DrawImageAlpha(picture, static_cast<float>(x), static_cast<float>(y), false);
}

} // namespace

void StylePainter::DrawButton(QV_Graphics& graphics, const QV_Rect& bounds, const ButtonLook& look)
{
    ColorKeeper keeper(graphics);
    const float radius = static_cast<float>(FontScaleUnit());
    const int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    const rgb_color& gradient1 = InterfaceColor(IC_BUTTON_GRADIENT1);
    const rgb_color& gradient2 = InterfaceColor(IC_BUTTON_GRADIENT2);
    // Swapping the two gradient colours turns the shading round for a pressed button. The body is
    // one pixel smaller on each side, which leaves the rim to the frames.
    if (look.sunken)
        graphics.DrawBevelBox(radius, true, gradient2, gradient1, l + 1, t + 1, r - 1, b - 1);
    else
        graphics.DrawBevelBox(radius, true, gradient1, gradient2, l + 1, t + 1, r - 1, b - 1);
    // The shadow frame is narrower but taller than the outline drawn over it, so it stays visible
    // along the top and bottom. In a button of columns 0 to 79 and rows 0 to 23 it spans 1 to 78
    // by 0 to 23, the outline 0 to 79 by 1 to 22. A disabled button gets the shadow frame alone.
    FrameIn(graphics, radius, InterfaceColor(IC_WIDGET_SHADOW), l + 1, t, r - 1, b);
    if (look.enabled) {
        const rgb_color outline = InterfaceColor(look.marked ? IC_WIDGET_MARK : IC_WIDGET_OUTLINE);
        FrameIn(graphics, radius, outline, l, t + 1, r, b - 1);
        // Three more frames, moved inward by one pixel across, down and both ways, thicken the
        // outline of the default button to two pixels.
        if (look.isDefault) {
            FrameIn(graphics, radius, outline, l + 1, t + 1, r - 1, b - 1);
            FrameIn(graphics, radius, outline, l, t + 2, r, b - 2);
            FrameIn(graphics, radius, outline, l + 1, t + 2, r - 1, b - 2);
        }
    }
    QV_Rect content = bounds;
    // Both corners move by one, so the content of a pressed button shifts right and down without
    // changing size.
    if (look.sunken)
        content = QV_Rect(l + 1, t + 1, r + 1, b + 1);
    DrawButtonContent(graphics, content, look);
}

// The two halves are rounded separately, which keeps the box centred on the same row that
// DrawCheckBox uses for the label. Bounds of rows 0 to 19 and a box of 12 give 10 - 6 = 4, so the
// box covers rows 4 to 15.
int32_t StylePainter::CheckBoxTop(const QV_Rect& bounds, int32_t boxSize)
{
    return bounds.top + (bounds.bottom - bounds.top + 1) / 2 - boxSize / 2;
}

// The corners run in order round the tick's outline. For a box of 12 at 0, 0 they are (2, 3), (6,
// 10), (14, -2) and (6, 6): the tip reaches past the right edge and above the top, so an area
// meant to hold the whole tick must be larger than the box.
void StylePainter::CheckMarkCorners(int32_t left, int32_t boxTop, int32_t boxSize, QV_Point corners[4])
{
    const int32_t s = boxSize;
    corners[0] = QV_Point(left + 2, boxTop + s / 4);
    corners[1] = QV_Point(left + s / 2, boxTop + s - 2);
    corners[2] = QV_Point(left + s + 2, boxTop - 2);
    corners[3] = QV_Point(left + s / 2, boxTop + s / 2);
}

void StylePainter::DrawCheckBox(QV_Graphics& graphics, const QV_Rect& bounds, const CheckBoxLook& look)
{
    ColorKeeper keeper(graphics);
    const int32_t s = look.boxSize;
    const int32_t left = bounds.left;
    const int32_t top = CheckBoxTop(bounds, s);
    const int32_t right = left + s - 1;
    const int32_t bottom = top + s - 1;
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    graphics.FillRect(left, top, right, bottom);
    if (look.enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRect(left, top, right, bottom);
    }
    // The inner bevel, one pixel inside the box: light above and left, dark below and right.
    const rgb_color& light = InterfaceColor(look.pushedIn ? IC_WIDGET_SHADOW : IC_WIDGET_HIGHLIGHT);
    // A pushed-in box exchanges the two colours, so the names light and dark then describe the
    // opposite edges.
    const rgb_color& dark = InterfaceColor(look.pushedIn ? IC_WIDGET_HIGHLIGHT : IC_WIDGET_SHADOW);
    graphics.SetColor(dark);
    graphics.DrawHLine(left + 1, right - 1, bottom - 1);
    graphics.DrawVLine(top + 1, bottom - 1, right - 1);
    // The light lines come second and therefore take the two corner pixels they share with the
    // dark ones, at the top right and bottom left.
    graphics.SetColor(light);
    graphics.DrawHLine(left + 1, right - 1, top + 1);
    graphics.DrawVLine(top + 1, bottom - 1, left + 1);
    if (look.on) {
        // This is a copy, so lowering its alpha for a disabled box leaves the interface colour
        // alone.
        rgb_color mark = InterfaceColor(IC_WIDGET_MARK);
        if (!look.enabled)
            mark.a = kDisabledMarkAlpha;
        graphics.SetColor(mark);
        graphics.SetAntialiasedShapes(true);
        QV_Point corners[4];
        CheckMarkCorners(left, top, s, corners);
        graphics.BeginShape();
        for (int32_t i = 0; i < 4; ++i) {
            const QV_Point& from = corners[i];
            // The remainder leads from the last corner back to the first, which closes the shape.
            const QV_Point& to = corners[(i + 1) % 4];
            graphics.AddLine(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
                             static_cast<float>(to.y));
        }
        graphics.EndShape();
    }
    if (look.label) {
        graphics.SetColor(InterfaceColor(look.enabled ? IC_TEXT : IC_DISABLED_TEXT));
        // The tick's tip reaches left + s + 2, so starting at + 4 keeps the label clear of it.
        graphics.MoveTo(left + s + 4, bounds.top + (bounds.bottom - bounds.top + 1) / 2);
        graphics.DrawText(look.label, QV_Graphics::TEXT_CENTERED);
    }
}

// Nothing is measured here: the caller must supply bounds that already fit the text, and for two
// lines a matching lineHeight.
void StylePainter::DrawToolTip(QV_Graphics& graphics, const QV_Rect& bounds, const ToolTipLook& look)
{
    ColorKeeper keeper(graphics);
    graphics.SetColor(InterfaceColor(IC_TOOL_TIP_BACKGROUND));
    graphics.FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics.SetColor(InterfaceColor(IC_TEXT));
    if (look.twoLines) {
        // With bounds.top = 0 and a lineHeight of 14 the first line takes rows 2 to 15; moving the
        // rectangle down by lineHeight gives rows 16 to 29 for the second.
        QV_Rect line(bounds.left + kToolTipMargin, bounds.top + kToolTipTopMargin, bounds.right - kToolTipMargin,
                     bounds.top + kToolTipTopMargin + look.lineHeight - 1);
        graphics.DrawTextInRect(look.firstLine, line, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
        line.top += look.lineHeight;
        line.bottom += look.lineHeight;
        graphics.DrawTextInRect(look.secondLine, line, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
    } else {
        graphics.DrawTextInRect(look.text, bounds, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
    }
    // The border comes last, over background and text, and uses the text colour set above.
    graphics.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

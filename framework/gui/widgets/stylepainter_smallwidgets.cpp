// StylePainter: the look of labels, pictures, radio buttons, short buttons, progress bars and the
// angle knob in the interface colours.
#include "framework/gui/widgets/stylepainter.h"

#include <cmath>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// A disabled radio button's dot.
const uint8_t kDisabledDotAlpha = 128;
// The inset of a selected radio button's dot inside its circle.
const int32_t kDotInset = 3;
// Room between a radio button's circle and its label.
const int32_t kLabelGap = 4;
const float kNeedleWidth = 2.0f;

// Puts back what the painters here change beyond what StateSaver keeps: colour, pen width and
// the two anti-aliasing switches.
class LookKeeper {
public:
    explicit LookKeeper(QV_Graphics& graphics)
        : fGraphics(graphics), fSaver(graphics), fColor(graphics.fColor), fPenWidth(graphics.fPenWidth),
          fSmoothing(graphics.fSmoothing), fAntialiased(graphics.fAntialiasedShapes)
    {
    }
    // The body runs before the members are destroyed, so these four settings go back first and
    // fSaver restores its own part afterwards. Early returns in a painter are covered too.
    ~LookKeeper()
    {
        fGraphics.SetColor(fColor);
        fGraphics.fPenWidth = fPenWidth;
        fGraphics.fSmoothing = fSmoothing;
        fGraphics.fAntialiasedShapes = fAntialiased;
    }
    LookKeeper(const LookKeeper&) = delete;
    LookKeeper& operator=(const LookKeeper&) = delete;

private:
    QV_Graphics& fGraphics;
    QV_Graphics::StateSaver fSaver;
    rgb_color fColor;
    int32_t fPenWidth;
    bool fSmoothing;
    bool fAntialiased;
};

// Smoothed lines and anti-aliased fills together.
void Smooth(QV_Graphics& graphics, bool on)
{
    // Switching off sets both to false rather than to their former values; those come back only
    // with the LookKeeper of the calling painter.
    graphics.SetSmoothing(on);
    graphics.SetAntialiasedShapes(on);
}

void FrameOvalIn(QV_Graphics& graphics, const rgb_color& color, int32_t left, int32_t top, int32_t right,
                 int32_t bottom)
{
    graphics.SetColor(color);
    graphics.FrameOval(left, top, right, bottom);
}

void FrameRoundIn(QV_Graphics& graphics, float radius, const rgb_color& color, int32_t left, int32_t top,
                  int32_t right, int32_t bottom)
{
    graphics.SetColor(color);
    graphics.FrameRoundRect(radius, left, top, right, bottom);
}

void Line(QV_Graphics& graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    graphics.DrawLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

// The dial's cross, and with smoothing its diagonals, each with a shadow one pixel lower.
void DrawKnobGuides(QV_Graphics& graphics, const QV_Rect& b, int32_t k, bool enabled)
{
    // Offset of the middle line: 40 rows give 19, so the outline lies on row 19 and its shadow on
    // row 20, on either side of the centre. The height serves for both axes, so the cross is
    // centred only in square bounds.
    const int32_t e = (b.bottom - b.top + 1) / 2 - 1;
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.DrawHLine(b.left, b.right, b.top + e);
        graphics.DrawVLine(b.top, b.bottom, b.left + e);
    }
    // A disabled knob gets just these shadow lines, which makes its cross fainter.
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.DrawHLine(b.left + 1, b.right + 1, b.top + e + 1);
    graphics.DrawVLine(b.top + 1, b.bottom + 1, b.left + e + 1);

    // Smoothing stays on after this function returns, and DrawAngleKnob relies on that for its
    // ovals and needle.
    Smooth(graphics, true);
    Line(graphics, b.left + k, b.top + k + 1, b.right - k, b.bottom - k + 1);
    Line(graphics, b.right - k, b.top + k + 1, b.left + k, b.bottom - k + 1);
    // The slanted lines lie one pixel from their shadows and partly cover them, so the outline
    // colour is drawn last.
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        Line(graphics, b.left + k, b.top + k, b.right - k, b.bottom - k);
        Line(graphics, b.right - k, b.top + k, b.left + k, b.bottom - k);
    }
}

} // namespace

void StylePainter::DrawStaticText(QV_Graphics& graphics, const QV_Rect& bounds, const char* text, int32_t alignment)
{
    LookKeeper keeper(graphics);
    graphics.SetColor(InterfaceColor(IC_TEXT));
    graphics.DrawTextInRect(text ? text : "", bounds, alignment, QV_Graphics::TEXT_CENTERED);
}

void StylePainter::DrawPicture(QV_Graphics& graphics, const QV_BaseImage* picture)
{
    QV_PixelBuffer pixels;
    // A missing picture, or one that reports an error for its pixel buffer, draws nothing. The
    // buffer is used only after a result of 0.
    if (!picture || picture->GetPixelBuffer(pixels) != 0)
        return;
    graphics.DrawImageAlpha(pixels, 0.0f, 0.0f, false);
}

void StylePainter::DrawRadioButton(QV_Graphics& graphics, const QV_Rect& bounds, const RadioButtonLook& look)
{
    LookKeeper keeper(graphics);
    const int32_t s = look.circleSize;
    // The circle is centred on the height and sits at the left edge. Bounds of 20 rows from 0 and
    // a circle size of 12 give cy = 10, rows 4 to 15 and columns 0 to 11.
    const int32_t cy = bounds.top + (bounds.bottom - bounds.top + 1) / 2;
    const int32_t left = bounds.left;
    const int32_t top = cy - s / 2;
    const int32_t right = left + s - 1;
    const int32_t bottom = top + s - 1;
    Smooth(graphics, true);
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    graphics.FillOval(left, top, right, bottom);
    // Pushing the button in swaps the two edge colours, so the light seems to fall into the
    // circle.
    const rgb_color& shadow = InterfaceColor(look.pushedIn ? IC_WIDGET_HIGHLIGHT : IC_WIDGET_SHADOW);
    const rgb_color& highlight = InterfaceColor(look.pushedIn ? IC_WIDGET_SHADOW : IC_WIDGET_HIGHLIGHT);
    // The two ovals are 2 pixels smaller than the circle, one held to its upper left and one to
    // its lower right, so each colour shows on its own side. The outline then goes over both at
    // full size.
    FrameOvalIn(graphics, shadow, left, top, right - 2, bottom - 2);
    FrameOvalIn(graphics, highlight, left + 2, top + 2, right, bottom);
    if (look.enabled)
        FrameOvalIn(graphics, InterfaceColor(IC_WIDGET_OUTLINE), left, top, right, bottom);
    if (look.selected) {
        // The dot's colour is a copy, because its alpha is changed for a disabled button and the
        // interface colour must stay as it is.
        rgb_color dot = InterfaceColor(IC_WIDGET_MARK);
        if (!look.enabled)
            dot.a = kDisabledDotAlpha;
        graphics.SetColor(dot);
        // A circle over columns 0 to 11 gets a dot over columns 3 to 8.
        graphics.FillOval(left + kDotInset, top + kDotInset, right - kDotInset, bottom - kDotInset);
    }
    // Both switches go off before the label, so the text is drawn without them.
    Smooth(graphics, false);
    if (look.label) {
        graphics.SetColor(InterfaceColor(look.enabled ? IC_TEXT : IC_DISABLED_TEXT));
        graphics.MoveTo(left + s + kLabelGap, cy);
        graphics.DrawText(look.label, QV_Graphics::TEXT_CENTERED);
    }
}

void StylePainter::DrawShortButton(QV_Graphics& graphics, const QV_Rect& bounds, const ButtonLook& look)
{
    LookKeeper keeper(graphics);
    graphics.SetSmoothing(true);
    // Only these three settings are passed on; whatever else the caller set in its look keeps the
    // default of a fresh ButtonLook. A missing label becomes an empty one.
    ButtonLook plain;
    plain.sunken = look.sunken;
    plain.enabled = look.enabled;
    plain.label = look.label ? look.label : "";
    DrawButton(graphics, bounds, plain);
}

int32_t StylePainter::ProgressEdge(const QV_Rect& bounds, float progress)
{
    // Not a number is no progress.
    if (!(progress > 0.0f))
        return bounds.left;
    if (progress >= 1.0f)
        return bounds.right;
    // The cast cuts towards zero, so half a pixel is added away from zero to round. Bounds 10 to
    // 110 at 0.256 give 35.6 and so 36; an x of -3.6 becomes -4.1 and so -4.
    const float x = progress * static_cast<float>(bounds.right - bounds.left) + static_cast<float>(bounds.left);
    return static_cast<int32_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

void StylePainter::DrawProgressBar(QV_Graphics& graphics, const QV_Rect& bounds, float progress,
                                   const rgb_color& pulse)
{
    LookKeeper keeper(graphics);
    const float radius = static_cast<float>(FontScaleUnit());
    const int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // The whole bar is first filled with the pulse colour, which stays visible to the right of the
    // progress edge.
    graphics.SetColor(pulse);
    graphics.FillRoundRect(radius, l + 1, t, r - 1, b);
    const rgb_color& shadow = InterfaceColor(IC_WIDGET_SHADOW);
    const rgb_color& outline = InterfaceColor(IC_WIDGET_OUTLINE);
    const int32_t x = ProgressEdge(bounds, progress);
    {
        // The block limits the clip to the progress part, whose ends must not paint over the bar's
        // side edges. With no progress x equals l, and the single column left is outside the clip.
        QV_Graphics::StateSaver clipped(graphics);
        graphics.SetClipRect(l + 2, t, r - 2, b);
        graphics.DrawBevelBox(radius, true, InterfaceColor(IC_PROGRESS_GRADIENT1), InterfaceColor(IC_PROGRESS_GRADIENT2),
                              l, t, x, b);
        graphics.SetSmoothing(true);
        FrameRoundIn(graphics, radius, shadow, l + 1, t, x - 1, b);
        FrameRoundIn(graphics, radius, outline, l, t + 1, x, b - 1);
    }
    // The frames of the whole bar come after the block, over the progress part and free of its
    // clip.
    graphics.SetSmoothing(true);
    FrameRoundIn(graphics, radius, shadow, l + 1, t, r - 1, b);
    FrameRoundIn(graphics, radius, outline, l, t + 1, r, b - 1);
}

void StylePainter::DrawAngleKnob(QV_Graphics& graphics, const QV_Rect& bounds, float angle, bool enabled)
{
    LookKeeper keeper(graphics);
    const QV_Rect& b = bounds;
    // The dial is inset by an eighth of the width: 48 columns give k = 6 and a dial over columns 6
    // to 41.
    const int32_t k = (b.right - b.left + 1) / 8;
    DrawKnobGuides(graphics, b, k, enabled);

    // The fill covers the middle of the guides drawn before, so only their ends show around the
    // dial. Drawn the other way round, the lines would cross its face.
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    graphics.FillOval(b.left + k, b.top + k, b.right - k, b.bottom - k);
    FrameOvalIn(graphics, InterfaceColor(IC_WIDGET_SHADOW), b.left + k, b.top + k, b.right - k - 2, b.bottom - k - 2);
    FrameOvalIn(graphics, InterfaceColor(IC_WIDGET_HIGHLIGHT), b.left + k + 2, b.top + k + 2, b.right - k,
                b.bottom - k);
    if (enabled)
        FrameOvalIn(graphics, InterfaceColor(IC_WIDGET_OUTLINE), b.left + k, b.top + k, b.right - k, b.bottom - k);

    const float cx = static_cast<float>(b.left + (b.right - b.left + 1) / 2);
    const float cy = static_cast<float>(b.top + (b.bottom - b.top + 1) / 2);
    // The needle stops short of the dial's edge: a width of 48 gives 24 - 6 - 1 = 17.
    const float length = static_cast<float>((b.right - b.left + 1) / 2 - k - 1);
    graphics.SetColor(InterfaceColor(enabled ? IC_WIDGET_OUTLINE : IC_WIDGET_SHADOW));
    graphics.SetPenWidth(kNeedleWidth);
    // The angle is in radians with 0 pointing right. The sine is subtracted because y grows
    // downwards, so growing angles turn anticlockwise and a quarter turn points up.
    graphics.DrawLine(cx, cy, cx + std::cos(angle) * length, cy - std::sin(angle) * length);
}

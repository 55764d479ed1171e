// StylePainter: the look of text lists in the interface colours.
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The selection mark runs this far in from the list's left edge and from the bar; the text
// starts a little further in.
const int32_t kMarkInset = 4;
const int32_t kTextLeft = 6;

void PaintListLine(QV_Graphics& graphics, const QV_TextList& list, int32_t index, int32_t listRight)
{
    const int32_t h = list.LineHeight();
    const int32_t top = list.LineTop(index);
    const bool enabled = list.IsEnabled();
    rgb_color textColor = InterfaceColor(enabled ? IC_TEXT : IC_DISABLED_TEXT);
    // A disabled list shows no selection mark, though fSelected keeps its value.
    if (enabled && index == list.fSelected) {
        const float radius = static_cast<float>(FontScaleUnit());
        graphics.SetColor(InterfaceColor(IC_SELECTION));
        graphics.FillRoundRect(radius, kMarkInset, top, listRight - kMarkInset, top + h - 1);
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(radius, kMarkInset, top, listRight - kMarkInset, top + h - 1);
        textColor = InterfaceColor(IC_SELECTED_TEXT);
    }
    const int32_t ascent = graphics.fFont ? graphics.fFont->Ascent() : 0;
    graphics.SetColor(textColor);
    graphics.MoveTo(static_cast<float>(kTextLeft), static_cast<float>(top + h / 2 + ascent / 2));
    graphics.DrawText(list.ItemAt(index)->Buffer(), QV_Graphics::TEXT_LEFT);
}

} // namespace

// False means that no clip was set, so the caller must not draw: whatever clip was there before
// still holds.
bool StylePainter::ClipToShown(QV_Graphics& graphics, const QV_Rect& rect)
{
    // The context clamps a clip to its target, which would turn a rectangle wholly off the
    // target (or an inverted one) into a strip along the target's edge.
    QV_Point origin;
    // Only the origin is mapped, and its position serves as the offset for all four edges. If it
    // can't be mapped, nothing counts as shown.
    if (rect.left > rect.right || rect.top > rect.bottom || !graphics.WorldToScreen(QV_Vector2(0.0f, 0.0f), origin))
        return false;
    // The sums are made in 64 bits, since an edge near the 32-bit limit plus the offset would
    // overflow. A right edge of -10 with an offset of 5 gives -5, which lies off the target.
    const int64_t left = int64_t(rect.left) + origin.x;
    const int64_t top = int64_t(rect.top) + origin.y;
    const int64_t right = int64_t(rect.right) + origin.x;
    const int64_t bottom = int64_t(rect.bottom) + origin.y;
    if (right < 0 || bottom < 0 || left >= graphics.Width() || top >= graphics.Height())
        return false;
    // The clip is given in the caller's own coordinates; the shifted values serve for the test
    // alone.
    graphics.SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
    return true;
}

void StylePainter::PaintTextList(QV_Graphics& graphics, const QV_TextList& list)
{
    QV_Graphics::StateSaver saver(graphics);
    const QV_Rect bounds = list.Bounds();
    const int32_t listRight = bounds.right - StandardScrollBarWidth();
    const float radius = static_cast<float>(StandardSpacing());
    graphics.SetSmoothing(true);

    // This clip ends where the scroll bar begins, so the background and frames below, which run to
    // the full width, are cut off there and leave the bar's columns alone.
    if (!ClipToShown(graphics, QV_Rect(bounds.left, bounds.top, listRight, bounds.bottom)))
        return;
    graphics.SetColor(InterfaceColor(IC_TEXT_BACKGROUND));
    graphics.FillRoundRect(radius, bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FrameRoundRect(radius, bounds.left + 1, bounds.top, bounds.right - 1, bounds.bottom);
    if (list.IsEnabled()) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(radius, bounds.left, bounds.top + 1, bounds.right, bounds.bottom - 1);
    }

    // The lines get a narrower clip, two pixels inside, so that they cannot paint over the frames.
    // A list too small for it gives an inverted rectangle, and no lines are drawn.
    if (!ClipToShown(graphics, QV_Rect(bounds.left + 2, bounds.top + 2, listRight - 2, bounds.bottom - 2)))
        return;
    const int32_t h = list.LineHeight();
    for (int32_t i = 0; i < list.CountItems(); ++i) {
        const int32_t top = list.LineTop(i);
        if (top >= bounds.top - h && top <= bounds.bottom + h)
            PaintListLine(graphics, list, i, listRight);
    }
}

// StylePainter: the scroll bar, the slider and the scrolling view's box, drawn from the
// interface colours. Bars and sliders are described along and across their length, so one
// routine draws both orientations.
#include "framework/gui/widgets/stylepainter.h"

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Draws scroll bars, sliders and the scrolling view's box, reading state and geometry from the
// widget passed in. PaintScrollBar and PaintSlider build an Axis from fVertical, work out
// positions along and across the length, and let the Axis turn them into x and y. Rectangles name
// their last pixel, not the one after it, hence the many - 1 terms. Paint order matters, because
// later pieces cover the ends of earlier ones.
rgb_color Scaled(const rgb_color& color, float factor)
{
    return (QV_ColorVector(color) * factor).AsColorStruct();
}

// Turns rectangles and lines given along and across a bar into widget coordinates.
struct Axis {
    bool vertical;

    // An arrow square from 84 to 99 along and 0 to 15 across becomes left 84, top 0, right 99,
    // bottom 15 on a horizontal bar, and left 0, top 84, right 15, bottom 99 on a vertical one.
    QV_Rect Rect(int32_t alongStart, int32_t acrossStart, int32_t alongEnd, int32_t acrossEnd) const
    {
        return vertical ? QV_Rect(acrossStart, alongStart, acrossEnd, alongEnd)
                        : QV_Rect(alongStart, acrossStart, alongEnd, acrossEnd);
    }
    void Line(QV_Graphics& graphics, float along1, float across1, float along2, float across2) const
    {
        if (vertical)
            graphics.DrawLine(across1, along1, across2, along2);
        else
            graphics.DrawLine(along1, across1, along2, across2);
    }
    // Unlike Rect and Line this swaps nothing: the rectangle must already be in widget
    // coordinates, and gradientVertical refers to the screen, not to the bar's length.
    void Bevel(QV_Graphics& graphics, float radius, bool gradientVertical, const rgb_color& first,
               const rgb_color& second, const QV_Rect& rect) const
    {
        graphics.DrawBevelBox(radius, gradientVertical, first, second, rect.left, rect.top, rect.right, rect.bottom);
    }
};

// The colour stays set on the context, as it does after FrameRect, so whatever is drawn next must
// choose its own.
void FillRect(QV_Graphics& graphics, const QV_Rect& rect, const rgb_color& color)
{
    graphics.SetColor(color);
    graphics.FillRect(rect.left, rect.top, rect.right, rect.bottom);
}

void FrameRect(QV_Graphics& graphics, const QV_Rect& rect, const rgb_color& color)
{
    graphics.SetColor(color);
    graphics.FrameRect(rect.left, rect.top, rect.right, rect.bottom);
}

// One arrow square: the outer half (towards the bar's end) rounded, the inner half square, and
// a triangle pointing to the end.
void PaintArrow(QV_Graphics& graphics, const QV_ScrollBar& bar, const Axis& axis, bool after, bool pressed)
{
    const int32_t s = bar.Thickness();
    const float radius = static_cast<float>(FontScaleUnit());
    // With a length of 100 and a thickness of 16 the far square covers 84 to 99, the near one 0 to
    // 15.
    const int32_t start = after ? bar.Length() - s : 0;
    const QV_Rect square = axis.Rect(start, 0, start + s - 1, s - 1);
    rgb_color first = InterfaceColor(IC_BUTTON_GRADIENT1);
    rgb_color second = InterfaceColor(IC_BUTTON_GRADIENT2);
    if (pressed) {
        const rgb_color swap = first;
        first = second;
        second = swap;
    }
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    // For a thickness of 16 the far square splits into 84 to 91 and 92 to 99. With an odd
    // thickness the second half gets the extra pixel, so the halves neither overlap nor leave a
    // gap.
    const int32_t half = s / 2;
    const QV_Rect firstHalf = axis.Rect(start, 0, start + half - 1, s - 1);
    const QV_Rect secondHalf = axis.Rect(start + half, 0, start + s - 1, s - 1);
    const QV_Rect& outer = after ? secondHalf : firstHalf;
    const QV_Rect& inner = after ? firstHalf : secondHalf;
    {
        QV_Graphics::StateSaver saver(graphics);
        graphics.SetSmoothing(true);
        graphics.SetClipRect(outer.left, outer.top, outer.right, outer.bottom);
        // Both passes draw the whole square and let the clip choose the half. Passing the half's
        // own rectangle instead would restart the gradient in it and put a frame line through the
        // middle of the arrow.
        axis.Bevel(graphics, radius, true, first, second, square);
        graphics.SetColor(outline);
        graphics.FrameRoundRect(radius, square.left, square.top, square.right, square.bottom);
        graphics.SetClipRect(inner.left, inner.top, inner.right, inner.bottom);
        axis.Bevel(graphics, 0.0f, true, first, second, square);
        FrameRect(graphics, square, outline);
    }
    // The shift is added to x and y alike, so a pressed triangle moves right and down in both
    // orientations.
    const float shift = pressed ? 1.0f : 0.0f;
    // The half pixel puts the centre between the two middle pixels: a square from 0 to 15 has its
    // centre at 7.5.
    const float cx = square.left + s / 2 - 0.5f + shift;
    const float cy = square.top + s / 2 - 0.5f + shift;
    // The division drops the remainder: a thickness of 16 gives 2, and one below 7 gives 0, which
    // shrinks the triangle to a point.
    const float d = static_cast<float>(s / 7);
    // The tip lies towards the bar's end, the base across the bar.
    const float direction = after ? 1.0f : -1.0f;
    const float alongCentre = bar.fVertical ? cy : cx;
    const float acrossCentre = bar.fVertical ? cx : cy;
    // With the centre at 7.5 and d at 2, an arrow at the near end has its tip at 5.5 and its base
    // at 9.5; at the far end the two change places relative to the centre.
    const float tip = alongCentre + direction * d;
    const float base = alongCentre - direction * d;
    graphics.SetColor(InterfaceColor(bar.IsEnabled() ? IC_WIDGET_OUTLINE : IC_DISABLED_TEXT));
    graphics.BeginShape();
    if (bar.fVertical) {
        graphics.AddLine(acrossCentre - d, base, acrossCentre, tip);
        graphics.AddLine(acrossCentre, tip, acrossCentre + d, base);
        graphics.AddLine(acrossCentre + d, base, acrossCentre - d, base);
    } else {
        graphics.AddLine(base, acrossCentre - d, tip, acrossCentre);
        graphics.AddLine(tip, acrossCentre, base, acrossCentre + d);
        graphics.AddLine(base, acrossCentre + d, base, acrossCentre - d);
    }
    graphics.EndShape();
}

void PaintThumb(QV_Graphics& graphics, const QV_ScrollBar& bar, const Axis& axis)
{
    const int32_t s = bar.Thickness();
    const QV_Rect thumb = axis.Rect(bar.ThumbStart(), 0, bar.ThumbEnd(), s - 1);
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
    // The negated flag runs the gradient across the bar: top to bottom on a horizontal one, side
    // to side on a vertical one. The arrows instead pass true for both orientations.
    axis.Bevel(graphics, 0.0f, !bar.fVertical, InterfaceColor(IC_THUMB_GRADIENT1), InterfaceColor(IC_THUMB_GRADIENT2),
               thumb);
    FrameRect(graphics, thumb, outline);
    {
        QV_Graphics::StateSaver saver(graphics);
        graphics.SetSmoothing(true);
        graphics.SetColor(outline);
        graphics.FrameRoundRect(3.0f, thumb.left, thumb.top, thumb.right, thumb.bottom);
    }
    const rgb_color dark = Scaled(InterfaceColor(IC_THUMB_GRADIENT2), 0.75f);
    const rgb_color light = Scaled(InterfaceColor(IC_THUMB_GRADIENT1), 1.1f);
    const int32_t centre = bar.ThumbCenter();
    const float acrossMiddle = s / 2.0f;
    const float reach = s / 4.0f;
    // Draws three grooves, each a dark line with a light one right after it. A centre of 50 gives
    // dark lines at 46, 50 and 54 and light ones at 47, 51 and 55; at a thickness of 16 they reach
    // from 4 to 12 across.
    for (int32_t offset = -4; offset <= 4; offset += 4) {
        const float along = static_cast<float>(centre + offset);
        graphics.SetColor(dark);
        axis.Line(graphics, along, acrossMiddle - reach, along, acrossMiddle + reach);
        graphics.SetColor(light);
        axis.Line(graphics, along + 1, acrossMiddle - reach, along + 1, acrossMiddle + reach);
    }
}

} // namespace

void StylePainter::PaintScrollBar(QV_Graphics& graphics, const QV_ScrollBar& bar)
{
    const Axis axis { bar.fVertical };
    const int32_t s = bar.Thickness();
    // The body runs from the middle of one arrow square to the middle of the other, 8 to 91 for a
    // length of 100 and a thickness of 16. It thus lies behind the arrows' square inner halves and
    // stays clear of their rounded outer corners.
    const int32_t bodyStart = s / 2;
    const int32_t bodyEnd = bar.Length() - 1 - s / 2;
    const float radius = static_cast<float>(FontScaleUnit());
    graphics.SetSmoothing(false);
    axis.Bevel(graphics, radius, !bar.fVertical, InterfaceColor(IC_BUTTON_GRADIENT2),
               InterfaceColor(IC_BUTTON_GRADIENT1), axis.Rect(bodyStart, 0, bodyEnd, s - 1));
    // The held track's fill begins or ends at the body's end, underneath an arrow, and stops one
    // pixel short of the thumb. The arrows must therefore be painted after it, or the fill would
    // cover their inner halves.
    const int32_t pressed = bar.ShownPressedPart();
    if (pressed == QV_ScrollBar::PART_TRACK_BEFORE)
        FillRect(graphics, axis.Rect(bodyStart, 0, bar.ThumbStart() - 1, s - 1), InterfaceColor(IC_THUMB_GRADIENT1));
    else if (pressed == QV_ScrollBar::PART_TRACK_AFTER)
        FillRect(graphics, axis.Rect(bar.ThumbEnd() + 1, 0, bodyEnd, s - 1), InterfaceColor(IC_THUMB_GRADIENT1));
    PaintArrow(graphics, bar, axis, false, pressed == QV_ScrollBar::PART_ARROW_BEFORE);
    PaintArrow(graphics, bar, axis, true, pressed == QV_ScrollBar::PART_ARROW_AFTER);
    if (bar.IsEnabled())
        PaintThumb(graphics, bar, axis);
    graphics.SetSmoothing(false);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    // These lines along both long edges come last, since the track fill, the arrows and the thumb
    // all span the full thickness and would paint over them.
    axis.Line(graphics, static_cast<float>(bodyStart), 0.0f, static_cast<float>(bodyEnd), 0.0f);
    axis.Line(graphics, static_cast<float>(bodyStart), static_cast<float>(s - 1), static_cast<float>(bodyEnd),
              static_cast<float>(s - 1));
}

void StylePainter::PaintSlider(QV_Graphics& graphics, const QV_Slider& slider)
{
    const Axis axis { slider.fVertical };
    const bool enabled = slider.IsEnabled();
    const int32_t thickness = slider.fVertical ? slider.Width() : slider.Height();
    const int32_t acrossEnd = thickness - 1;
    const int32_t t = slider.HalfThumb();
    graphics.SetSmoothing(false);
    if (slider.fTickMarks) {
        // The counter is wider than the slider's values so that the loop can end when fMaximum is
        // the largest 32-bit value; a 32-bit counter would overflow on the last step.
        for (int64_t v = slider.fMinimum; v <= slider.fMaximum; ++v) {
            const float p = static_cast<float>(slider.TickPosition(static_cast<int32_t>(v)));
            // A disabled slider keeps just the shadow line of each mark, one pixel further along.
            if (enabled) {
                graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
                axis.Line(graphics, p, 0.0f, p, static_cast<float>(acrossEnd));
            }
            graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
            axis.Line(graphics, p + 1, 0.0f, p + 1, static_cast<float>(acrossEnd));
        }
    }
    const int32_t grooveTop = acrossEnd / 2 - 1;
    const QV_Rect groove = axis.Rect(slider.GrooveStart(), grooveTop, slider.GrooveEnd(), grooveTop + 3);
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    axis.Line(graphics, static_cast<float>(slider.GrooveStart() + 1), static_cast<float>(grooveTop + 1),
              static_cast<float>(slider.GrooveEnd() - 1), static_cast<float>(grooveTop + 1));
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    axis.Line(graphics, static_cast<float>(slider.GrooveStart() + 1), static_cast<float>(grooveTop + 2),
              static_cast<float>(slider.GrooveEnd() - 1), static_cast<float>(grooveTop + 2));
    if (enabled)
        FrameRect(graphics, groove, InterfaceColor(IC_WIDGET_OUTLINE));

    const int32_t c = slider.ThumbCenter();
    const float radius = static_cast<float>(FontScaleUnit());
    // A horizontal thumb leaves one pixel free above and below, a vertical one two beside it.
    const QV_Rect box = slider.fVertical ? axis.Rect(c - t, 2, c + t, acrossEnd - 2)
                                         : axis.Rect(c - t + 1, 1, c + t - 1, acrossEnd - 1);
    // On screen this box is one pixel wider than the face at each side and one pixel shorter at
    // top and bottom, in both orientations. Since Axis swaps the coordinates, the two cases need
    // opposite insets to get there.
    const QV_Rect outlineBox = slider.fVertical ? axis.Rect(c - t + 1, 1, c + t - 1, acrossEnd - 1)
                                                : axis.Rect(c - t, 2, c + t, acrossEnd - 2);
    graphics.DrawBevelBox(radius, !slider.fVertical, InterfaceColor(IC_THUMB_GRADIENT1),
                          InterfaceColor(IC_THUMB_GRADIENT2), box.left, box.top, box.right, box.bottom);
    const int32_t boxAcrossStart = slider.fVertical ? box.left : box.top;
    // Both cases put the grip at the same place across: a thickness of 20 gives 18, a middle of 10
    // and a quarter of 4, so the lines run from 6 to 13. The vertical case uses fixed numbers
    // because its face is two pixels narrower than that.
    const int32_t boxThickness = slider.fVertical ? (thickness - 2) : (box.bottom - box.top + 1);
    const int32_t middle = slider.fVertical ? 1 + boxThickness / 2 : boxAcrossStart + boxThickness / 2;
    const int32_t quarter = boxThickness / 4;
    graphics.SetColor(Scaled(InterfaceColor(IC_THUMB_GRADIENT2), 0.85f));
    axis.Line(graphics, static_cast<float>(c), static_cast<float>(middle - quarter), static_cast<float>(c),
              static_cast<float>(middle + quarter - 1));
    graphics.SetColor(Scaled(InterfaceColor(IC_THUMB_GRADIENT1), 1.05f));
    axis.Line(graphics, static_cast<float>(c + 1), static_cast<float>(middle - quarter), static_cast<float>(c + 1),
              static_cast<float>(middle + quarter - 1));
    QV_Graphics::StateSaver saver(graphics);
    // Smoothing is on just for the rounded frames; the straight one-pixel lines above are drawn
    // without it so that they stay sharp.
    graphics.SetSmoothing(true);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FrameRoundRect(radius, box.left, box.top, box.right, box.bottom);
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(radius, outlineBox.left, outlineBox.top, outlineBox.right, outlineBox.bottom);
    }
}

void StylePainter::PaintScrollingBox(QV_Graphics& graphics, int32_t width, int32_t height,
                                     const rgb_color& background, bool framed, bool enabled)
{
    QV_Graphics::StateSaver saver(graphics);
    const float radius = static_cast<float>(StandardSpacing());
    const int32_t right = width - 1;
    const int32_t bottom = height - 1;
    graphics.SetSmoothing(true);
    graphics.SetColor(background);
    // A width of 100 fills columns 2 to 97 over the full height, which leaves two columns free at
    // each side, one of them for the outline.
    graphics.FillRoundRect(radius, 2, 0, right - 2, bottom);
    if (!framed)
        return;
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FrameRoundRect(radius, 2, 0, right - 2, bottom);
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        // The outline is one pixel wider than the shadow frame at each side and one pixel shorter
        // at top and bottom. For 100 by 50 it spans 1 to 98 and 1 to 48, against 2 to 97 and 0 to
        // 49, so it must come second to lie on top where the two cross.
        graphics.FrameRoundRect(radius, 1, 1, right - 1, bottom - 1);
    }
}

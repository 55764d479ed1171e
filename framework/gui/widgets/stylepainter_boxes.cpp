// StylePainter: the look of boxes, dividers and dynamic texts in the interface colours.
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The title starts this far right of the frame's corner radius; the frame's gap leaves this
// much (plus one) free on either side of the title.
const int32_t kTitleIndent = 6;
const int32_t kTitleGap = 4;
// A divider's lines stop this far short of its ends.
const int32_t kDividerInset = 8;

// Four rounded frames, one pixel apart each way, make an outline two pixels thick.
void FrameTwice(QV_Graphics& graphics, float radius, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    graphics.FrameRoundRect(radius, left, top, right, bottom);
    graphics.FrameRoundRect(radius, left + 1, top, right - 1, bottom);
    graphics.FrameRoundRect(radius, left, top + 1, right, bottom - 1);
    graphics.FrameRoundRect(radius, left + 1, top + 1, right - 1, bottom - 1);
}

void FillColumnOrRow(QV_Graphics& graphics, const rgb_color& color, const QV_Rect& rect)
{
    graphics.SetColor(color);
    graphics.FillRect(rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace

// The outline must not run behind the title, so the same frame is drawn three times, each time
// clipped to another piece of the box: the lower half, then the upper half left and right of the
// title. The title itself is drawn last, in its own clip.
void StylePainter::PaintBox(QV_Graphics& graphics, const QV_Box& box)
{
    QV_Graphics::StateSaver saver(graphics);
    const QV_Rect bounds = box.Bounds();
    const int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    const int32_t spacing = StandardSpacing();
    const float radius = static_cast<float>(spacing);
    const int32_t titleWidth = box.TitleWidth();
    // With l = 0, r = 199, a spacing of 8 and a title 60 wide, x0 is 14, room is 184 and x1 is 74.
    // The upper pieces then end at column 10 and resume at 78. A title wider than room is cut off
    // at x1 by the clip below.
    const int32_t x0 = l + spacing + kTitleIndent;
    const int32_t room = r - l - 15;
    const int32_t x1 = x0 + (room < titleWidth ? room : titleWidth);
    // Half the ascent down, the top edge passes through the middle of the title's height: an
    // ascent of 12 puts it 6 pixels below t.
    const int32_t frameTop = t + box.TitleAscent() / 2;
    const int32_t middle = t + (b - t + 1) / 2;

    // The bevel is filled before the clipping starts, so the background also covers the stretch
    // behind the title that the outline leaves open.
    graphics.DrawBevelBox(radius, true, InterfaceColor(IC_BOX_GRADIENT1), InterfaceColor(IC_BOX_GRADIENT2), l,
                          frameTop, r, b);
    graphics.SetSmoothing(true);
    graphics.SetColor(InterfaceColor(IC_BOX_OUTLINE));
    // The upper pieces end at middle - 1 and the lower one starts at middle, so no row of the
    // outline is drawn twice. For t = 0 and b = 99 the halves are rows 0 to 49 and 50 to 99.
    const QV_Rect pieces[] = {
        QV_Rect(l, middle, r, b),
        QV_Rect(l, t, x0 - kTitleGap, middle - 1),
        QV_Rect(x1 + kTitleGap, t, r, middle - 1),
    };
    for (const QV_Rect& piece : pieces) {
        if (ClipToShown(graphics, piece))
            FrameTwice(graphics, radius, l, frameTop, r, b);
        graphics.ResetClipRect();
    }

    if (!ClipToShown(graphics, QV_Rect(x0, t, x1, b)))
        return;
    graphics.SetColor(InterfaceColor(IC_TEXT));
    graphics.MoveTo(static_cast<float>(x0), static_cast<float>(frameTop));
    graphics.DrawText(box.fTitle.Buffer(), QV_Graphics::TEXT_CENTERED);
    graphics.ResetClipRect();
}

void StylePainter::PaintDivider(QV_Graphics& graphics, const QV_Divider& divider)
{
    const QV_Rect bounds = divider.Bounds();
    const rgb_color shadow = InterfaceColor(IC_WIDGET_SHADOW);
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    if (divider.fVertical) {
        const int32_t top = bounds.top + kDividerInset;
        const int32_t bottom = bounds.bottom - kDividerInset;
        // Both insets together take 16 pixels: rows 0 to 15 give top 8 and bottom 7 and draw
        // nothing, while rows 0 to 16 leave one pixel.
        if (bottom < top)
            return;
        // The shadow and fill columns form a pair around the centre. Columns 0 to 9 give x = 4, so
        // the pair is 4 and 5; with an odd width the spare column falls on the right.
        const int32_t x = bounds.left + (bounds.right - bounds.left + 1) / 2 - 1;
        FillColumnOrRow(graphics, shadow, QV_Rect(x, top, x, bottom));
        FillColumnOrRow(graphics, fill, QV_Rect(x + 1, top, x + 1, bottom));
        return;
    }
    const int32_t left = bounds.left + kDividerInset;
    const int32_t right = bounds.right - kDividerInset;
    if (right < left)
        return;
    const int32_t y = bounds.top + (bounds.bottom - bounds.top + 1) / 2 - 1;
    FillColumnOrRow(graphics, shadow, QV_Rect(left, y, right, y));
    FillColumnOrRow(graphics, fill, QV_Rect(left, y + 1, right, y + 1));
}

void StylePainter::PaintDynamicText(QV_Graphics& graphics, const QV_DynamicText& text)
{
    // A text's own colour counts only while it is enabled.
    graphics.SetColor(text.IsEnabled() ? text.fColor : InterfaceColor(IC_DISABLED_TEXT));
    graphics.DrawTextInRect(text.fText.Buffer(), text.Bounds(), text.fAlignment, QV_Graphics::TEXT_CENTERED);
}

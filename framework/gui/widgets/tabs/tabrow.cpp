// The shared tab row: the metrics from the large interface font, the hit test of a press and
// the drawing of every tab.
#include "framework/gui/widgets/tabs/tabrow.h"

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

const int32_t kNominalAscent = 11;

void DrawOneTab(QV_Graphics& graphics, const TabRowLook& look, const QV_String& label, int32_t left, int32_t right,
                bool selected, int32_t tabHeight)
{
    const float radius = static_cast<float>(StandardSpacing());
    const int32_t r = StandardSpacing();
    // The selected tab is filled flat, without a gradient; in a tab view its colour is also the
    // page's, so the two run together.
    if (selected) {
        graphics.SetColor(InterfaceColor(look.selectedFill));
        graphics.FillRoundRect(radius, left, look.boxTop, right + 1, tabHeight + r + 1);
    } else {
        // The box reaches below the row so that only its top corners show.
        graphics.DrawBevelBox(radius, true, InterfaceColor(look.gradient1), InterfaceColor(look.gradient2), left,
                              look.boxTop, right + 1, tabHeight + r + 1);
    }
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    // The box spans left to right + 1, and the outline below goes one pixel further on either side
    // and starts one pixel lower.
    graphics.FrameRoundRect(radius, left, 0, right + 1, tabHeight + r + 1);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRoundRect(radius, left - 1, 1, right + 2, tabHeight + r);
    graphics.SetColor(InterfaceColor(IC_TEXT));
    graphics.DrawTextInRect(label.Buffer(), QV_Rect(left - 1, 1, right + 2, tabHeight - 2), QV_Graphics::TEXT_CENTERED,
                            QV_Graphics::TEXT_CENTERED);
}

} // namespace

QV_Font* TabFont()
{
    return InterfaceFont(FONT_ROLE_BOLD);
}

int32_t TabHeight()
{
    QV_Font* font = TabFont();
    const int32_t ascent = font ? font->Ascent() : kNominalAscent;
    // The halving rounds down: an ascent of 11 gives 5 + 11 + 2 = 18.
    return ascent / 2 + ascent + 2;
}

int32_t TabWidthOf(const char* label)
{
    QV_Font* font = TabFont();
    return (font && label ? font->TextWidth(label) : 0) + kTabLabelMargin;
}

int32_t TabRowWidth(const int32_t* widths, int32_t count)
{
    if (count <= 0)
        return 0;
    // Widths of 50, 60 and 40 give 50 + 58 + 38 = 146.
    int32_t row = widths[0];
    for (int32_t i = 1; i < count; ++i)
        row += widths[i] - kTabOverlap;
    return row;
}

int32_t TabAt(const int32_t* widths, int32_t count, int32_t start, int32_t tabHeight, int32_t x, int32_t y)
{
    if (y >= tabHeight)
        return -1;
    int32_t tabStart = start;
    for (int32_t i = 0; i < count; ++i) {
        // A tab's first two columns and its last one do not count. A tab 50 wide starting at 1
        // takes columns 3 to 49, and the next one, starting at 49, begins to answer at 51.
        if (x > tabStart + 1 && x < tabStart + widths[i] - 1)
            return i;
        tabStart += widths[i] - kTabOverlap;
    }
    return -1;
}

// Reads widths[0] to widths[index], so index must be that of an existing tab. With start 8 and
// widths 50 and 60, tab 1 has right = 8 + 48 + 58 = 114 and left = 114 - 60 + 2 = 56, which is
// also the right edge of tab 0.
void TabEdges(const int32_t* widths, int32_t index, int32_t start, int32_t* left, int32_t* right)
{
    int32_t edge = start;
    for (int32_t i = 0; i <= index; ++i)
        edge += widths[i] - kTabOverlap;
    *right = edge;
    *left = edge - widths[index] + kTabOverlap;
}

void DrawTabRow(QV_Graphics& graphics, const TabRowLook& look, const QV_String* labels, const int32_t* widths,
                int32_t count, int32_t selected, int32_t tabHeight)
{
    int32_t left = 0, right = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        // The selected tab is left out here, or its neighbour on the left would be drawn over its
        // edge.
        if (i == selected)
            continue;
        TabEdges(widths, i, look.start, &left, &right);
        DrawOneTab(graphics, look, labels[i], left, right, false, tabHeight);
    }
    // The range check covers a row without tabs, where the selection is still 0 and there is no
    // width to read.
    if (selected >= 0 && selected < count) {
        TabEdges(widths, selected, look.start, &left, &right);
        DrawOneTab(graphics, look, labels[selected], left, right, true, tabHeight);
    }
}

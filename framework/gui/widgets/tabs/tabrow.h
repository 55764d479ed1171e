// The row of tabs that tab bars and tab views share: measuring, hit testing and drawing.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"

class QV_Font;
class QV_Graphics;

// Neighbouring tabs overlap by this many pixels.
const int32_t kTabOverlap = 2;
// A tab is its label's width plus this.
const int32_t kTabLabelMargin = 16;
// Tab bars and tab views hold at most this many tabs.
const int32_t kMaxTabs = 12;

// The large interface font, in which tab labels are measured and drawn; null before the fonts
// are made.
QV_Font* TabFont();
// The row's height: a / 2 + a + 2 for the ascent a of the tab font (11 stands in without one).
int32_t TabHeight();
// The label's width in the tab font plus the margin.
int32_t TabWidthOf(const char* label);
// The first tab's width plus each further tab's width less the overlap; 0 without tabs.
int32_t TabRowWidth(const int32_t* widths, int32_t count);
// The tab under a press at (x, y) of a row whose first tab starts at start; -1 when none. Of
// the overlap between two tabs the left column belongs to the left tab and the right one to
// neither.
int32_t TabAt(const int32_t* widths, int32_t count, int32_t start, int32_t tabHeight, int32_t x, int32_t y);

// How one row looks: where it starts, the boxes' top edge and the colours of its boxes.
struct TabRowLook {
    int32_t start;
    int32_t boxTop;
    int32_t gradient1;
    int32_t gradient2;
    int32_t selectedFill;
};

// Draws the tabs from the last to the first so each overlaps the one after it, the selected
// one last, on top. The context is set up for the row (font, smoothing).
void DrawTabRow(QV_Graphics& graphics, const TabRowLook& look, const QV_String* labels, const int32_t* widths,
                int32_t count, int32_t selected, int32_t tabHeight);
// The left and right edges of tab index; the box runs to right + 1.
void TabEdges(const int32_t* widths, int32_t index, int32_t start, int32_t* left, int32_t* right);

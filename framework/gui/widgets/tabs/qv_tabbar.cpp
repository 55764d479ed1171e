// QV_TabBar: tabs added by label, selection by click or by the owner, and the row's drawing.
#include "framework/gui/widgets/tabs/qv_tabbar.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"

namespace {

// The bar's first tab starts one pixel in; its boxes start one pixel down.
const int32_t kBarRowStart = 1;
const int32_t kBarBoxTop = 1;
const float kTabBezierTolerance = 2.0f;

} // namespace

// The height is measured here and kept, so the tab font should exist before the bar is made;
// otherwise the nominal height stays. Selection 0 makes the first tab added the selected one.
QV_TabBar::QV_TabBar()
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(kDefaultMessage)
    , fSelected(0)
    , fCount(0)
    , fTabHeight(TabHeight())
{
    for (int32_t& width : fTabWidths)
        width = 0;
}

bool QV_TabBar::AddTab(const char* label)
{
    if (fCount >= kMaxTabs)
        return false;
    fLabels[fCount].Set(label ? label : "");
    // Width is measured once, at adding. A missing label gives the bare margin of 16.
    fTabWidths[fCount] = TabWidthOf(label);
    ++fCount;
    return true;
}

void QV_TabBar::SelectTab(int32_t index)
{
    if (fCount == 0)
        return;
    // With three tabs, -3 selects tab 0 and 7 selects tab 2.
    fSelected = index < 0 ? 0 : (index >= fCount ? fCount - 1 : index);
    Render();
    // A bar inside a layer has the whole layer redrawn, since the owner's content may change with
    // the tab; without a layer it only marks itself.
    if (QV_Layer* layer = FindLayer()) {
        layer->SetFocusView(nullptr);
        const QV_Rect bounds = layer->Bounds();
        layer->RedrawRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    } else {
        Invalidate();
    }
}

QV_Point QV_TabBar::PreferredSize()
{
    // The row starts one pixel in, and the last tab's outline ends one pixel past it, hence the 2.
    return QV_Point(TabRowWidth(fTabWidths, fCount) + 2, fTabHeight);
}

void QV_TabBar::Layout()
{
    if (fCount == 0)
        return;
    const QV_Point size = PreferredSize();
    // The size has to be set first, because selecting renders the bar with its current width and
    // height.
    SetSize(size.x, size.y);
    SelectTab(fSelected);
}

void QV_TabBar::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseDown(x, y, button, modifiers, event);
    const int32_t tab = TabAt(fTabWidths, fCount, kBarRowStart, fTabHeight, x, y);
    if (tab < 0)
        return;
    // Selecting comes before sending, so whoever handles the message already reads the new tab
    // from Selected().
    SelectTab(tab);
    SendWhat(fMessage);
}

void QV_TabBar::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    // Without a context the base class's render is skipped as well.
    if (!graphics)
        return;
    graphics->SetBezierTolerance(kTabBezierTolerance);
    graphics->fFont = TabFont();
    graphics->SetSmoothing(true);
    graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    const TabRowLook look = { kBarRowStart, kBarBoxTop, IC_BUTTON_GRADIENT1, IC_BUTTON_GRADIENT2,
                              IC_WIDGET_HIGHLIGHT };
    DrawTabRow(*graphics, look, fLabels, fTabWidths, fCount, fSelected, fTabHeight);
    QV_View::Render();
}

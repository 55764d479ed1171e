// QV_TabView: pages added with their tabs, switching pages, and the row and page box drawing.
#include "framework/gui/widgets/tabs/qv_tabview.h"

#include <algorithm>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The row starts 8 pixels in; the page sits 8 pixels inside its box.
const int32_t kViewRowStart = 8;
const int32_t kViewBoxTop = 0;
const int32_t kPageInset = 8;
const float kTabBezierTolerance = 2.0f;

} // namespace

QV_TabView::QV_TabView()
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fSelected(0)
    , fCount(0)
    , fTabHeight(TabHeight())
{
    // All slots start out null, also those past fCount, which no loop over the tabs reads.
    for (int32_t i = 0; i < kMaxTabs; ++i) {
        fPages[i] = nullptr;
        fTabWidths[i] = 0;
    }
}

QV_TabView::~QV_TabView()
{
    // The shown page is a child: it leaves the children before the pages go, so the view's
    // own destructor does not delete it a second time.
    while (CountChildren() > 0)
        RemoveChild(ChildAt(0));
    for (int32_t i = 0; i < fCount; ++i) {
        delete fPages[i];
        fPages[i] = nullptr;
    }
}

bool QV_TabView::AddTab(const char* label, QV_View* page)
{
    if (fCount >= kMaxTabs || !page)
        return false;
    fLabels[fCount].Set(label ? label : "");
    fTabWidths[fCount] = TabWidthOf(label);
    // The page is only recorded here. It becomes a child when SelectTab or Layout shows it, and it
    // is never null below fCount, which the loops over the pages rely on.
    fPages[fCount] = page;
    ++fCount;
    return true;
}

void QV_TabView::SelectTab(int32_t index)
{
    if (fCount == 0)
        return;
    fSelected = index < 0 ? 0 : (index >= fCount ? fCount - 1 : index);
    QV_Layer* layer = FindLayer();
    // The focus is dropped while the old page is still attached, so it does not stay on a view
    // that is about to leave the layer.
    if (layer)
        layer->SetFocusView(nullptr);
    // Detached pages stay in fPages and can be shown again. Emptying the children first keeps the
    // selected page the only one.
    while (CountChildren() > 0)
        RemoveChild(ChildAt(0));
    QV_View* page = fPages[fSelected];
    const int32_t room = Width() - 2 * kPageInset;
    // A narrower page is centred: a width of 400 leaves a room of 384, and a page 200 wide goes to
    // 8 + 92 = 100. A page as wide as the room or wider starts at the inset.
    const int32_t x = page->Width() < room ? kPageInset + (room - page->Width()) / 2 : kPageInset;
    page->MoveTo(x, fTabHeight + kPageInset);
    AddChild(page);
    Render();
    // The layer is looked up again after the pages were exchanged, and the focus dropped once
    // more, in case attaching the page set one.
    layer = FindLayer();
    if (layer) {
        layer->SetFocusView(nullptr);
        const QV_Rect bounds = layer->Bounds();
        layer->RedrawRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    } else {
        Invalidate();
    }
}

QV_Point QV_TabView::PreferredSize()
{
    // Starting at 1 gives a view without tabs a size too: 17 wide, and 17 plus the tab height
    // high.
    int32_t widest = 1, tallest = 1;
    for (int32_t i = 0; i < fCount; ++i) {
        widest = std::max(widest, fPages[i]->Width());
        tallest = std::max(tallest, fPages[i]->Height());
    }
    const int32_t width = std::max(TabRowWidth(fTabWidths, fCount) + 2 * kPageInset, widest + 2 * kPageInset);
    return QV_Point(width, tallest + fTabHeight + 2 * kPageInset);
}

void QV_TabView::Layout()
{
    if (fCount == 0)
        return;
    // The pages come first, because PreferredSize reads the widths and heights they have now.
    // SelectTab comes last, because it centres the page in the view's new width.
    for (int32_t i = 0; i < fCount; ++i)
        fPages[i]->Layout();
    const QV_Point size = PreferredSize();
    SetSize(size.x, size.y);
    SelectTab(fSelected);
}

void QV_TabView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_View::MouseDown(x, y, button, modifiers, event);
    const int32_t tab = TabAt(fTabWidths, fCount, kViewRowStart, fTabHeight, x, y);
    if (tab >= 0)
        SelectTab(tab);
}

void QV_TabView::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    graphics->SetBezierTolerance(kTabBezierTolerance);
    graphics->fFont = TabFont();
    graphics->SetSmoothing(true);
    const int32_t right = Width() - 1;
    const int32_t bottom = Height() - 1;
    graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics->FillRect(0, 0, right, bottom);
    const TabRowLook look = { kViewRowStart, kViewBoxTop, IC_TAB_GRADIENT1, IC_TAB_GRADIENT2, IC_TAB_BACKGROUND };
    // The tabs' boxes reach below the row, so the page box has to be drawn after them to cover
    // their lower ends.
    DrawTabRow(*graphics, look, fLabels, fTabWidths, fCount, fSelected, fTabHeight);

    const float radius = static_cast<float>(StandardSpacing());
    const int32_t top = fTabHeight;
    graphics->SetColor(InterfaceColor(IC_TAB_BACKGROUND));
    graphics->FillRoundRect(radius, 1, top + 1, right - 1, bottom);
    // The shadow frame lies one pixel below the outline's top and bottom edges and one pixel
    // inside its sides.
    graphics->SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics->FrameRoundRect(radius, 1, top + 1, right - 1, bottom);
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRoundRect(radius, 0, top, right, bottom - 1);
    if (fSelected >= 0 && fSelected < fCount) {
        // The selected tab opens into the page: its part of the box's top edge goes.
        int32_t left = 0, tabRight = 0;
        TabEdges(fTabWidths, fSelected, kViewRowStart, &left, &tabRight);
        // Smoothing goes off so that the two fills cover exact pixels; blended edges would leave
        // traces of the line.
        graphics->SetSmoothing(false);
        graphics->SetColor(InterfaceColor(IC_WIDGET_SHADOW));
        // Both rows of the top edge are filled, first in the shadow colour and then one column
        // narrower on each side in the page's colour. A first tab 60 wide has edges 8 and 66:
        // shadow over 8 to 67, page over 9 to 66, so columns 8 and 67 carry the tab's sides down
        // into the box.
        graphics->FillRect(left, top, tabRight + 1, top + 1);
        graphics->SetColor(InterfaceColor(IC_TAB_BACKGROUND));
        graphics->FillRect(left + 1, top, tabRight, top + 1);
    }
    QV_View::Render();
}

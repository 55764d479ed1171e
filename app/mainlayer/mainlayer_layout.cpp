// MainLayer: the geometry of the main window: the view area and its canvas views, the docked
// palettes with their title strips, the playback strip and the drawing of the layer's own grey.
#include <algorithm>

#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menubar.h"
#include "lib_kavo/kavoglobals.h"
#include "app/canvas/canvasview.h"
#include "scripting/kavo/kavoview.h"

namespace {

constexpr int32_t kAllSides = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM;

rgb_color Grey(uint8_t level)
{
    return rgb_color { level, level, level, 255 };
}

// The palette when it is docked in the layer.
template <class Palette>
Palette* IfDockedIn(Palette* palette, const QV_Layer* layer)
{
    return palette && palette->DockLayer() == layer ? palette : nullptr;
}

// Edges are inclusive, hence the + 1: left 10 and right 19 make a view 10 wide.
void SetFrame(QV_View* view, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    view->MoveTo(left, top);
    view->SetSize(right - left + 1, bottom - top + 1);
}

} // namespace

ToolWnd* MainLayer::DockedTools() const
{
    KavoWnd* window = MainWindow();
    return window ? IfDockedIn(window->toolPanel, this) : nullptr;
}

StyleWnd* MainLayer::DockedStyle() const
{
    KavoWnd* window = MainWindow();
    return window ? IfDockedIn(window->stylePanel, this) : nullptr;
}

LayerWnd* MainLayer::DockedLayers() const
{
    KavoWnd* window = MainWindow();
    return window ? IfDockedIn(window->layerPanel, this) : nullptr;
}

TimelineWnd* MainLayer::DockedTimeline() const
{
    KavoWnd* window = MainWindow();
    return window ? IfDockedIn(window->timelinePanel, this) : nullptr;
}

// When both are docked, the layer palette speaks for the column. ArrangePalettes gives the two the
// same width, so they share a left edge.
QV_View* MainLayer::RightColumn() const
{
    if (LayerWnd* layers = DockedLayers())
        return layers;
    return DockedStyle();
}

// A 14-pixel line gives 17, no font gives 3. ArrangePalettes leaves this height above a docked
// palette and DrawTitleStrip fills it, so both must take it from here.
int32_t MainLayer::TitleHeight()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_BOLD);
    return (font ? font->LineHeight() : 0) + 3;
}

// The last row the top strips occupy; the free space begins one below, so callers add 1.
int32_t MainLayer::TopReference() const
{
    return KavoGlobals::TopStatusBar ? fStatusBar->Frame().bottom : fToolStrip->Frame().bottom;
}

// The first row past the free space, so callers end at one less. With the status bar on top this
// is the full height.
int32_t MainLayer::BottomReference() const
{
    return KavoGlobals::TopStatusBar ? Height() : fStatusBar->Frame().top;
}

// Works from the frames of the tools, the right column and the playback strip, so those must be in
// place first. Edges are inclusive. With a column at 800 the area ends at 800 - kGutter - 1,
// leaving the kGutter pixels that PaletteEdgeRect covers.
void MainLayer::ViewArea(QV_Rect& area)
{
    ToolWnd* tools = DockedTools();
    area.left = tools ? tools->Frame().right + 1 : 0;
    area.top = TopReference() + 1;
    if (QV_View* column = RightColumn())
        area.right = column->Frame().left - kGutter - 1;
    else
        area.right = Width() - 1;
    area.bottom = fPlaybackStrip->Frame().top - 1;
}

void MainLayer::SetViewLayout(int32_t count)
{
    count = std::clamp(count, 1, 4);
    QV_Rect area;
    ViewArea(area);
    // The old views go away here, so pointers to them kept elsewhere no longer hold. The loop
    // after the switch counts on unused slots of fViews being null.
    DeleteViews();
    fViewCount = count;

    const int32_t left = area.left;
    const int32_t top = area.top;
    const int32_t right = area.right;
    const int32_t bottom = area.bottom;
    // For an area from 0 to 999 the left view ends at 500 - 2 = 498 and the next starts at 498 +
    // kGutter + 1, with kGutter pixels between them. Rows split the same way.
    const int32_t h = (right - left + 1) / 2 + left - 2;
    const int32_t v = (bottom - top + 1) / 2 + top - 2;
    const int32_t after = kGutter + 1;
    const int32_t leftTopBottom = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM;
    const int32_t leftTopRight = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT;
    switch (count) {
    case 1:
        fViews[0] = new CanvasView(fDocument, kAllSides, false, left, top, right, bottom);
        break;
    case 2:
        fViews[0] = new CanvasView(fDocument, leftTopBottom, true, left, top, h, bottom);
        fViews[1] = new CanvasView(fDocument, kAllSides, true, h + after, top, right, bottom);
        break;
    case 3:
        fViews[0] = new CanvasView(fDocument, leftTopRight, true, left, top, right, v);
        fViews[1] = new CanvasView(fDocument, kAllSides, true, left, v + after, right, bottom);
        break;
    default:
        // Slots run row by row: 0 and 1 on top, 2 and 3 below. MoveSplitter and KeepViewsAtMinimum
        // pick neighbours by these positions.
        fViews[0] = new CanvasView(fDocument, FOLLOW_LEFT | FOLLOW_TOP, true, left, top, h, v);
        fViews[1] = new CanvasView(fDocument, leftTopRight, true, h + after, top, right, v);
        fViews[2] = new CanvasView(fDocument, leftTopBottom, true, left, v + after, h, bottom);
        fViews[3] = new CanvasView(fDocument, kAllSides, true, h + after, v + after, right, bottom);
        break;
    }
    // Layout 3 is two views stacked.
    for (KavoView* view : fViews) {
        if (!view)
            continue;
        view->SetTool(fActiveTool);
        AddView(view);
    }
    fActiveView = fViews[0];
    if (fActiveView->AcceptsFocus())
        SetFocusView(fActiveView);
}

void MainLayer::RedrawViews()
{
    if (DocumentRendering())
        return;
    for (KavoView* view : fViews) {
        if (view)
            view->DrawMe();
    }
}

int32_t MainLayer::MaxTimelineHeight()
{
    if (!DockedTimeline())
        return 10000;
    const int32_t title = TitleHeight();
    // What the strips and the timeline's own title leave over. A layer 900 high with strips of 100
    // together and a title of 17 leaves 900 - 100 - 17 - 6 = 777.
    int32_t height = Height() - fMenuBar->Height() - fToolStrip->Height() - fStatusBar->Height() -
                     fPlaybackStrip->Height() - title - 6;
    ToolWnd* tools = DockedTools();
    // The style palette counts here only when the layer palette isn't docked: beside docked layers
    // the timeline stops short of the right column. With tools 400 high as the tallest and a title
    // of 17, a height of 777 falls to 357.
    StyleWnd* style = DockedLayers() ? nullptr : DockedStyle();
    if (tools || style) {
        const int32_t tallest = std::max(tools ? tools->Height() : 0, style ? style->Height() : 0);
        height -= tallest + title + 3;
    }
    return height;
}

QV_Rect MainLayer::PaletteEdgeRect()
{
    QV_View* column = RightColumn();
    if (!column)
        return NoPaletteEdge();
    StyleWnd* style = DockedStyle();
    QV_Rect edge;
    edge.left = column->Frame().left - kGutter;
    edge.right = column->Frame().left - 1;
    edge.top = (style ? style->Frame().bottom : TopReference()) + 1;
    edge.bottom = DockedTimeline() ? BottomReference() - 1 : fPlaybackStrip->Frame().top - 1;
    return edge;
}

void MainLayer::CenterPlaybackControls()
{
    QV_Rect area;
    ViewArea(area);
    const int32_t areaWidth = area.right - area.left + 1;
    // The area is in layer coordinates but the row sits inside the strip, so the strip's left is
    // taken off. An area from 60 to 859 and a row 200 wide give 60 + (800 - 200) / 2 = 360 before
    // that.
    const int32_t left = area.left + (areaWidth - fPlaybackRow->Width()) / 2 - fPlaybackStrip->Frame().left;
    fPlaybackRow->MoveTo(left, fPlaybackRow->Frame().top);
}

// The order matters: the layer palette reads the bottom of the style palette and the top of the
// playback strip, and ViewArea reads the frames of tools, column and strip. The argument isn't
// used; the whole layout is done again.
void MainLayer::ArrangePalettes(QV_View*)
{
    const int32_t title = TitleHeight();
    const int32_t topRef = TopReference();
    const int32_t bottomRef = BottomReference();
    const int32_t width = Width();
    // With a reference of 50 and a title of 17 the palette starts at 68, and rows 51 to 67 stay
    // free for the title.
    const int32_t paletteTop = topRef + title + 1;

    if (ToolWnd* tools = DockedTools())
        tools->MoveTo(0, paletteTop);

    LayerWnd* layers = DockedLayers();
    int32_t columnTop = topRef;
    int32_t columnWidth = layers ? layers->Width() : 0;
    if (StyleWnd* style = DockedStyle()) {
        int32_t styleWidth = StyleWnd::RightColumnWidth();
        if (layers) {
            // Layers are widened here when narrower than the style palette needs, not narrowed.
            // The style palette then takes their width.
            if (layers->Width() < styleWidth)
                layers->SetSize(styleWidth, layers->Height());
            styleWidth = layers->Width();
        }
        style->SetSize(styleWidth, style->Height());
        style->MoveTo(width - styleWidth, paletteTop);
        columnTop = style->Frame().bottom;
        columnWidth = styleWidth;
    }

    const int32_t stripHeight = fPlaybackStrip->Height();
    TimelineWnd* timeline = DockedTimeline();
    if (timeline) {
        const int32_t height = std::min(timeline->Height(), MaxTimelineHeight());
        const int32_t timelineWidth = layers ? width - columnWidth - kGutter : width;
        // With a bottom reference of 700 and a height of 150 the timeline takes rows 550 to 699. A
        // title of 17 then has rows 533 to 549, and the playback strip ends at 532.
        SetFrame(timeline, 0, bottomRef - height, timelineWidth - 1, bottomRef - 1);
        const int32_t stripBottom = timeline->Frame().top - title - 1;
        const int32_t stripWidth = layers ? width - layers->Width() - kGutter : width;
        SetFrame(fPlaybackStrip, 0, stripBottom - stripHeight + 1, stripWidth - 1, stripBottom);
    } else {
        SetFrame(fPlaybackStrip, 0, bottomRef - stripHeight, width - 1, bottomRef - 1);
    }

    if (layers) {
        const int32_t top = columnTop + title + 1;
        // With a timeline, it and the strip stop beside the column, so the layers can reach the
        // bottom. Without one the strip runs the full width and the layers must end above it.
        const int32_t bottom = timeline ? bottomRef - 1 : fPlaybackStrip->Frame().top - 1;
        SetFrame(layers, width - layers->Width(), top, width - 1, bottom);
    }

    // A single view is resized in place. Several are deleted and created anew by SetViewLayout, so
    // the splitters return to the middle and the first view becomes active.
    if (fViewCount == 1 && fViews[0]) {
        QV_Rect area;
        ViewArea(area);
        SetFrame(fViews[0], area.left, area.top, area.right, area.bottom);
    } else if (fViewCount > 1) {
        SetViewLayout(fViewCount);
    }
    CenterPlaybackControls();
}

void MainLayer::ArrangePalettesAll()
{
    ArrangePalettes(nullptr);
}

void MainLayer::PanelDocked(QV_Handler* panel)
{
    ArrangePalettes(dynamic_cast<QV_View*>(panel));
}

void MainLayer::PanelUndocked(QV_Handler*)
{
    // The panel no longer counts as docked: its place goes to the others.
    ArrangePalettesAll();
}

void MainLayer::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_Layer::Resized(oldWidth, oldHeight, newWidth, newHeight);
    // The window sets the frame after this returns; the view area needs the new size now.
    fFrame.right = fFrame.left + newWidth - 1;
    fFrame.bottom = fFrame.top + newHeight - 1;
    CenterPlaybackControls();
    KeepViewsAtMinimum();
}

// A direction the layout doesn't split leaves both lists empty, and no view moves.
void MainLayer::MoveSplitter(bool vertical, int32_t position)
{
    // The views before the gap and after it, by layout.
    KavoView* before[2] = {};
    KavoView* after[2] = {};
    if (fViewCount == 4) {
        before[0] = fViews[0];
        before[1] = vertical ? fViews[2] : fViews[1];
        after[0] = vertical ? fViews[1] : fViews[2];
        after[1] = fViews[3];
    } else if ((fViewCount == 2 && vertical) || (fViewCount == 3 && !vertical)) {
        before[0] = fViews[0];
        after[0] = fViews[1];
    }
    // The position is the middle of the gap. With a gutter of 5 the margin is 3: position 500 ends
    // the first view at 497 and starts the next at 503, leaving 498 to 502.
    const int32_t margin = kGutter / 2 + 1;
    for (KavoView* view : before) {
        if (!view)
            continue;
        const QV_Rect frame = view->Frame();
        if (vertical)
            SetFrame(view, frame.left, frame.top, position - margin, frame.bottom);
        else
            SetFrame(view, frame.left, frame.top, frame.right, position - margin);
    }
    for (KavoView* view : after) {
        if (!view)
            continue;
        const QV_Rect frame = view->Frame();
        if (vertical)
            SetFrame(view, position + margin, frame.top, frame.right, frame.bottom);
        else
            SetFrame(view, frame.left, position + margin, frame.right, frame.bottom);
    }
}

void MainLayer::KeepViewsAtMinimum()
{
    const int32_t margin = kGutter / 2 + 1;
    for (bool vertical : { true, false }) {
        // The first view and the one across the gap; the layouts 2 and 3 split one way only.
        KavoView* second = nullptr;
        if (fViewCount == 4)
            second = vertical ? fViews[1] : fViews[2];
        else if ((fViewCount == 2 && vertical) || (fViewCount == 3 && !vertical))
            second = fViews[1];
        if (!second || !fViews[0])
            continue;
        const QV_Rect a = fViews[0]->Frame();
        const QV_Rect b = second->Frame();
        const int32_t start = vertical ? a.left : a.top;
        const int32_t span = (vertical ? b.right : b.bottom) - start + 1;
        int32_t firstExtent = vertical ? a.right - a.left + 1 : a.bottom - a.top + 1;
        const int32_t secondExtent = vertical ? b.right - b.left + 1 : b.bottom - b.top + 1;
        // The first view has priority. Take a minimum of 100, a gutter of 5 and views at 0 to 349
        // and 355 to 389: the second has 35, so the first becomes 390 - 5 - 100 = 285 and the
        // second starts at 290. If the span can't hold both, max keeps the first at its minimum.
        if (firstExtent < kMinViewExtent)
            firstExtent = kMinViewExtent;
        else if (secondExtent < kMinViewExtent)
            firstExtent = std::max(kMinViewExtent, span - kGutter - kMinViewExtent);
        else
            continue;
        MoveSplitter(vertical, start + firstExtent - 1 + margin);
    }
}

void MainLayer::DrawTitleStrip(QV_Graphics& graphics, QV_View* palette)
{
    const QV_Rect frame = palette->Frame();
    const int32_t top = frame.top - TitleHeight();
    const int32_t rule = frame.top - 1;
    graphics.DrawBevelBox(0.0f, true, Grey(0xDF), Grey(0xAA), frame.left, top, frame.right, rule - 1);
    graphics.SetColor(Grey(0x7B));
    graphics.FillRect(frame.left, rule, frame.right, rule);
    auto* panel = dynamic_cast<QV_DockingView*>(palette);
    QV_Font* font = InterfaceFont(FONT_ROLE_BOLD);
    if (!panel || !font)
        return;
    graphics.fFont = font;
    const QV_Rect textRect(frame.left + 4, top + 1, frame.right - 4, rule - 1);
    // The light copy goes first, one pixel right and down, so the black text lies over it and
    // looks engraved.
    graphics.SetColor(Grey(0xCC));
    graphics.DrawTextInRect(panel->fTitle.Buffer(),
                            QV_Rect(textRect.left + 1, textRect.top + 1, textRect.right + 1, textRect.bottom + 1),
                            QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
    graphics.SetColor(Grey(0x00));
    graphics.DrawTextInRect(panel->fTitle.Buffer(), textRect, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
}

void MainLayer::RenderViews()
{
    // The back image keeps the last composed picture while a render thread draws the document.
    if (DocumentRendering())
        return;
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics) {
        QV_Layer::RenderViews();
        return;
    }
    graphics->Clear(Grey(0xCF));

    const QV_Rect edge = PaletteEdgeRect();
    if (RightColumn()) {
        const uint8_t lines[4] = { 0x7B, 0xE4, 0xCC, 0xA3 };
        for (int32_t i = 0; i < 4; ++i) {
            graphics->SetColor(Grey(lines[i]));
            graphics->FillRect(edge.left + i, edge.top, edge.left + i, edge.bottom);
        }
    }

    QV_Rect area;
    ViewArea(area);
    graphics->SetColor(Grey(0x7B));
    graphics->FrameRect(area.left, area.top, area.right, area.bottom);

    // Raised lines down the middle of each gap: dark against the views, light, then shadow.
    const uint8_t gutter[kGutter] = { 0x7B, 0xE4, 0xCF, 0xA3, 0x7B };
    const bool vertical = fViewCount == 2 || fViewCount == 4;
    const bool horizontal = fViewCount == 3 || fViewCount == 4;
    if (vertical && fViews[0]) {
        // Taken from the first view's frame, so the lines follow the gap after a splitter move.
        const int32_t start = fViews[0]->Frame().right + 1;
        for (int32_t i = 0; i < kGutter; ++i) {
            graphics->SetColor(Grey(gutter[i]));
            graphics->FillRect(start + i, area.top, start + i, area.bottom);
        }
    }
    if (horizontal && fViews[0]) {
        const int32_t start = fViews[0]->Frame().bottom + 1;
        for (int32_t i = 0; i < kGutter; ++i) {
            graphics->SetColor(Grey(gutter[i]));
            graphics->FillRect(area.left, start + i, area.right, start + i);
        }
    }

    for (QV_View* palette : { static_cast<QV_View*>(DockedTools()), static_cast<QV_View*>(DockedStyle()),
                              static_cast<QV_View*>(DockedLayers()), static_cast<QV_View*>(DockedTimeline()) }) {
        if (palette)
            DrawTitleStrip(*graphics, palette);
    }
    // Comes last so that the children are drawn over the grey, the lines and the titles.
    QV_Layer::RenderViews();
}

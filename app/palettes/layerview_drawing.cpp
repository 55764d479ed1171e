// LayerView: drawing the rows and the drop indicator, and scrolling a row into view.
#include "app/palettes/layerview.h"

#include <algorithm>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// A layer drawn faded loses this much of every pixel's alpha.
constexpr int32_t kFadeAmount = -192;
constexpr rgb_color kFlatDot{ 192, 0, 0, 255 };
constexpr rgb_color kDropLine{ 255, 0, 0, 255 };
// The low alpha lets the row under the highlight show through.
constexpr rgb_color kDropHighlight{ 255, 0, 0, 64 };

// A weighted mean per channel, always opaque. With weights 2 and 1, channel values of 200 and 80
// give (400 + 80) / 3 = 160. The weights must not add up to zero.
rgb_color Mix(const rgb_color& a, int32_t aWeight, const rgb_color& b, int32_t bWeight)
{
    const int32_t total = aWeight + bWeight;
    auto channel = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * aWeight + y * bWeight) / total); };
    return rgb_color{ channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255 };
}

rgb_color DimText()
{
    return Mix(InterfaceColor(IC_TEXT), 1, InterfaceColor(IC_DISABLED_TEXT), 1);
}

// Null counts as not expanded, so callers may pass a parent that does not exist.
bool IsExpandedGroup(const KavoLayer* layer)
{
    auto* group = layer && layer->IsGroupType() ? dynamic_cast<const GroupLayer*>(layer) : nullptr;
    return group && group->IsExpanded();
}

void DrawPicture(QV_Graphics& graphics, const QV_BaseImage& picture, int32_t x, int32_t y, bool faded)
{
    QV_PixelBuffer pixels;
    if (picture.GetPixelBuffer(pixels) != 0)
        return;
    if (faded)
        graphics.DrawImageFaded(pixels, static_cast<float>(x), static_cast<float>(y), kFadeAmount);
    else
        graphics.DrawImageAlpha(pixels, static_cast<float>(x), static_cast<float>(y), false);
}

} // namespace

// One pass both measures and paints. The rows set fRowCount and fContentWidth, the view is then
// fitted to them, and only after that is a row scrolled into view, because the scroll limit
// depends on the new height. Without graphics the measuring still happens. Without a document only
// the base class renders and the requested layer is ignored.
void LayerView::Redraw(KavoLayer* show)
{
    const int32_t oldRows = fRowCount;
    const int32_t oldWidth = fContentWidth;
    QV_Graphics* graphics = PrepareGraphics();
    // Rows outside the part of the view that shows are measured, not painted.
    int32_t bandTop = 0, bandBottom = -1;
    QV_Rect visible;
    if (graphics && VisibleRect(visible)) {
        const QV_Rect frame = WindowRect();
        // Subtracting the view's top turns window coordinates into view coordinates: with the
        // view's top at -40 and the visible part starting at 10, the band starts at 50.
        bandTop = visible.top - frame.top;
        bandBottom = visible.bottom - frame.top;
        graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
        graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    }
    if (!fDocument) {
        QV_View::Render();
        return;
    }
    // DrawRow adds to both values, so they restart at each pass; otherwise the rows of earlier
    // passes would be counted too. Four row heights are the least width.
    fRowCount = 0;
    fContentWidth = 4 * fRowHeight;
    for (const Row& row : Rows())
        DrawRow(graphics, row, bandTop, bandBottom);
    if (graphics && fPressed)
        DrawDropIndicator(*graphics);
    // The view is at least as wide as the viewport, so row backgrounds reach its right edge even
    // when all names are short.
    if (fScroller)
        fContentWidth = std::max(fContentWidth, fScroller->ViewportBounds().right + 1);
    if (fRowCount != oldRows || fContentWidth != oldWidth)
        FitContent();
    if (show)
        ScrollIntoView(show);
    // The name field, while a rename is open.
    QV_View::Render();
}

// The columns are the eye, the triangle, the type picture and the name. With a margin of 5, an eye
// 16 wide, a triangle 10 wide, a picture 16 wide and no indentation, they start at 5, 26, 41 and
// 62. Rows without a triangle keep its space, so names at one depth line up for pictures of equal
// width.
void LayerView::DrawRow(QV_Graphics* graphics, const Row& row, int32_t bandTop, int32_t bandBottom)
{
    KavoLayer* layer = row.layer;
    const QV_BaseImage* type = TypePicture(layer);
    const int32_t triangleX = 2 * fMargin + IconWidth() + row.indent;
    const int32_t typeX = triangleX + TriangleWidth() + fMargin;
    const int32_t nameX = typeX + (type ? type->Width() + fMargin : fMargin);
    QV_Font* font = NameFont(layer);
    const char* name = layer->Name();
    // Measuring comes before the band test, so rows scrolled out of sight still count towards the
    // view's width and height.
    fContentWidth = std::max(fContentWidth, nameX + (font ? font->TextWidth(name) : 0) + fMargin);
    ++fRowCount;
    const int32_t top = row.top;
    const int32_t bottom = top + fRowHeight - 1;
    if (!graphics || bottom < bandTop || top > bandBottom)
        return;

    DrawRowBackground(*graphics, layer, top);
    DrawVisibilityBox(*graphics, layer, top);
    if (layer->IsGroupType()) {
        const QV_BaseImage* triangle = IsExpandedGroup(layer) ? fExpanded : fUnexpanded;
        DrawPicture(*graphics, *triangle, triangleX, top + fRowHeight / 2 - triangle->Height() / 2, false);
    }
    const bool current = layer == fDocument->fSelLayer;
    const bool shown = layer->IsVisibleAtFrame(fDocument, false, true, -1);
    const int32_t typeY = type ? top + fRowHeight / 2 - type->Height() / 2 : top;
    if (type)
        DrawPicture(*graphics, *type, typeX, typeY, !shown);

    // Being current takes precedence over the dim color, so a hidden current layer keeps its
    // selected text color and only its picture fades.
    rgb_color color = InterfaceColor(IC_TEXT);
    if (current)
        color = InterfaceColor(IC_SELECTED_TEXT);
    else if (layer->IsRenderOnly() || layer->IsEditOnly() || !shown)
        color = DimText();
    if (font) {
        graphics->fFont = font;
        graphics->SetColor(color);
        graphics->DrawTextInRect(name, QV_Rect(nameX, top, Width() - 1, bottom), QV_Graphics::TEXT_LEFT,
                                 QV_Graphics::TEXT_CENTERED);
    }
    // The mark is three pixels square, as rectangles include their last row and column. It is
    // painted after the type picture, which would otherwise cover it.
    const int32_t kind = layer->LayerType();
    if ((kind == LT_VECTOR || kind == LT_IMAGE) && layer->IsFlat()) {
        graphics->SetColor(kFlatDot);
        graphics->FillRect(typeX, typeY, typeX + 2, typeY + 2);
    }
}

void LayerView::DrawRowBackground(QV_Graphics& graphics, const KavoLayer* layer, int32_t top)
{
    const int32_t right = Width() - 1;
    const int32_t bottom = top + fRowHeight - 1;
    const float radius = static_cast<float>(FontScaleUnit());
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    // The current layer gets the full selection color, the others in the selection a blend of two
    // parts selection to one part fill, which tells the two apart.
    if (layer == fDocument->fSelLayer || layer->SecondarySelection()) {
        const rgb_color selection = InterfaceColor(IC_SELECTION);
        graphics.SetColor(layer == fDocument->fSelLayer ? selection : Mix(selection, 2, fill, 1));
        graphics.FillRoundRect(radius, 0, top, right, bottom);
    } else {
        graphics.DrawBevelBox(radius, true, fill, Mix(fill, 1, InterfaceColor(IC_WIDGET_SHADOW), 1), 0, top, right,
                              bottom);
    }
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRoundRect(radius, 0, top, right, bottom);
}

// A square sunken frame for the eye at the left edge, whatever the row's depth.
void LayerView::DrawVisibilityBox(QV_Graphics& graphics, const KavoLayer* layer, int32_t top)
{
    const int32_t w = fVisibleIcon->Width();
    const int32_t h = fVisibleIcon->Height();
    const int32_t m = fMargin;
    // The eye is centered in the row: for a top of 42, rows of 21 and an eye 16 high it starts at
    // 42 + 10 - 8 = 44. The frame lies one pixel outside it.
    const int32_t y0 = top + fRowHeight / 2 - h / 2;
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    graphics.FillRect(m - 1, y0 - 1, m + w, y0 + h);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(m - 1, y0 - 1, m + w, y0 + h);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FillRect(m, y0, m + w - 1, y0);
    graphics.FillRect(m, y0, m, y0 + h - 1);
    graphics.SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
    graphics.FillRect(m + 1, y0 + h - 1, m + w - 1, y0 + h - 1);
    graphics.FillRect(m + w - 1, y0 + 1, m + w - 1, y0 + h - 1);
    // This asks for the layer's own switch, while DrawRow fades the picture by visibility at the
    // frame, so an eye can stand beside a faded picture.
    if (layer->IsVisible())
        DrawPicture(graphics, *fVisibleIcon, m, y0, false);
}

// Shows where Drop would put the layers, so its half-row test and its choice of group have to
// match those in Drop and DropLayer. Below the last row the line lies under that row. Over the
// pressed row nothing is drawn, which also keeps a plain click free of marks.
void LayerView::DrawDropIndicator(QV_Graphics& graphics)
{
    const std::vector<Row> rows = Rows();
    if (rows.empty())
        return;
    const Hit hit = HitTest(fDragPoint.x, fDragPoint.y);
    int32_t edge = hit.top + fRowHeight;
    if (hit.layer) {
        if (hit.layer == fPressedLayer)
            return;
        KavoLayer* parent = hit.layer->Parent();
        const bool parentShows = parent && parent != fPressedLayer && IsExpandedGroup(parent);
        // With rows of 21 and a top of 42, y up to 52 counts as the upper half and 53 onwards as
        // the lower.
        if (fDragPoint.y < hit.top + fRowHeight / 2 + 1) {
            if (parentShows)
                HighlightRow(graphics, rows, parent);
            edge = hit.top;
        } else if (IsExpandedGroup(hit.layer)) {
            // The lower half of an expanded group means into the group, so the group itself lights
            // up rather than its parent.
            HighlightRow(graphics, rows, hit.layer);
        } else if (parentShows) {
            HighlightRow(graphics, rows, parent);
        }
    }
    // A line two pixels thick ending in arrow ticks at both sides.
    const int32_t right = Width() - 1;
    graphics.SetColor(kDropLine);
    graphics.FillRect(0, edge - 1, right, edge);
    // The ticks narrow inwards around the line: 8 pixels high at the outer column, then 6, then 4.
    for (int32_t inset = 0; inset < 3; ++inset) {
        graphics.FillRect(inset, edge - 4 + inset, inset, edge + 3 - inset);
        graphics.FillRect(right - inset, edge - 4 + inset, right - inset, edge + 3 - inset);
    }
}

void LayerView::HighlightRow(QV_Graphics& graphics, const std::vector<Row>& rows, const KavoLayer* layer)
{
    const Row* row = FindRow(rows, layer);
    if (!row)
        return;
    graphics.SetColor(kDropHighlight);
    graphics.FillRect(0, row->top, Width() - 1, row->top + fRowHeight - 1);
}

const QV_BaseImage* LayerView::TypePicture(KavoLayer* layer) const
{
    const int32_t type = layer->LayerType();
    // The range check keeps the index inside the picture table; a type without a picture yields
    // null, which DrawRow allows for.
    if (type < LT_VECTOR || type > LT_PATCH)
        return nullptr;
    if (type == LT_VECTOR) {
        auto* vector = dynamic_cast<MeshLayer*>(layer);
        if (vector && vector->f3DMode != VECTOR3D_NONE)
            return fConverted3D;
    }
    return fTypePictures[type - LT_VECTOR];
}

QV_Font* LayerView::NameFont(const KavoLayer* layer) const
{
    // The current layer's name is set larger and so measures wider, which means that a change of
    // current layer can change the content width.
    if (layer == fDocument->fSelLayer)
        return LargeInterfaceFont(FONT_ROLE_PLAIN);
    return InterfaceFont(layer->IsRenderOnly() ? FONT_ROLE_ITALIC : FONT_ROLE_PLAIN);
}

void LayerView::ScrollIntoView(const KavoLayer* layer)
{
    const QV_Rect row = RowRect(layer);
    // A layer without a row gives the rectangle at -10, which the test for a negative top catches.
    if (!fScroller || row.top < 0)
        return;
    const QV_Rect viewport = fScroller->ViewportBounds();
    const int32_t scroll = fScroller->fScrollY;
    // A row that shows even in part stays where it is, so the list does not jump under the
    // pointer.
    if (row.bottom - scroll >= viewport.top && row.top - scroll <= viewport.bottom)
        return;
    // The scroll stops where the view's end meets the viewport's: a view 420 high in a viewport of
    // 200 scrolls at most 220, so a row at 300 is not brought right to the top.
    const int32_t maximum = std::max(0, Height() - (viewport.bottom + 1));
    MoveTo(Origin().x, -std::min(row.top, maximum));
    fScroller->UpdateScrollBars();
    fScroller->SendWhat(kVerticalScrollChanged);
}

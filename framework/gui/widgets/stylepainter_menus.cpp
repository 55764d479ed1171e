// StylePainter: the look of menus and menu bars.
#include "framework/gui/widgets/stylepainter.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_menubar.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Where a label starts inside its item, and how far inside the item a separator's groove runs.
const int32_t kLabelIndent = 16;
const int32_t kGrooveInset = 8;
// The grooves between columns stop this far from the menu's top and bottom.
const int32_t kColumnGrooveInset = 4;

// Puts the context's colour, font and pen back when a painter operation ends.
class StateKeeper {
public:
    // Items change the font, pen width and shape smoothing as they are drawn, so the keeper must
    // exist before the first drawing call.
    explicit StateKeeper(QV_Graphics& graphics)
        : fGraphics(graphics)
        , fColor(graphics.fColor)
        , fFont(graphics.fFont)
        , fPenWidth(graphics.fPenWidth)
        , fAntialiased(graphics.fAntialiasedShapes)
    {
    }
    ~StateKeeper()
    {
        fGraphics.SetColor(fColor);
        fGraphics.fFont = fFont;
        fGraphics.SetPenWidth(static_cast<float>(fPenWidth));
        fGraphics.fAntialiasedShapes = fAntialiased;
    }
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

private:
    QV_Graphics& fGraphics;
    rgb_color fColor;
    // The font is only borrowed: the pointer is put back, never freed here.
    QV_Font* fFont;
    int32_t fPenWidth;
    bool fAntialiased;
};

// The colour is left at the outline's, so callers must set their text colour after this call, not
// before.
void DrawHighlight(QV_Graphics& graphics, const QV_Rect& rect)
{
    const float radius = static_cast<float>(FontScaleUnit());
    graphics.SetColor(InterfaceColor(IC_SELECTION));
    graphics.FillRoundRect(radius, rect.left, rect.top, rect.right, rect.bottom);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRoundRect(radius, rect.left, rect.top, rect.right, rect.bottom);
}

// The shadow line on the middle row and the highlight line just below it together look like an
// engraved groove.
void DrawSeparator(QV_Graphics& graphics, const QV_Rect& rect, int32_t middle)
{
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.DrawHLine(rect.left + kGrooveInset, rect.right - kGrooveInset, middle);
    graphics.SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
    graphics.DrawHLine(rect.left + kGrooveInset, rect.right - kGrooveInset, middle + 1);
}

// The tick takes the current colour, which DrawItem has set for the label. For left = 0 and middle
// = 10 it runs from (2, 11) through (4, 13) to (10, 7), inside the 16 pixels the label leaves
// free.
void DrawCheckMark(QV_Graphics& graphics, int32_t left, int32_t middle)
{
    graphics.SetPenWidth(2.0f);
    graphics.MoveTo(left + 2, middle + 1);
    graphics.LineTo(left + 4, middle + 3);
    graphics.LineTo(left + 10, middle - 3);
    // Later items expect a pen one pixel wide; the caller's own width returns only when the
    // StateKeeper ends.
    graphics.SetPenWidth(1.0f);
}

void DrawSubmenuArrow(QV_Graphics& graphics, const QV_Rect& rect)
{
    const int32_t height = rect.bottom - rect.top + 1;
    // The division is done in integers, so the arrow grows in whole pixels. An item 20 high gives
    // s = 2 and a centre 10 pixels in from the right edge and 10 below the top; the tip then
    // points right, 2 pixels beyond that centre.
    const float s = static_cast<float>(height / 10);
    const float cx = static_cast<float>(rect.right - height / 2);
    const float cy = static_cast<float>(rect.top + height / 2);
    graphics.SetAntialiasedShapes(false);
    graphics.BeginShape();
    graphics.AddLine(cx - s, cy - s, cx + s, cy);
    graphics.AddLine(cx + s, cy, cx - s, cy + s);
    graphics.AddLine(cx - s, cy + s, cx - s, cy - s);
    graphics.EndShape();
}

// The order matters: the highlight goes underneath, then the label sets the colour that the
// shortcut, tick and arrow reuse.
void DrawItem(QV_Graphics& graphics, const QV_Menu& menu, int32_t index)
{
    const QV_Rect rect = menu.ItemRect(index);
    const int32_t middle = rect.top + (rect.bottom - rect.top + 1) / 2;
    // Being the menu's highlighted index is not enough; the menu must also be showing its
    // highlight at the moment.
    const bool highlighted = index == menu.Highlight() && menu.HighlightShown();
    if (highlighted)
        DrawHighlight(graphics, rect);
    const QV_String label = menu.LabelAt(index);
    // An empty label marks a separator. Returning here means that its shortcut, check mark and
    // submenu are not looked at.
    if (label.IsEmpty()) {
        DrawSeparator(graphics, rect, middle);
        return;
    }
    const rgb_color& color =
        InterfaceColor(highlighted ? IC_SELECTED_TEXT : menu.IsEnabledAt(index) ? IC_TEXT : IC_DISABLED_TEXT);
    graphics.SetColor(color);
    QV_Font* font = menu.Font();
    graphics.fFont = font;
    const int32_t ascent = font ? font->Ascent() : 0;
    // Half the ascent below the middle centres the letters on the row: middle = 10 and an ascent
    // of 12 put the text at 16. Without a font the ascent counts as 0 and the text sits on the
    // middle row.
    graphics.MoveTo(rect.left + kLabelIndent, middle + ascent / 2);
    graphics.DrawText(label.Buffer(), QV_Graphics::TEXT_LEFT);
    // A zero character means the item has no shortcut. The plain font set here stays in the
    // context, which is harmless to the next item because it sets the menu's font again before its
    // label.
    if (const char shortcut = menu.ShortcutAt(index)) {
        graphics.fFont = InterfaceFont(FONT_ROLE_PLAIN);
        const QV_String text = QV_Menu::ShortcutText(shortcut, menu.ModifiersAt(index));
        graphics.DrawTextInRect(text.Buffer(), rect, QV_Graphics::TEXT_RIGHT, QV_Graphics::TEXT_CENTERED);
    }
    if (menu.IsCheckedAt(index))
        DrawCheckMark(graphics, rect.left, middle);
    if (menu.SubmenuAt(index))
        DrawSubmenuArrow(graphics, rect);
}

} // namespace

void StylePainter::PaintMenu(QV_Graphics& graphics, const QV_Menu& menu)
{
    StateKeeper keeper(graphics);
    const QV_Rect bounds = menu.Bounds();
    graphics.SetColor(InterfaceColor(IC_WIDGET_FILL));
    graphics.FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // Counting starts at 1 because grooves lie only between columns; a menu of one column has
    // none. With columns 100 wide the first groove has its shadow at x = 99 and its highlight at x
    // = 100.
    for (int32_t column = 1; column < menu.ColumnCount(); ++column) {
        const int32_t x = column * menu.ColumnWidth();
        graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
        graphics.DrawVLine(bounds.top + kColumnGrooveInset, bounds.bottom - kColumnGrooveInset, x - 1);
        graphics.SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
        graphics.DrawVLine(bounds.top + kColumnGrooveInset, bounds.bottom - kColumnGrooveInset, x);
    }
    // Items are painted after the background and grooves, so a highlight lies on top of them.
    for (int32_t i = 0; i < menu.CountItems(); ++i)
        DrawItem(graphics, menu, i);
}

void StylePainter::PaintMenuBar(QV_Graphics& graphics, const QV_MenuBar& bar)
{
    StateKeeper keeper(graphics);
    const QV_Rect bounds = bar.Bounds();
    graphics.DrawBevelBox(0.0f, true, InterfaceColor(IC_BUTTON_GRADIENT1), InterfaceColor(IC_BUTTON_GRADIENT2),
                          bounds.left, bounds.top, bounds.right, bounds.bottom);
    graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics.FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // The rounded frame shares its bounds with the square one, so the two differ only at the
    // corners, where the rounded one cuts inside.
    graphics.FrameRoundRect(static_cast<float>(FontScaleUnit()), bounds.left, bounds.top, bounds.right,
                            bounds.bottom);
    for (int32_t i = 0; i < bar.CountMenus(); ++i) {
        const QV_Menu* menu = bar.MenuAt(i);
        const QV_Rect rect = bar.TitleRect(i);
        // A menu without a title text is shown by its picture. This branch ends before the test
        // for the open menu, so a picture looks the same whether its menu is open or not.
        if (menu->Title().IsEmpty()) {
            QV_PixelBuffer picture;
            // A picture that can't be read leaves its place empty, and the loop goes on to the
            // next menu.
            if (menu->TitlePicture().GetPixelBuffer(picture) != 0)
                continue;
            const int32_t x = rect.left + (rect.right - rect.left + 1 - picture.width) / 2;
            const int32_t y = rect.top + (rect.bottom - rect.top + 1 - picture.height) / 2;
            graphics.DrawImageAlpha(picture, static_cast<float>(x), static_cast<float>(y), false);
            continue;
        }
        QV_Rect textRect = rect;
        // An open index that matches no menu leaves every title in its normal look.
        if (i == bar.OpenIndex()) {
            DrawHighlight(graphics, rect);
            graphics.SetColor(InterfaceColor(IC_SELECTED_TEXT));
            // Only the text moves, 2 pixels right and 1 down; the highlight keeps the title's own
            // rectangle.
            textRect = QV_Rect(rect.left + 2, rect.top + 1, rect.right + 2, rect.bottom + 1);
        } else {
            graphics.SetColor(InterfaceColor(IC_TEXT));
        }
        graphics.DrawTextInRect(menu->Title().Buffer(), textRect, QV_Graphics::TEXT_CENTERED,
                                QV_Graphics::TEXT_CENTERED);
    }
}

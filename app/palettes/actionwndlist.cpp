// ActionList: the rows of the actions window, their drawing, selection and scrolling.
#include "app/palettes/actionwndlist.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Shows the mainline as row 0 and the selected layer's actions from row 1, so action i is in row i
// + 1. RefreshRows rebuilds the rows and keys from the document; Select, the mouse and the scroll
// bar then change only fSelection and fScrollOffset, from which Draw paints. The selected row and
// the active row are separate: the first is what commands work on, the second is the action the
// layer is in. Clicks do not edit anything here but send codes 5205, 5206 and 5207, which
// ActionWnd handles.
constexpr int32_t kFollowAll = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM;
constexpr int32_t kInset = 4;

} // namespace

ActionList::ActionList()
    : QV_BaseWidget(kFollowAll, true)
    , fActivePicture(GetResourceImage("active_action"))
{
    // The bar reports its moves with code -1011, which HandleMessage turns into the scroll offset.
    // It stays disabled until AddRow finds enough rows.
    fScrollBar = new QV_ScrollBar(true, Height(), -1011, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fScrollBar->MoveTo(Width() - fScrollBar->Width(), 0);
    fScrollBar->SetMaximum(0);
    fScrollBar->Enable(false);
    AddChild(fScrollBar);
}

void ActionList::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == -1011) {
        // The bar's value is clamped again, so the offset stays within what the present rows and
        // height allow.
        fScrollOffset = std::clamp(fScrollBar->fValue, 0, ScrollRange());
        Redraw(true);
        return;
    }
    QV_BaseWidget::HandleMessage(message);
}

void ActionList::SetSizeQuietly(int32_t width, int32_t height)
{
    // Frame edges are inclusive: width 100 at left 10 gives right 109. Resized is not called from
    // here, so the scroll steps stay as they were.
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
}

void ActionList::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_BaseWidget::Resized(oldWidth, oldHeight, newWidth, newHeight);
    fScrollBar->fArrowStep = RowHeight();
    // A page is one row less than the height, so a row of the old view stays visible; the step
    // never falls below 1.
    fScrollBar->fPageStep = std::max(Height() - RowHeight(), 1);
}

int32_t ActionList::RowHeight() const
{
    // Without a font rows are 16 high. The minimum of 1 keeps rows from collapsing onto each
    // other.
    return fFont ? std::max(fFont->LineHeight(), 1) : 16;
}

QV_Rect ActionList::InnerArea() const
{
    return QV_Rect(kInset, kInset, Width() - 1 - kInset - fScrollBar->Width(), Height() - 1 - kInset);
}

int32_t ActionList::RowTop(int32_t row) const
{
    return InnerArea().top + row * RowHeight() - fScrollOffset;
}

// The height of the rows minus that of the inner area; negative while there is room left. Ten rows
// of 16 in bounds 0 to 99 give 160 + 0 - 99 + 7 = 68, which is 160 less the 92 pixels between the
// insets.
int32_t ActionList::RawScrollRange() const
{
    return CountRows() * RowHeight() + Bounds().top - Bounds().bottom + 7;
}

int32_t ActionList::ScrollRange() const
{
    return std::max(RawScrollRange(), 0);
}

// Sets the offset and the bar together so that they agree; callers redraw themselves.
void ActionList::ScrollTo(int32_t offset)
{
    fScrollOffset = std::clamp(offset, 0, ScrollRange());
    fScrollBar->SetValue(fScrollOffset);
}

int32_t ActionList::ShortcutKey(int32_t row) const
{
    // Row 1 reads fKeys[0]. The mainline, and rows past the keyed ones, answer 0 for no key.
    return row >= 1 && row <= kKeyedActions ? fKeys[row - 1] : 0;
}

int32_t ActionList::ActiveRow() const
{
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    const char* active = layer ? layer->CurrentAction() : "";
    // No action name means that the mainline is active, which is row 0 if there are rows at all.
    if (!*active)
        return CountRows() > 0 ? 0 : -1;
    // Starts at 1 so that the mainline's label is not taken for an action name.
    for (int32_t row = 1; row < CountRows(); ++row) {
        if (fRows[row] == active)
            return row;
    }
    return -1;
}

void ActionList::Clear()
{
    fRows.clear();
    std::fill(std::begin(fKeys), std::end(fKeys), 0);
    fSelection = -1;
    fScrollOffset = 0;
    fScrollBar->SetMaximum(0);
    fScrollBar->Enable(false);
}

void ActionList::RefreshRows()
{
    Clear();
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    // Without a document the list stays empty; with a document but no layer it holds just the
    // mainline row.
    if (!fDocument) {
        Redraw(true);
        return;
    }
    AddRow(Localize("/Windows/Actions/Mainline=--- Mainline ---"), true);
    for (int32_t i = 0; layer && i < layer->CountActions(); ++i) {
        AddRow(layer->ActionName(i), false);
        if (i < kKeyedActions)
            fKeys[i] = layer->actionKeys[i];
    }
    // The selection moves to the active action, or to the mainline if there is none or it is not
    // listed. Both ways end in Select, which redraws, so the action rows were added without
    // redrawing. The null check must come first.
    if (!layer || !*layer->CurrentAction() || !SelectByName(layer->CurrentAction()))
        Select(0);
}

void ActionList::AddRow(const char* text, bool redraw)
{
    fRows.emplace_back(text ? text : "");
    const int32_t range = RawScrollRange();
    if (range < 0) {
        fScrollBar->Enable(false);
    } else {
        fScrollBar->SetMaximum(range);
        fScrollBar->Enable(true);
    }
    // The first row added to an empty list becomes the selection.
    if (fSelection < 0)
        fSelection = CountRows() - 1;
    if (redraw)
        Redraw(true);
}

void ActionList::Select(int32_t row)
{
    fSelection = CountRows() == 0 ? -1 : std::clamp(row, 0, CountRows() - 1);
    if (fSelection >= 0) {
        const QV_Rect inner = InnerArea();
        const int32_t top = RowTop(fSelection);
        const int32_t height = RowHeight();
        // A row starting below the inner area is scrolled until its bottom meets the lower edge:
        // row 9 at height 16 in an area from 4 to 95 needs 160 + 4 - 95 - 1 = 68, which puts it at
        // 80 to 95. A row starting above is brought to the top edge.
        if (top > inner.bottom)
            ScrollTo(height * (fSelection + 1) + inner.top - inner.bottom - 1);
        else if (top < inner.top)
            ScrollTo(height * fSelection);
    }
    Redraw(true);
}

bool ActionList::SelectByName(const char* text)
{
    // The first match wins, and the search includes the mainline row.
    for (int32_t row = 0; row < CountRows(); ++row) {
        if (fRows[row] == (text ? text : "")) {
            Select(row);
            return true;
        }
    }
    return false;
}

// The pointer leads into the row itself and is good only until the rows change; copy the text to
// keep it.
const char* ActionList::SelectedText() const
{
    return fSelection >= 0 && fSelection < CountRows() ? fRows[fSelection].Buffer() : "";
}

void ActionList::MouseDown(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*)
{
    if (!IsEnabled() || x < 0 || y < 0 || x >= Width() - fScrollBar->Width() || y >= Height())
        return;
    int32_t chosen = -1;
    for (int32_t row = 0; row < CountRows() && chosen < 0; ++row) {
        // Takes the first row whose bottom edge is at or below the click, so a click in the inset
        // above row 0 still picks row 0. Below the last row nothing is chosen and the selection
        // stays.
        if (RowTop(row) + RowHeight() - 1 >= y)
            chosen = row;
    }
    if (chosen < 0)
        return;
    fSelection = chosen;
    Redraw(true);
    // The selection is set before the codes go out, since their handlers read it. The button
    // update goes ahead of the menu, which copies the buttons' states.
    SendWhat(5206);
    if (button == MOUSE_BUTTON_RIGHT)
        SendWhat(5207);
}

void ActionList::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message* event)
{
    bool doubleClick = false;
    // Both the flag's presence and its value count. The presses have already selected the row that
    // 5205 makes active.
    if (event && event->GetBool("doubleclick", doubleClick) && doubleClick)
        SendWhat(5205);
}

void ActionList::MouseWheel(float distance, int32_t, int32_t, int32_t, QV_Message*)
{
    if (distance == 0.0f)
        return;
    // Only the sign of the distance counts: each event moves two rows, upwards for a positive one.
    ScrollTo(fScrollOffset + (distance > 0.0f ? -2 : 2) * RowHeight());
    Redraw(true);
}

void ActionList::Draw(QV_Graphics& graphics)
{
    const int32_t barWidth = fScrollBar->Width();
    const int32_t right = Width() - 1 - barWidth;
    const int32_t bottom = Height() - 1;
    const bool enabled = IsEnabled();
    QV_Graphics::StateSaver state(graphics);
    graphics.SetClipRect(0, 0, right, bottom);
    const float corner = static_cast<float>(StandardSpacing());
    graphics.SetColor(InterfaceColor(IC_TEXT_BACKGROUND));
    graphics.FillRoundRect(corner, 1, 1, right - 1, bottom - 1);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    graphics.FrameRoundRect(corner, 1, 1, right - 1, bottom - 1);
    if (enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(corner, 0, 1, right, bottom - 1);
    }
    // The narrower clip keeps partly scrolled rows from painting over the outline.
    graphics.SetClipRect(2, 2, right - 2, bottom - 2);
    const QV_Rect inner = InnerArea();
    const int32_t height = RowHeight();
    const int32_t active = ActiveRow();
    QV_PixelBuffer picture;
    const bool hasPicture = fActivePicture && fActivePicture->GetPixelBuffer(picture) == 0;
    for (int32_t row = 0; row < CountRows(); ++row) {
        const int32_t y = RowTop(row);
        // Skips rows wholly outside the widget; partly visible ones are drawn and clipped.
        if (y > bottom || y + height < 0)
            continue;
        QV_Font* font = fFont;
        int32_t indent = 0;
        // The active row gets the large font and makes room for the picture: one 12 wide indents
        // the text by 16. This goes before the italic of row 0, so an active mainline is not
        // italic.
        if (row == active) {
            font = LargeInterfaceFont(FONT_ROLE_PLAIN);
            indent = (hasPicture ? picture.width : 0) + 4;
        } else if (row == 0) {
            font = InterfaceFont(FONT_ROLE_ITALIC);
        }
        rgb_color text = InterfaceColor(enabled ? IC_TEXT : IC_DISABLED_TEXT);
        if (row == fSelection && enabled) {
            graphics.SetColor(InterfaceColor(IC_SELECTION));
            graphics.FillRoundRect(static_cast<float>(FontScaleUnit()), inner.left, y, inner.right, y + height - 1);
            graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
            graphics.FrameRoundRect(static_cast<float>(FontScaleUnit()), inner.left, y, inner.right, y + height - 1);
            text = InterfaceColor(IC_SELECTED_TEXT);
        }
        graphics.SetColor(text);
        if (font) {
            graphics.fFont = font;
            // The baseline lies half an ascent below the row's middle: height 16 and ascent 12
            // give y + 8 + 6 = y + 14.
            graphics.MoveTo(inner.left + 2 + indent, y + height / 2 + font->Ascent() / 2);
            graphics.DrawText(fRows[row].Buffer(), QV_Graphics::TEXT_LEFT);
            const int32_t key = ShortcutKey(row);
            // The key is drawn as one byte, so 0 and values from 256 up show nothing. It starts
            // one "W" width from the right edge, which lines the keys up in a column.
            if (key > 0 && key < 256) {
                const char character[2] = { static_cast<char>(key), '\0' };
                graphics.fFont = fFont ? fFont : font;
                graphics.MoveTo(inner.right - graphics.fFont->TextWidth("W"), y + height / 2 + font->Ascent() / 2);
                graphics.DrawText(character, QV_Graphics::TEXT_LEFT);
            }
        }
        if (row == active && hasPicture)
            graphics.DrawImageAlpha(picture, static_cast<float>(inner.left + 2),
                                    static_cast<float>(y + (height - picture.height) / 2), false);
    }
}

// QV_Menu: opening in columns, following the mouse, the blink of the chosen item, and closing.
//
// A menu opened from a bar or a popup button first sees the release of the press that opened
// it; the open stopwatch tells that release (or a quick click) from a choice. The chosen item
// blinks through window timer ticks and the menu is off the window before its code goes out,
// so a receiver that opens a dialog or deletes the menu finds it closed.
#include "framework/gui/menus/qv_menu.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menubar.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

// Room kept free above and below the columns in the client area, and around them in the menu.
const int32_t kClientMargin = 8;
const int32_t kMenuMargin = 4;
const int32_t kMinimumLabelWidth = 8;
const int32_t kLabelRoom = 40;
const int32_t kShortcutGap = 8;

int32_t TextWidth(QV_Font* font, const char* text)
{
    return font ? font->TextWidth(text) : 0;
}

} // namespace

bool QV_Menu::BlocksClose()
{
    return false;
}

bool QV_Menu::IsPopup()
{
    return true;
}

int32_t QV_Menu::WidestLabel() const
{
    int32_t widest = kMinimumLabelWidth;
    for (const Item& item : fItems)
        widest = std::max(widest, TextWidth(fFont, item.label.Buffer()));
    return widest;
}

void QV_Menu::Measure(QV_Wnd* window)
{
    fFont = (fMenuBar || fParent) ? LargeInterfaceFont(FONT_ROLE_PLAIN) : InterfaceFont(FONT_ROLE_PLAIN);
    fLineHeight = fFont ? fFont->LineHeight() : 0;
    int32_t width = WidestLabel();
    bool shortcuts = false;
    int32_t modifiers = 0;
    for (const Item& item : fItems) {
        shortcuts = shortcuts || item.shortcut != 0;
        modifiers |= item.modifiers;
    }
    if (shortcuts) {
        const int32_t shown = (modifiers & MODIFIER_SHIFT) ? MODIFIER_SHIFT : (modifiers & MODIFIER_ALT);
        width += TextWidth(fFont, ShortcutFormat(shown)) + kShortcutGap;
    }
    fColumnWidth = width + kLabelRoom;
    const QV_Rect client = window->ClientRect();
    const int32_t room = client.bottom - client.top + 1 - kClientMargin;
    const int32_t count = CountItems();
    int32_t perColumn = 1;
    while (perColumn < count && (perColumn + 1) * fLineHeight <= room)
        ++perColumn;
    fItemsPerColumn = perColumn;
    fColumnHeight = perColumn * fLineHeight;
    // An empty menu still shows as one empty column.
    fColumns = std::max(1, (count + perColumn - 1) / perColumn);
}

void QV_Menu::ShowAt(QV_Wnd* window, int32_t x, int32_t y)
{
    if (Window() || !window || !QV_Wnd::IsLiveWindow(window))
        return;
    fBlinkCount = -1;
    fBlinkTimer = 0;
    fChosen = false;
    fHighlight = -1;
    fOpenSubmenu = nullptr;
    Measure(window);
    MoveTo(x, y);
    Resize(fColumnHeight + kMenuMargin, fColumns * fColumnWidth);
    fOpenWatch.Start();
    window->AddLayer(this);
}

void QV_Menu::Attach()
{
    if (fWindow) {
        const QV_Rect client = fWindow->ClientRect();
        int32_t left = fFrame.left;
        int32_t top = fFrame.top;
        if (fFrame.right > client.right)
            left -= fFrame.right - client.right;
        if (fFrame.bottom > client.bottom)
            top -= fFrame.bottom - client.bottom;
        MoveTo(left, top);
    }
    QV_Layer::Attach();
}

QV_Rect QV_Menu::ItemRect(int32_t index) const
{
    if (index < 0 || index >= CountItems() || fItemsPerColumn <= 0)
        return QV_Rect();
    const int32_t column = index / fItemsPerColumn;
    const int32_t row = index - column * fItemsPerColumn;
    const int32_t left = 2 + column * fColumnWidth;
    const int32_t top = 2 + row * fLineHeight;
    return QV_Rect(left, top, left + fColumnWidth - 5, top + fLineHeight - 1);
}

int32_t QV_Menu::ItemUnder(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < CountItems(); ++i) {
        if (ItemRect(i).Contains(QV_Point(x, y)))
            return fItems[i].enabled && !fItems[i].label.IsEmpty() ? i : -1;
    }
    return -1;
}

void QV_Menu::RenderViews()
{
    QV_Layer::RenderViews();
    if (QV_Graphics* graphics = BeginDrawing())
        StylePainter::PaintMenu(*graphics, *this);
}

void QV_Menu::Refresh(const QV_Rect& rect)
{
    if (!fAttached)
        return;
    RenderViews();
    InvalidateRect(rect.left, rect.top, rect.right, rect.bottom);
}

void QV_Menu::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_Layer::MouseMoved(x, y, modifiers, event);
    if (!IsLive(this) || fBlinkCount >= 0 || !fWindow)
        return;
    int32_t item = ItemUnder(x, y);
    // Over no item the highlight stays on a submenu's item, so the pointer can travel into it.
    if (item < 0 && SubmenuAt(fHighlight))
        item = fHighlight;
    if (item != fHighlight)
        SetHighlight(item);
}

void QV_Menu::SetHighlight(int32_t index)
{
    CloseSubmenus();
    fHighlight = index;
    Refresh(Bounds());
    QV_Menu* submenu = SubmenuAt(index);
    if (!submenu || !fWindow)
        return;
    const QV_Rect rect = ItemRect(index);
    submenu->ShowAt(fWindow, fFrame.left + rect.right, fFrame.top + rect.top);
    if (submenu->Window())
        fOpenSubmenu = submenu;
}

void QV_Menu::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Layer::MouseDown(x, y, button, modifiers, event);
    if (IsLive(this) && !fChosen)
        fOpenWatch.Stop();
}

void QV_Menu::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Layer::MouseUp(x, y, button, modifiers, event);
    if (!IsLive(this) || fBlinkCount >= 0 || !fWindow)
        return;
    if (fOpenWatch.fRunning && fOpenWatch.Elapsed() < kOpenGuardSeconds)
        return;
    if (fOpenSubmenu) {
        QV_Menu* submenu = fOpenSubmenu;
        const QV_Rect frame = submenu->Frame();
        submenu->MouseUp(x + fFrame.left - frame.left, y + fFrame.top - frame.top, button, modifiers, event);
        return;
    }
    const int32_t item = ItemUnder(x, y);
    // An item that opens a submenu has no code to send.
    if (item >= 0 && !SubmenuAt(item)) {
        fChosen = true;
        fBlinkCount = 0;
        fHighlight = item;
        fBlinkTimer = fWindow->StartTimer(kBlinkSeconds, this, kTimerTick);
        // Without a timer there is no blink: the choice goes out at once.
        // The receiver of the code may delete the menu: its liveness is asked first.
        while (IsLive(this) && fBlinkTimer == 0 && fBlinkCount >= 0 && fBlinkCount < kBlinkSteps)
            BlinkStep();
        return;
    }
    if (item < 0 && fOpenWatch.Elapsed() > kOpenGuardSeconds)
        Close();
}

void QV_Menu::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kTimerTick && fBlinkCount >= 0) {
        BlinkStep();
        return;
    }
    QV_Layer::HandleMessage(message);
}

void QV_Menu::BlinkStep()
{
    if (fBlinkCount < 0 || fBlinkCount >= kBlinkSteps)
        return;
    ++fBlinkCount;
    Refresh(ItemRect(fHighlight));
    if (fBlinkCount < kBlinkSteps)
        return;
    const int32_t code = CodeAt(fHighlight);
    QV_Handler* target = ChosenTarget();
    Close();
    fBlinkCount = -1;
    if (target && IsLive(target))
        target->SendWhat(code);
}

void QV_Menu::StopBlink()
{
    if (fBlinkTimer != 0 && fWindow)
        fWindow->StopTimer(fBlinkTimer);
    fBlinkTimer = 0;
}

void QV_Menu::CloseSubmenus()
{
    QV_Menu* submenu = fOpenSubmenu;
    fOpenSubmenu = nullptr;
    if (submenu)
        submenu->TakeOff();
}

void QV_Menu::TakeOff()
{
    CloseSubmenus();
    StopBlink();
    if (fWindow)
        fWindow->RemoveLayer(this);
}

void QV_Menu::Close()
{
    if (!fWindow)
        return;
    TakeOff();
    if (fMenuBar)
        fMenuBar->MenuClosed();
    if (fParent) {
        fParent->CloseSubmenus();
        fParent->Close();
    }
    if (fPopupButton)
        fPopupButton->MenuClosed();
}

void QV_Menu::MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Wnd* window = fWindow;
    if (!window)
        return;
    const int32_t windowX = x + fFrame.left;
    const int32_t windowY = y + fFrame.top;
    TakeOff();
    if (fMenuBar)
        fMenuBar->MenuClosed();
    if (fParent) {
        fParent->CloseSubmenus();
        fParent->Close();
    }
    if (fPopupButton)
        fPopupButton->MenuClosed();
    // The press also acts on what lay under the menu.
    if (QV_Wnd::IsLiveWindow(window))
        window->MouseDown(windowX, windowY, button, modifiers, event);
}

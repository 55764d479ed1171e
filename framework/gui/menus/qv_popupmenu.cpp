// QV_PopupMenu: opening the menu under the press, keeping the choice, and the button's look.
#include "framework/gui/menus/qv_popupmenu.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The menu opens no further left than this far left of the press.
const int32_t kPressOffset = 16;

// Goes down through the submenus as well, so a choice made in one of them does not leave an older
// check standing in another.
void UncheckEverywhere(QV_Menu* menu)
{
    menu->UncheckAll();
    for (int32_t i = 0; i < menu->CountItems(); ++i) {
        if (QV_Menu* submenu = menu->SubmenuAt(i))
            UncheckEverywhere(submenu);
    }
}

} // namespace

QV_PopupMenu::QV_PopupMenu(int32_t width, bool showsChoice, int32_t followFlags)
    : QV_BaseWidget(followFlags, true), fOpen(false), fShowsChoice(showsChoice), fMenu(nullptr)
{
    SetSizeQuietly(width, StandardWidgetHeight());
}

QV_PopupMenu::~QV_PopupMenu()
{
    delete fMenu;
}

void QV_PopupMenu::SetMenu(QV_Menu* menu)
{
    // Setting the menu already held must not delete it, since the same pointer is stored again
    // below.
    if (fMenu && fMenu != menu)
        delete fMenu;
    fMenu = menu;
    if (fMenu) {
        fMenu->SetTarget(this);
        fMenu->SetPopupButton(this);
    }
    Redraw(true);
}

QV_Menu* QV_PopupMenu::ReleaseMenu()
{
    QV_Menu* menu = fMenu;
    // Closed while the links are still in place, so that the menu can tell this button through
    // MenuClosed.
    if (menu && menu->Window())
        menu->Close();
    fMenu = nullptr;
    if (menu) {
        // Each link is cleared only if it still points here; a shared menu that another button has
        // taken over keeps that button's links.
        if (menu->Target() == this)
            menu->SetTarget(nullptr);
        if (menu->PopupButton() == this)
            menu->SetPopupButton(nullptr);
    }
    fOpen = false;
    return menu;
}

void QV_PopupMenu::MenuClosed()
{
    fOpen = false;
    Redraw(true);
}

QV_String QV_PopupMenu::Text() const
{
    if (!fMenu)
        return QV_String();
    return fShowsChoice ? fMenu->FirstCheckedLabel() : fMenu->Title();
}

void QV_PopupMenu::DispatchMessage(QV_Message* message)
{
    if (message && IsOwnTick(message->fWhat))
        QV_BaseWidget::DispatchMessage(message);
    else
        HandleMessage(message);
}

// The message lives on the stack and is gone when this returns, so a receiver must not keep the
// pointer. A menu's chosen code comes in this way.
void QV_PopupMenu::SendWhat(int32_t what)
{
    QV_Message message(what);
    DispatchMessage(&message);
}

void QV_PopupMenu::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    if (fShowsChoice && fMenu) {
        // Clearing comes first, as the other order would wipe the new check. Both happen before
        // the message is passed on, so the receiver finds the choice already updated.
        UncheckEverywhere(fMenu);
        fMenu->SetChecked(message->fWhat, true);
        Redraw(true);
    }
    // Nothing of the button is used after this hand-over, since the receiver may delete it.
    if (fTarget)
        fTarget->DispatchMessage(message);
    else if (Parent())
        Parent()->HandleMessage(message);
    else if (Layer())
        Layer()->HandleMessage(message);
}

void QV_PopupMenu::MouseDown(int32_t x, int32_t y, int32_t, int32_t modifiers, QV_Message* event)
{
    if (!IsEnabled())
        return;
    QV_Wnd* window = Window();
    if (fOpen || !fMenu || !window) {
        fOpen = false;
        Redraw(true);
        return;
    }
    fOpen = true;
    Redraw(true);
    QV_Point corner = LocalToWindow(QV_Point(0, Height() - 1));
    const QV_Point press = LocalToWindow(QV_Point(x, y));
    // With the button's left edge at 100, a press at 150 opens the menu at 134; a press at 110
    // would give 94, so it stays at 100.
    if (press.x - kPressOffset > corner.x)
        corner.x = press.x - kPressOffset;
    fMenu->ShowAt(window, corner.x, corner.y);
    // ShowAt reports no failure itself; a menu without a window was not opened, and the button
    // goes back to its closed look.
    if (!fMenu->Window()) {
        MenuClosed();
        return;
    }
    // The item under the pointer lights up at once.
    const QV_Rect frame = fMenu->Frame();
    // The frame is read after ShowAt because attaching may have shifted the menu to fit the client
    // area.
    fMenu->MouseMoved(press.x - frame.left, press.y - frame.top, modifiers, event);
}

void QV_PopupMenu::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    if (!fOpen || !fMenu || !fMenu->Window())
        return;
    const QV_Point point = LocalToWindow(QV_Point(x, y));
    const QV_Rect frame = fMenu->Frame();
    // The menu itself decides whether this release is a choice or just the end of the opening
    // click.
    fMenu->MouseUp(point.x - frame.left, point.y - frame.top, button, modifiers, event);
}

void QV_PopupMenu::Draw(QV_Graphics& graphics)
{
    // Held in a local until the drawing is done, because look.label only points into its buffer.
    const QV_String text = Text();
    StylePainter::PopupButtonLook look;
    look.label = text.Buffer();
    look.open = fOpen;
    look.enabled = IsEnabled();
    look.radius = 2 * FontScaleUnit();
    StylePainter::DrawPopupButton(graphics, Bounds(), look);
}

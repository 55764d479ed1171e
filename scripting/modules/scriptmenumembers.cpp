// The members of the QV.GUI menu and popup classes bound through helpers.
#include "scripting/modules/scriptmenumembers.h"

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/modules/scriptargumenterror.h"

namespace {

char ShortcutChar(ScriptByte shortcut)
{
    // Going through uint8_t keeps the low 8 bits whether or not char is signed: 321 is 256 + 65
    // and gives 'A'.
    return static_cast<char>(static_cast<uint8_t>(shortcut));
}

int PushText(lua_State* interpreter, const QV_String& text)
{
    // lua_pushstring copies the characters, so the text need only live until this call returns.
    // The pushed string is then the top of the stack, which is the index answered.
    lua_pushstring(interpreter, text.Buffer());
    return lua_gettop(interpreter);
}

} // namespace

namespace MenuMembers {

void AddItem(QV_Menu* self, ScriptText label, ScriptByte shortcut, ScriptInt message)
{
    self->AddItem(label, ShortcutChar(shortcut), message, 0);
}

void AddItemAlphabetically(QV_Menu* self, ScriptText label, ScriptByte shortcut, ScriptInt message)
{
    self->AddItemAlphabetically(label, ShortcutChar(shortcut), message);
}

bool IsEnabled(const QV_Menu* self, ScriptInt message)
{
    for (int32_t i = 0; i < self->CountItems(); ++i) {
        // The search ends at the first item with the message. If two items share it and the first
        // is disabled, the answer is false even when the second is enabled.
        if (self->CodeAt(i) == message)
            return self->IsEnabledAt(i);
    }
    return false;
}

void SetChecked(QV_Menu* self, ScriptText label, bool on)
{
    self->SetCheckedLabel(label, on);
}

int FirstCheckedLabel(const QV_Menu* self, lua_State* interpreter)
{
    return PushText(interpreter, self->FirstCheckedLabel());
}

int ItemLabel(const QV_Menu* self, ScriptInt message, lua_State* interpreter)
{
    return PushText(interpreter, self->ItemLabel(message));
}

} // namespace MenuMembers

namespace PopupMembers {

void SetMenu(QV_PopupMenu* self, QV_Menu* menu, lua_State* interpreter)
{
    if (!menu) {
        RaiseArgumentError(interpreter, 2, "QV_Menu", "SetMenu");
        return;
    }
    // Setting the popup's present menu again does nothing. This comes before the ownership test,
    // which would refuse the menu for already having an owner.
    if (menu == self->Menu())
        return;
    // A second owner would delete the menu a second time.
    if (menu->PopupButton() || menu->Parent() || menu->MenuBar() || menu->Window()) {
        RaiseRefusal(interpreter, "menu belongs to another owner", "SetMenu");
        return;
    }
    // Reached only once the menu is accepted, so a refused one stays under its former ownership.
    // The collector must let go before the popup takes over, or both would free the menu.
    EndCollectorOwnership(menu);
    self->SetMenu(menu);
}

void SetDialog(QV_PopupDialog* self, QV_Dialog* dialog, lua_State* interpreter)
{
    if (!dialog) {
        RaiseArgumentError(interpreter, 2, "QV_Dialog", "SetDialog");
        return;
    }
    if (dialog == self->Dialog())
        return;
    // Only script dialogs can tell whether they are window-owned. For other dialogs the cast gives
    // null, and the popup link and the window alone decide.
    const QV_SimpleDialog* scriptDialog = dynamic_cast<const QV_SimpleDialog*>(dialog);
    if (dialog->fPopupControl || dialog->Window() || (scriptDialog && scriptDialog->IsWindowOwned())) {
        RaiseRefusal(interpreter, "dialog belongs to another owner", "SetDialog");
        return;
    }
    // The same hand-over as in SetMenu: the collector's claim ends before the popup's begins.
    EndCollectorOwnership(dialog);
    self->SetDialog(dialog);
}

int Dialog(const QV_PopupDialog* self, lua_State* interpreter)
{
    QV_Dialog* dialog = self->Dialog();
    if (!dialog) {
        lua_pushnil(interpreter);
    } else if (QV_SimpleDialog* scriptDialog = dynamic_cast<QV_SimpleDialog*>(dialog)) {
        // The script type is tried first, so a script gets its own dialog back with the members of
        // QV_SimpleDialog and not just those of QV_Dialog. Pushing it this way registers no
        // collector, so the popup keeps ownership.
        tolua_pushusertype(interpreter, scriptDialog, "QV_SimpleDialog");
    } else {
        tolua_pushusertype(interpreter, dialog, "QV_Dialog");
    }
    // Each branch pushes exactly one value, so the top is its index.
    return lua_gettop(interpreter);
}

} // namespace PopupMembers

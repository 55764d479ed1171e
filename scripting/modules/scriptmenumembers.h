// The members of QV_Menu, QV_PopupMenu and QV_PopupDialog in the script module QV.GUI that are
// no operation of their own: the menu's reads by message and the popups' hand-overs.
#pragma once

#include <cstdint>

#include "scripting/forward.h"
#include "scripting/modules/scriptnumber.h"
#include "scripting/modules/scripttext.h"

class QV_Dialog;
class QV_Menu;
class QV_PopupDialog;
class QV_PopupMenu;

namespace MenuMembers {

// With no modifier keys; the shortcut is the low 8 bits of the script's number.
void AddItem(QV_Menu* self, ScriptText label, ScriptByte shortcut, ScriptInt message);
void AddItemAlphabetically(QV_Menu* self, ScriptText label, ScriptByte shortcut, ScriptInt message);
// The enabled flag of the first item with the message; false when no item has it.
bool IsEnabled(const QV_Menu* self, ScriptInt message);
// By label (the script's SetCheckedLabel).
void SetChecked(QV_Menu* self, ScriptText label, bool on);
// These push the text and answer its stack index; "" when there is none.
int FirstCheckedLabel(const QV_Menu* self, lua_State* interpreter);
int ItemLabel(const QV_Menu* self, ScriptInt message, lua_State* interpreter);

} // namespace MenuMembers

// A menu or dialog handed to a popup belongs to it from then on: no collector frees it, a
// script dialog refuses delete and any show, and its boxes retire when the popup deletes it.
// Nil, or an object that something else owns already (another popup, a menu bar or menu, a
// window), raises an error instead of being linked twice.
namespace PopupMembers {

void SetMenu(QV_PopupMenu* self, QV_Menu* menu, lua_State* interpreter);
void SetDialog(QV_PopupDialog* self, QV_Dialog* dialog, lua_State* interpreter);
// Pushes the dialog, as a QV_SimpleDialog when it is one, or nil; answers its stack index.
int Dialog(const QV_PopupDialog* self, lua_State* interpreter);

} // namespace PopupMembers

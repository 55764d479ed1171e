// QV_SimpleDialog: a dialog that a script builds, whose protocol runs functions of the script's
// own object, reached through a global named after the dialog.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "scripting/forward.h"

class QV_LayoutView;

// Script widgets send numbers from MSG_BASE up to, not including, kScriptMessageEnd; the dialog
// keeps those to the script.
const int32_t MSG_BASE = -10000;
const int32_t kScriptMessageEnd = -8999;

// Until SimpleDialogRegister binds it to an interpreter the dialog calls no script function and
// passes no message on, so its OK and Cancel do nothing (a modeless window's close box still
// ends it).
class QV_SimpleDialog : public QV_Dialog {
public:
    // Owned by the main window; named "QV_SimpleDialog" and a number no other dialog of this
    // process had, so a new dialog can never take over the global of a live one.
    explicit QV_SimpleDialog(const char* title);
    // Clears the script global, but only while it still refers to this dialog, and retires
    // the dialog's script boxes: their later use raises "object no longer exists".
    ~QV_SimpleDialog() override;

    // 0 is ignored; the script's HandleMessage sees every other number, and all but the script
    // widgets' range go on to QV_Dialog.
    void HandleMessage(QV_Message* message) override;
    // Adds a right-aligned row with OK and Cancel, then shows the dialog modally. Showing
    // hands the dialog to its window: no script collector frees it and a script's delete is
    // refused. A dialog shown already, or held by a popup button, is not shown (MSG_CANCEL): two
    // owners would delete it.
    int32_t DoModal() override;
    void DoModeless() override;
    // The script's OnOK (true) or UpdateWidgets (false).
    void UpdateWidgets(bool toValues) override;
    // The script's OnValidate; true when it is missing, fails or answers no boolean.
    bool OnValidate() override;

    // The interpreter the dialog is bound to, when that interpreter still lives.
    QV_LuaState* LiveBinding() const;
    // Whether a show handed the dialog to a window.
    bool IsWindowOwned() const { return fWindowOwned; }
    // Whether a popup-dialog button holds the dialog; it then deletes it, and no show may
    // hand it to a window as well.
    bool IsPopupOwned() const { return fPopupControl != nullptr; }

    // Not owned; null until SimpleDialogRegister finds the calling interpreter.
    QV_LuaState* fBinding;
    QV_String fScriptName;
    // The dialog's only view, deleted with it as a layer view.
    QV_LayoutView* fLayout;

private:
    // Sets the dialog's global to nil in the bound interpreter when it refers to this dialog.
    void ClearGlobal();
    // Marks the dialog as the window's; false when it was already.
    bool HandToWindow();
    // Calls the script object's method with the number (or no argument when hasNumber is false).
    void CallScript(const char* method, bool hasNumber, int32_t number);

    bool fWindowOwned;
};

// The script function QV.GUI.SimpleDialogRegister(dialog): binds the dialog to the calling
// interpreter and sets its global to the script object. A dialog made in an interpreter that is
// no QV_LuaState stays unbound.
int SimpleDialogRegister(lua_State* interpreter);

// Adds "SimpleDialogRegister" to QV.GUI, making QV and GUI when they are missing. The stack is
// left as found.
void RegisterSimpleDialogFunction(QV_LuaState* state);

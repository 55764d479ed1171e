// QV_SimpleDialog: a script-built dialog forwarding its protocol to the script.
#include "scripting/gui/qv_simpledialog.h"

#include "framework/core/application/scriptmutex.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "scripting/qv_luacall.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/qv_luastate.h"

#include <lua.hpp>
#include <tolua++.h>

#include <mutex>

namespace {

const int32_t kSpacing = 8;
const int32_t kMargin = 8;
const int32_t kButtonMinimumWidth = 64;
const int32_t kFollowLeftTop = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

// Names only ever count up: a name taken from the number of live dialogs came back while an
// older dialog still held it, and the two then shared (and cleared) one global.
int32_t gDialogsMade = 0;

// Compares addresses only and never looks into the given state, so it can be asked about a pointer
// whose state is already gone.
bool IsLiveState(const QV_LuaState* state)
{
    for (int32_t i = 0; i < QV_LuaState::CountStates(); ++i) {
        if (QV_LuaState::StateAt(i) == state)
            return true;
    }
    return false;
}

// Whether the value at the index is a tolua++ box holding this object.
bool BoxHolds(lua_State* interpreter, int index, const void* object)
{
    // The type and size checks come first, so that a plain value or a smaller userdata is never
    // read as a pointer.
    if (lua_type(interpreter, index) != LUA_TUSERDATA || lua_objlen(interpreter, index) < sizeof(void*))
        return false;
    return *static_cast<void**>(lua_touserdata(interpreter, index)) == object;
}

} // namespace

QV_SimpleDialog::QV_SimpleDialog(const char* title)
    : QV_Dialog(title, MainWindow)
    , fBinding(nullptr)
    , fScriptName("QV_SimpleDialog")
    , fLayout(nullptr)
    , fWindowOwned(false)
{
    // The counter is raised before use, so the first dialog gets number 1. The name is the
    // dialog's key among the script's globals.
    fScriptName.AppendInt(++gDialogsMade);
    fLayout = new QV_LayoutView(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kMargin, kMargin);
    AddView(fLayout);
}

QV_SimpleDialog::~QV_SimpleDialog()
{
    // Held across both steps, so that no other thread taking this mutex sees the dialog half
    // removed. The mutex is recursive because the deleting thread may already hold it.
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    // Comes before the boxes are retired, because it recognises the dialog's global by the object
    // pointer in its box.
    ClearGlobal();
    RetireObjectBoxes(this, "QV_SimpleDialog");
}

// Removes the dialog's global from the script, but only while it still holds this dialog: a script
// may have assigned something else to the name, and that stays. Raw access keeps metatables on the
// globals table from running script code.
void QV_SimpleDialog::ClearGlobal()
{
    QV_LuaState* binding = LiveBinding();
    if (!binding || !binding->Interpreter())
        return;
    lua_State* interpreter = binding->Interpreter();
    lua_pushstring(interpreter, fScriptName.Buffer());
    lua_rawget(interpreter, LUA_GLOBALSINDEX);
    const bool ours = BoxHolds(interpreter, -1, static_cast<const void*>(this));
    // Popped before the check, so the stack is left as it was found on both paths.
    lua_pop(interpreter, 1);
    if (!ours)
        return;
    lua_pushstring(interpreter, fScriptName.Buffer());
    lua_pushnil(interpreter);
    lua_rawset(interpreter, LUA_GLOBALSINDEX);
}

// fBinding is a plain pointer and may outlive its state, so it is checked against the live states
// at each use; the other methods go through here instead of reading it directly.
QV_LuaState* QV_SimpleDialog::LiveBinding() const
{
    return fBinding && IsLiveState(fBinding) ? fBinding : nullptr;
}

// Reaches the script object through its global name, not through a kept reference, so it needs the
// global that SimpleDialogRegister sets. Without a live state, or when the call cannot begin,
// nothing happens and the caller is not told.
void QV_SimpleDialog::CallScript(const char* method, bool hasNumber, int32_t number)
{
    QV_LuaState* binding = LiveBinding();
    if (!binding)
        return;
    QV_LuaCall call(*binding);
    if (call.BeginMethodCall(fScriptName.Buffer(), method) != 0)
        return;
    // The argument has to be pushed between the beginning of the call and the call itself.
    if (hasNumber)
        call.PushNumber(number);
    call.CallVoid();
}

void QV_SimpleDialog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    // Without a live script state the message ends here and does not reach QV_Dialog; so does a
    // message numbered 0.
    if (!LiveBinding() || what == 0)
        return;
    CallScript("HandleMessage", true, what);
    // Messages from MSG_BASE up to, but not including, kScriptMessageEnd are the script's alone.
    // Others go on to QV_Dialog after the script has seen them.
    if (what >= MSG_BASE && what < kScriptMessageEnd)
        return;
    QV_Dialog::HandleMessage(message);
}

// Succeeds once per dialog. DoModal and DoModeless both start with it, so a dialog can be opened
// by only one of them and only one time, and one that a popup owns by neither.
bool QV_SimpleDialog::HandToWindow()
{
    if (fWindowOwned || IsPopupOwned())
        return false;
    fWindowOwned = true;
    EndCollectorOwnership(this);
    return true;
}

int32_t QV_SimpleDialog::DoModal()
{
    // A refused dialog answers like a cancelled one, and returns before a second pair of buttons
    // could be added.
    if (!HandToWindow())
        return MSG_CANCEL;
    // Opens a right-aligned row below whatever the script has put into the column; Pop closes it
    // once both buttons are in.
    fLayout->Push(QV_LayoutView::DIRECTION_ROW, QV_View::ALIGN_RIGHT, kSpacing, 0, 0);
    QV_Button* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonMinimumWidth, true, kFollowLeftTop);
    fLayout->AddChild(ok, QV_View::ALIGN_LEFT);
    QV_Button* cancel =
        new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonMinimumWidth, false, kFollowLeftTop);
    fLayout->AddChild(cancel, QV_View::ALIGN_LEFT);
    fLayout->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
    // Fits the dialog only now, so that the button row counts towards its size.
    FitToViews();
    return QV_Dialog::DoModal();
}

// Adds no OK or Cancel button, unlike DoModal: a modeless dialog shows just what the script put
// in.
void QV_SimpleDialog::DoModeless()
{
    if (!HandToWindow())
        return;
    FitToViews();
    QV_Dialog::DoModeless();
}

void QV_SimpleDialog::UpdateWidgets(bool toValues)
{
    // One hook serves two script methods: true, the direction from widgets to values, calls
    // "OnOK", and false calls "UpdateWidgets".
    CallScript(toValues ? "OnOK" : "UpdateWidgets", false, 0);
}

// Asks the script whether the input is acceptable. Without a live state, or when the call cannot
// begin or fails, the answer is true, so a script that cannot answer does not hold the dialog
// open.
bool QV_SimpleDialog::OnValidate()
{
    QV_LuaState* binding = LiveBinding();
    if (!binding)
        return true;
    QV_LuaCall call(*binding);
    if (call.BeginMethodCall(fScriptName.Buffer(), "OnValidate") != 0)
        return true;
    bool valid = true;
    if (call.CallBool(valid) != 0)
        return true;
    return valid;
}

int SimpleDialogRegister(lua_State* interpreter)
{
    tolua_Error error;
    // tolua++ lets nil pass for an object; there is nothing to register then, which a script
    // should hear about rather than find its dialog silent.
    const bool missing = lua_isnil(interpreter, 1);
    // The type check below would accept nil and leave the error record unset, so it is filled in
    // by hand for the message.
    if (missing) {
        error.index = 1;
        error.array = 0;
        error.type = "QV_SimpleDialog";
    }
    // Evaluation stops at the first failure, so the error record describes that one. The last
    // check refuses any second argument.
    if (missing || !tolua_isusertype(interpreter, 1, "QV_SimpleDialog", 0, &error)
        || !tolua_isnoobj(interpreter, 2, &error)) {
        // Raises a Lua error and does not come back; the return after it is never reached.
        tolua_error(interpreter, "#ferror in function 'SimpleDialogRegister'.", &error);
        return 0;
    }
    QV_SimpleDialog* dialog = static_cast<QV_SimpleDialog*>(tolua_tousertype(interpreter, 1, nullptr));
    if (!dialog)
        return 0;
    // Ties the dialog to the state that registers it; registering again from another state
    // replaces the binding.
    dialog->fBinding = QV_LuaState::FromInterpreter(interpreter);
    if (!dialog->fBinding)
        return 0;
    // Stores the script's own value, box included, under the dialog's name. CallScript finds it
    // there, and as a global it also keeps the box from being collected until ClearGlobal removes
    // it.
    lua_pushstring(interpreter, dialog->fScriptName.Buffer());
    lua_pushvalue(interpreter, 1);
    lua_rawset(interpreter, LUA_GLOBALSINDEX);
    return 0;
}

void RegisterSimpleDialogFunction(QV_LuaState* state)
{
    if (!state || !state->Interpreter())
        return;
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    lua_State* interpreter = state->Interpreter();
    // Opens the globals, then QV, then GUI inside it, so scripts call QV.GUI.SimpleDialogRegister.
    // Each tolua_beginmodule leaves its table on the stack and needs its own tolua_endmodule;
    // tables that already exist are reused.
    tolua_module(interpreter, nullptr, 0);
    tolua_beginmodule(interpreter, nullptr);
    tolua_module(interpreter, "QV", 0);
    tolua_beginmodule(interpreter, "QV");
    tolua_module(interpreter, "GUI", 0);
    tolua_beginmodule(interpreter, "GUI");
    tolua_function(interpreter, "SimpleDialogRegister", SimpleDialogRegister);
    tolua_endmodule(interpreter);
    tolua_endmodule(interpreter);
    tolua_endmodule(interpreter);
}

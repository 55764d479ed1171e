// The script module QV.GUI: tolua++'s set-up, the type names, the generated binding, and the
// collector of script dialogs.
#include "scripting/modules/qvguimodule.h"

#include <lua.hpp>
#include <tolua++.h>

#include "framework/gui/qv_layer.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/gui/scriptcollectors.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/modules/scriptmessagemembers.h"

#include "qvgui_bind.h"

namespace {

const char* const kTypeNames[] = {
    "QV_StaticText", "QV_PopupDialog", "QV_Divider", "QV_DynamicText", "QV_PopupMenu", "QV_RadioButton",
    "QV_TextControl", "QV_Matrix", "QV_SimpleDialog", "QV_Vector2", "QV_ColorSwatch", "QV_BaseWidget",
    "QV_Point", "QV_AngleWidget", "QV_Vector3", "QV_Message", "QV_View", "QV_LayoutView", "QV_TextList",
    "rgb_color", "QV_Dialog", "QV_Layer", "QV_Button", "QV_Rect", "QV_CheckBox", "QV_Menu", "QV_Graphics",
};

// The collector of script dialogs. Showing or handing a dialog to a popup takes it out of the
// collector's care, but tolua.takeownership can hand it back; a dialog that belongs to its
// window or popup is left to it.
int CollectScriptDialog(lua_State* interpreter)
{
    const QV_SimpleDialog* dialog = static_cast<const QV_SimpleDialog*>(tolua_tousertype(interpreter, 1, nullptr));
    if (dialog && (dialog->IsWindowOwned() || dialog->IsPopupOwned()))
        return 0;
    return DeleteScriptObject<QV_SimpleDialog>(interpreter);
}

// Replaces a generated collector: the one of dialogs would delete any dialog, the one of
// messages would leave the boxes of their nested messages pointing at freed records.
void SetCollector(lua_State* interpreter, const char* typeName, lua_CFunction collector)
{
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        lua_pushstring(interpreter, ".collector");
        lua_pushcfunction(interpreter, collector);
        lua_rawset(interpreter, -3);
    }
    lua_pop(interpreter, 1);
}

} // namespace

int OpenQvGuiModule(lua_State* interpreter)
{
    const int top = lua_gettop(interpreter);
    tolua_open(interpreter);
    if (!NoteGuiInterpreter(interpreter))
        return 1;
    RegisterQvGuiScriptTypes(interpreter);
    // The binding sets up tolua++ and registers its types again, both harmless repeats.
    tolua_qvgui_open(interpreter);
    SetCollector(interpreter, "QV_SimpleDialog", CollectScriptDialog);
    SetCollector(interpreter, "QV_Message", MessageMembers::Collect);
    // The members of QV_Message and QV_Graphics hand out values of QV's classes.
    SetMissingValueCollectors(interpreter);
    GuiObjectDestroyedHook = RetireGuiObjectBoxes;
    lua_settop(interpreter, top);
    return 1;
}

void RegisterQvGuiScriptTypes(lua_State* interpreter)
{
    for (const char* name : kTypeNames)
        tolua_usertype(interpreter, name);
}

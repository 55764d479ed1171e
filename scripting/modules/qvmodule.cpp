// The script module QV: tolua++'s set-up, the shared type names, then the generated binding.
#include "scripting/modules/qvmodule.h"

#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "qv_bind.h"

namespace {

const char* const kTypeNames[] = {
    "QV_Rect", "QV_Point", "QV_String", "QV_Vector3", "QV_ColorVector", "QV_Matrix", "QV_Vector2", "rgb_color",
};

// __eq of the module's classes. tolua++ answers == between two values without an ".eq"
// operation by identity; scripts of this program have always seen it refused, as < and <= are,
// so no script comes to rely on comparing the boxes of two values.
int EqualityEvent(lua_State* interpreter)
{
    lua_pushvalue(interpreter, 1);
    while (lua_getmetatable(interpreter, -1)) {
        lua_remove(interpreter, -2);
        lua_pushstring(interpreter, ".eq");
        lua_rawget(interpreter, -2);
        if (lua_isfunction(interpreter, -1)) {
            lua_pushvalue(interpreter, 1);
            lua_pushvalue(interpreter, 2);
            lua_call(interpreter, 2, 1);
            return 1;
        }
        lua_pop(interpreter, 1);
    }
    tolua_error(interpreter, "Attempt to perform operation on an invalid operand", nullptr);
    return 0;
}

void SetEqualityEvent(lua_State* interpreter, const char* typeName)
{
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        lua_pushstring(interpreter, "__eq");
        lua_pushcfunction(interpreter, EqualityEvent);
        lua_rawset(interpreter, -3);
    }
    lua_pop(interpreter, 1);
}

} // namespace

int OpenQvModule(lua_State* interpreter)
{
    tolua_open(interpreter);
    RegisterQvScriptTypes(interpreter);
    // The binding sets up tolua++ and registers its types again, both harmless repeats.
    const int result = tolua_qv_open(interpreter);
    for (const char* name : kTypeNames) {
        SetEqualityEvent(interpreter, name);
        SetEqualityEvent(interpreter, ("const " + std::string(name)).c_str());
    }
    return result;
}

void RegisterQvScriptTypes(lua_State* interpreter)
{
    for (const char* name : kTypeNames)
        tolua_usertype(interpreter, name);
}

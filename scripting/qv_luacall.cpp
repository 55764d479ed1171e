// QV_LuaCall: begin, arguments and the protected call, all under one hold of the script mutex.
#include "scripting/qv_luacall.h"

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/application/scriptmutex.h"
#include "scripting/qv_luastate.h"

namespace {

// obj[key] with metatables taking part, run protected: an __index that raises an error must
// not end the process.
int IndexObject(lua_State* interpreter)
{
    lua_gettable(interpreter, 1);
    return 1;
}

bool IsIndexable(int type)
{
    return type == LUA_TTABLE || type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

// Leaves obj[key] on top of the stack (nil when the read failed). The object is at index.
void PushField(lua_State* interpreter, int index, const char* key)
{
    if (lua_type(interpreter, index) == LUA_TTABLE) {
        lua_pushstring(interpreter, key);
        lua_rawget(interpreter, index);
        // Found directly, or a plain table without metatable: nothing more to ask.
        if (!lua_isnil(interpreter, -1) || !lua_getmetatable(interpreter, index))
            return;
        lua_pop(interpreter, 2);
    }
    lua_pushcfunction(interpreter, IndexObject);
    lua_pushvalue(interpreter, index);
    lua_pushstring(interpreter, key);
    if (lua_pcall(interpreter, 2, 1, 0) != 0) {
        lua_pop(interpreter, 1);
        lua_pushnil(interpreter);
    }
}

} // namespace

QV_LuaCall::QV_LuaCall(QV_LuaState& state)
    : fState(state)
    , fLock(ScriptMutex())
    , fBegun(false)
    , fBase(0)
    , fMarked(false)
    , fArgumentCount(0)
    , fErrorFunctionIndex(0)
{
}

QV_LuaCall::~QV_LuaCall()
{
    if (fBegun)
        End();
}

int32_t QV_LuaCall::BeginMethodCall(const char* tableName, const char* methodName)
{
    return Begin(tableName, methodName);
}

int32_t QV_LuaCall::BeginFunctionCall(const char* functionName)
{
    return Begin(nullptr, functionName);
}

int32_t QV_LuaCall::Begin(const char* tableName, const char* functionName)
{
    lua_State* interpreter = fState.fInterpreter;
    if (!interpreter || fBegun || !functionName)
        return -3;
    fBegun = true;
    fArgumentCount = 0;
    fErrorFunctionIndex = 0;
    // The call's own base, so a 65th mark (ignored) cannot make it cut away another's values.
    fBase = lua_gettop(interpreter);
    const int32_t marks = fState.CountMarks();
    fState.PushMark();
    fMarked = fState.CountMarks() > marks;

    lua_pushstring(interpreter, "_ALERT");
    lua_rawget(interpreter, LUA_GLOBALSINDEX);
    if (lua_isfunction(interpreter, -1))
        fErrorFunctionIndex = lua_gettop(interpreter);

    lua_pushstring(interpreter, tableName ? tableName : functionName);
    lua_rawget(interpreter, LUA_GLOBALSINDEX);
    if (tableName) {
        const int table = lua_gettop(interpreter);
        if (!IsIndexable(lua_type(interpreter, table))) {
            End();
            return -3;
        }
        PushField(interpreter, table, functionName);
        if (!lua_isfunction(interpreter, -1)) {
            End();
            return -3;
        }
        lua_pushvalue(interpreter, table);
        fArgumentCount = 1;
    } else if (!lua_isfunction(interpreter, -1)) {
        End();
        return -3;
    }
    return 0;
}

void QV_LuaCall::PushNumber(int32_t number)
{
    if (!fBegun)
        return;
    lua_pushnumber(fState.fInterpreter, static_cast<lua_Number>(number));
    ++fArgumentCount;
}

void QV_LuaCall::PushUserType(void* object, const char* typeName)
{
    if (!fBegun)
        return;
    lua_State* interpreter = fState.fInterpreter;
    // tolua++ reads the type's class table without looking: an unbound type would crash it.
    bool bound = false;
    if (object && typeName) {
        luaL_getmetatable(interpreter, typeName);
        bound = lua_istable(interpreter, -1);
        lua_pop(interpreter, 1);
    }
    const int before = lua_gettop(interpreter);
    if (bound)
        tolua_pushusertype(interpreter, object, typeName);
    if (lua_gettop(interpreter) == before)
        lua_pushnil(interpreter);
    ++fArgumentCount;
}

bool QV_LuaCall::Call(int32_t results)
{
    lua_State* interpreter = fState.fInterpreter;
    const int status = lua_pcall(interpreter, fArgumentCount, results, fErrorFunctionIndex);
    if (status == 0)
        return true;
    // With _ALERT in place the message was printed and nil is left; without it the message
    // itself is left, which must neither become the result nor go unseen.
    if (fErrorFunctionIndex == 0)
        PrintScriptMessage(interpreter, -1);
    return false;
}

void QV_LuaCall::CallVoid()
{
    if (!fBegun)
        return;
    Call(0);
    End();
}

int32_t QV_LuaCall::CallBool(bool& out)
{
    if (!fBegun)
        return -10;
    lua_State* interpreter = fState.fInterpreter;
    int32_t result = -10;
    if (Call(1) && lua_isboolean(interpreter, -1)) {
        out = lua_toboolean(interpreter, -1) != 0;
        result = 0;
    }
    End();
    return result;
}

int32_t QV_LuaCall::CallString(QV_String& out)
{
    if (!fBegun)
        return -10;
    lua_State* interpreter = fState.fInterpreter;
    int32_t result = -10;
    if (Call(1)) {
        const int type = lua_type(interpreter, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            out.Set(lua_tostring(interpreter, -1));
            result = 0;
        }
    }
    End();
    return result;
}

void QV_LuaCall::End()
{
    fBegun = false;
    if (fMarked)
        fState.PopMark();
    fMarked = false;
    lua_settop(fState.fInterpreter, fBase);
}

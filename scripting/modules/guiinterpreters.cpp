// The interpreters in which QV.GUI or KAVO is open.
//
// Design note: each noted interpreter holds, in its registry, a small user datum per module that
// knows the interpreter and whose finalizer takes it off the list. Closing an interpreter runs every
// finalizer, so the list never names a closed one, whoever closes it. The list is used under
// the script mutex.
#include "scripting/modules/guiinterpreters.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <lua.hpp>

#include "framework/core/application/scriptmutex.h"
#include "scripting/modules/scriptvaluerelease.h"

namespace {

const char* const kGuiNoteKey = "QV.GUI interpreter";

std::vector<lua_State*>& Interpreters()
{
    static std::vector<lua_State*> interpreters;
    return interpreters;
}

int ForgetInterpreter(lua_State* interpreter)
{
    lua_State** noted = static_cast<lua_State**>(lua_touserdata(interpreter, 1));
    if (!noted)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    std::vector<lua_State*>& list = Interpreters();
    list.erase(std::remove(list.begin(), list.end(), *noted), list.end());
    return 0;
}

// Pushes the table of boxes that tolua++ keeps for the type: the class's own, else the
// registry's (types without a class of their own box there).
void PushBoxTable(lua_State* interpreter, const char* typeName)
{
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        lua_pushstring(interpreter, "tolua_ubox");
        lua_rawget(interpreter, -2);
        lua_remove(interpreter, -2);
        if (lua_istable(interpreter, -1))
            return;
    }
    lua_pop(interpreter, 1);
    lua_pushstring(interpreter, "tolua_ubox");
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
}

// Retires the box of the object in the table at the top of the stack, then pops the table.
void RetireBoxIn(lua_State* interpreter, const void* object)
{
    if (lua_istable(interpreter, -1)) {
        lua_pushlightuserdata(interpreter, const_cast<void*>(object));
        lua_rawget(interpreter, -2);
        if (lua_isuserdata(interpreter, -1))
            ReleaseScriptValue(interpreter, -1);
        lua_pop(interpreter, 1);
    }
    lua_pop(interpreter, 1);
}

} // namespace

bool NoteInterpreter(lua_State* interpreter, const char* key)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (!SetClosingNote(interpreter, key, ForgetInterpreter))
        return false;
    std::vector<lua_State*>& list = Interpreters();
    if (std::find(list.begin(), list.end(), interpreter) == list.end())
        list.push_back(interpreter);
    return true;
}

bool SetClosingNote(lua_State* interpreter, const char* key, lua_CFunction onClose)
{
    lua_pushstring(interpreter, key);
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    const bool noted = !lua_isnil(interpreter, -1);
    lua_pop(interpreter, 1);
    if (noted)
        return false;

    lua_pushstring(interpreter, key);
    lua_State** note = static_cast<lua_State**>(lua_newuserdata(interpreter, sizeof(lua_State*)));
    *note = interpreter;
    lua_newtable(interpreter);
    lua_pushstring(interpreter, "__gc");
    lua_pushcfunction(interpreter, onClose);
    lua_rawset(interpreter, -3);
    lua_setmetatable(interpreter, -2);
    lua_rawset(interpreter, LUA_REGISTRYINDEX);
    return true;
}

lua_State* NotedState(lua_State* interpreter, const char* key)
{
    lua_pushstring(interpreter, key);
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    lua_State** noted = static_cast<lua_State**>(lua_touserdata(interpreter, -1));
    lua_State* state = noted ? *noted : nullptr;
    lua_pop(interpreter, 1);
    return state;
}

bool NoteGuiInterpreter(lua_State* interpreter)
{
    return NoteInterpreter(interpreter, kGuiNoteKey);
}

void EndCollectorOwnership(const void* object)
{
    ForgetInRegistryTables("tolua_gc", object);
}

void ForgetInRegistryTables(const char* tableName, const void* object)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    for (lua_State* interpreter : Interpreters()) {
        lua_pushstring(interpreter, tableName);
        lua_rawget(interpreter, LUA_REGISTRYINDEX);
        if (lua_istable(interpreter, -1)) {
            lua_pushlightuserdata(interpreter, const_cast<void*>(object));
            lua_pushnil(interpreter);
            lua_rawset(interpreter, -3);
        }
        lua_pop(interpreter, 1);
    }
}

bool HasNotedInterpreters()
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    return !Interpreters().empty();
}

void RetireObjectBoxes(const void* object, const char* typeName)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    for (lua_State* interpreter : Interpreters())
        RetireBoxesIn(interpreter, object, typeName);
}

void RetireBoxesIn(lua_State* interpreter, const void* object, const char* typeName)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (!interpreter || !object || !typeName)
        return;
    PushBoxTable(interpreter, typeName);
    RetireBoxIn(interpreter, object);
    lua_pushstring(interpreter, "tolua_ubox");
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    RetireBoxIn(interpreter, object);
}

void RetireGuiObjectBoxes(const void* object)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    if (Interpreters().empty())
        return;
    RetireObjectBoxes(object, "QV_View");
    RetireObjectBoxes(object, "QV_Menu");
}

// The delete of script values.
//
// Design note: tolua++ keeps two records per boxed object, both keyed by the object's address:
// the collector's table ("tolua_gc" in the registry; an entry means the collector frees the
// object with the box) and the class's table of boxes ("tolua_ubox" in the class metatable, or
// the registry's), through which a pushed address finds its existing box. Its own delete frees
// the object and leaves both, so the collector frees it a second time and the box goes on
// pointing at freed memory. Here both entries go, the box's pointer is cleared, and the box gets
// a metatable of its own (one per class, "<type> (object no longer exists)") whose events all
// raise an error and which matches no type in an argument test.
#include "scripting/modules/scriptvaluerelease.h"

#include <string>

#include <lua.hpp>

namespace {

const char* const kDeletedSuffix = " (object no longer exists)";

int AbsoluteIndex(lua_State* interpreter, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(interpreter) + index + 1;
}

// Removes table[address] from the table at the top of the stack, then pops the table.
void RemoveAddressEntry(lua_State* interpreter, void* address)
{
    if (lua_istable(interpreter, -1)) {
        lua_pushlightuserdata(interpreter, address);
        lua_pushnil(interpreter);
        lua_rawset(interpreter, -3);
    }
    lua_pop(interpreter, 1);
}

void PushRegistryField(lua_State* interpreter, const char* name)
{
    lua_pushstring(interpreter, name);
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
}

// __index of a retired box. Upvalue 1 is the live class metatable: its functions and those of
// its bases are the class's members; any other name is taken for a field.
int DeletedIndex(lua_State* interpreter)
{
    const char* key = lua_tostring(interpreter, 2);
    if (!key)
        return luaL_error(interpreter, "object no longer exists");
    // Members are looked up from the class through its bases, as on a live box.
    lua_pushvalue(interpreter, lua_upvalueindex(1));
    do {
        lua_pushvalue(interpreter, 2);
        lua_rawget(interpreter, -2);
        if (lua_isfunction(interpreter, -1))
            return luaL_error(interpreter, "object no longer exists in function '%s'", key);
        lua_pop(interpreter, 1);
    } while (lua_getmetatable(interpreter, -1));
    return luaL_error(interpreter, "object no longer exists in accessing variable '%s'", key);
}

int DeletedNewIndex(lua_State* interpreter)
{
    const char* key = lua_tostring(interpreter, 2);
    return luaL_error(interpreter, "object no longer exists in accessing variable '%s'", key ? key : "?");
}

// The arithmetic, comparison and call events; upvalue 1 names the operation.
int DeletedOperator(lua_State* interpreter)
{
    return luaL_error(interpreter, "object no longer exists in function '%s'",
        lua_tostring(interpreter, lua_upvalueindex(1)));
}

void SetOperator(lua_State* interpreter, const char* event, const char* operation)
{
    lua_pushstring(interpreter, event);
    lua_pushstring(interpreter, operation);
    lua_pushcclosure(interpreter, DeletedOperator, 1);
    lua_rawset(interpreter, -3);
}

// Pushes the retired-box metatable of the class whose live metatable is at liveIndex and whose
// type name is given; made on first use and kept in the registry under its own name, as
// tolua++ keeps its types, so argument errors report it.
void PushDeletedMetatable(lua_State* interpreter, int liveIndex, const char* typeName)
{
    const std::string name = std::string(typeName) + kDeletedSuffix;
    PushRegistryField(interpreter, name.c_str());
    if (lua_istable(interpreter, -1))
        return;
    lua_pop(interpreter, 1);

    lua_newtable(interpreter);
    lua_pushstring(interpreter, "__index");
    lua_pushvalue(interpreter, liveIndex);
    lua_pushcclosure(interpreter, DeletedIndex, 1);
    lua_rawset(interpreter, -3);
    lua_pushstring(interpreter, "__newindex");
    lua_pushcfunction(interpreter, DeletedNewIndex);
    lua_rawset(interpreter, -3);
    const char* const operators[][2] = {
        { "__add", "operator+" }, { "__sub", "operator-" }, { "__mul", "operator*" },
        { "__div", "operator/" }, { "__unm", "operator-" }, { "__lt", "operator<" },
        { "__le", "operator<=" }, { "__eq", "operator==" }, { "__concat", "operator.." },
        { "__call", "operator()" },
    };
    for (const auto& entry : operators)
        SetOperator(interpreter, entry[0], entry[1]);

    lua_pushstring(interpreter, name.c_str());
    lua_pushvalue(interpreter, -2);
    lua_rawset(interpreter, LUA_REGISTRYINDEX);
    lua_pushvalue(interpreter, -1);
    lua_pushstring(interpreter, name.c_str());
    lua_rawset(interpreter, LUA_REGISTRYINDEX);
}

} // namespace

void ReleaseScriptValue(lua_State* interpreter, int index)
{
    index = AbsoluteIndex(interpreter, index);
    void** box = static_cast<void**>(lua_touserdata(interpreter, index));
    if (!box || !*box)
        return;
    void* object = *box;
    const int top = lua_gettop(interpreter);

    PushRegistryField(interpreter, "tolua_gc");
    RemoveAddressEntry(interpreter, object);

    if (lua_getmetatable(interpreter, index)) {
        const int live = lua_gettop(interpreter);
        lua_pushstring(interpreter, "tolua_ubox");
        lua_rawget(interpreter, live);
        if (lua_isnil(interpreter, -1)) {
            lua_pop(interpreter, 1);
            PushRegistryField(interpreter, "tolua_ubox");
        }
        RemoveAddressEntry(interpreter, object);

        lua_pushvalue(interpreter, live);
        lua_rawget(interpreter, LUA_REGISTRYINDEX);
        const char* typeName = lua_tostring(interpreter, -1);
        PushDeletedMetatable(interpreter, live, typeName ? typeName : "userdata");
        lua_setmetatable(interpreter, index);
    }
    *box = nullptr;
    lua_settop(interpreter, top);
}

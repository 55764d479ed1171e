// The collectors that the binding modules install for classes whose script objects the
// interpreter may collect: each takes the native pointer out of the collected user datum.
#pragma once

#include <type_traits>

#include <tolua++.h>

// For classes with a virtual destructor (layers, texts, script dialogs): deletes the object
// through it. Nothing for a box holding null.
template <class T>
int DeleteScriptObject(lua_State* interpreter)
{
    static_assert(std::has_virtual_destructor<T>::value, "objects are deleted through their virtual destructor");
    delete static_cast<T*>(tolua_tousertype(interpreter, 1, nullptr));
    return 0;
}

// For value records (colours, vectors, points, rectangles, matrices, styles): frees the memory
// without running a destructor, which such records do not have. Nothing for a box holding null.
template <class T>
int FreeScriptRecord(lua_State* interpreter)
{
    static_assert(std::is_trivially_destructible<T>::value, "records own nothing a destructor would free");
    T* record = static_cast<T*>(tolua_tousertype(interpreter, 1, nullptr));
    if (record)
        ::operator delete(static_cast<void*>(record));
    return 0;
}

// Gives the type the collector when it has none yet: a module that hands out values of another
// module's class must not leave them to tolua++'s free() while that module is not open.
inline void SetMissingCollector(lua_State* interpreter, const char* typeName, lua_CFunction collector)
{
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        lua_pushstring(interpreter, ".collector");
        lua_rawget(interpreter, -2);
        const bool missing = lua_isnil(interpreter, -1);
        lua_pop(interpreter, 1);
        if (missing) {
            lua_pushstring(interpreter, ".collector");
            lua_pushcfunction(interpreter, collector);
            lua_rawset(interpreter, -3);
        }
    }
    lua_pop(interpreter, 1);
}

// The collectors of the framework's value types (colours, points, rectangles, vectors,
// matrices, colour vectors, texts) where they have none: a module that returns such values
// while QV is not open would leave them to tolua++'s free(). QV registers its own.
void SetMissingValueCollectors(lua_State* interpreter);

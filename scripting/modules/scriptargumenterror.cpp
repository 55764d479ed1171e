// Argument errors of the script members' helpers.
#include "scripting/modules/scriptargumenterror.h"

#include <cstdio>

#include <lua.hpp>
#include <tolua++.h>

void RaiseArgumentError(lua_State* interpreter, int index, const char* typeName, const char* function)
{
    tolua_Error error;
    error.index = index;
    error.array = 0;
    error.type = typeName;
    char text[128];
    // The leading "#f" makes tolua_error treat the text as an argument failure and append the
    // index, the given type and the expected type from the record; snprintf cuts an overlong
    // function name.
    std::snprintf(text, sizeof(text), "#ferror in function '%s'.", function);
    tolua_error(interpreter, text, &error);
}

void RaiseRefusal(lua_State* interpreter, const char* text, const char* function)
{
    luaL_error(interpreter, "%s in function '%s'", text, function);
}

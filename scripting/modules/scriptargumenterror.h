// Argument errors raised by the helpers behind script members, worded as tolua++ words its own.
#pragma once

#include "scripting/forward.h"

// Raises "error in function '<function>'. argument #<index> is '<given>'; '<type>' expected."
// for the value at the index. Does not return; the caller holds no object with a destructor.
void RaiseArgumentError(lua_State* interpreter, int index, const char* typeName, const char* function);

// Raises "<text> in function '<function>'", the form of the module's refusals.
void RaiseRefusal(lua_State* interpreter, const char* text, const char* function);

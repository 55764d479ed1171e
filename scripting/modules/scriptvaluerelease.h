// The delete of script values: frees a value once, whoever owned it, and retires its box.
#pragma once

#include "scripting/forward.h"

// Takes the value boxed at the stack index out of the collector's care and out of tolua++'s
// table of boxes, and retires the box: it no longer points at the object, and every later use
// of it raises "object no longer exists" (or fails the argument test of the function it is
// given to). The caller frees the object afterwards. Nothing for a box already retired.
void ReleaseScriptValue(lua_State* interpreter, int index);

// The delete member of a bound class; self is the value boxed at index 1.
template <class T>
void DeleteScriptValue(T* self, lua_State* interpreter)
{
    ReleaseScriptValue(interpreter, 1);
    delete self;
}

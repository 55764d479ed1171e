// The script module QV: opening it on an interpreter, and its type names.
#pragma once

#include "scripting/forward.h"

// Builds the table QV in the globals (kept when it exists): the classes rgb_color, String,
// Point, Rect, Vector2, Vector3, Matrix and ColorVector, the axis constants and the functions
// Beep, Snooze, Round, Clamp, Lerp and Slerp. The stack is left as found. Returns 1; once per
// interpreter.
int OpenQvModule(lua_State* interpreter);

// Registers the type names of the framework's value types (each with its "const " form), which
// the other modules share; registering one again is harmless.
void RegisterQvScriptTypes(lua_State* interpreter);

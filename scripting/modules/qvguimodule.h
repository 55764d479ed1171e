// The script module QV.GUI: opening it on an interpreter, and its type names.
#pragma once

#include "scripting/forward.h"

// Builds the table GUI in the table QV of the globals (each kept when it exists): the 19
// classes, the file dialogs, the 14 widget factories, SimpleDialog, Alert and the 48 numbers.
// The stack is left as found; a second opening on the same interpreter changes nothing.
// Returns 1.
int OpenQvGuiModule(lua_State* interpreter);

// Declares the module's 27 type names (each with its "const " form); declaring one again, as
// the module QV does for the value types, is harmless.
void RegisterQvGuiScriptTypes(lua_State* interpreter);

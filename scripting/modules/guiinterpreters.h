// The interpreters in which QV.GUI is open, and the boxes they hold of objects that a window
// can take over from scripts (script dialogs).
#pragma once

#include "scripting/forward.h"

// Notes the interpreter (its main state) and returns true; false when it was noted before, as
// QV.GUI is then open in it already. The note goes when the interpreter is closed.
bool NoteGuiInterpreter(lua_State* interpreter);

// A window took the object over: no collector of any noted interpreter frees it any more.
void EndCollectorOwnership(const void* object);

// The object is being destroyed: every box of it that a noted interpreter holds under the type
// name (or under no class of its own) is retired, so later uses raise "object no longer exists".
void RetireObjectBoxes(const void* object, const char* typeName);

// A view or layer is being destroyed, whoever deletes it: its boxes as a view (every widget
// class shares the view's table) or as a menu are retired. Installed as the framework's
// GuiObjectDestroyedHook when QV.GUI opens.
void RetireGuiObjectBoxes(const void* object);

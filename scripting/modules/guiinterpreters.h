// The interpreters in which QV.GUI or KAVO is open, and the boxes they hold of objects that
// the program destroys or takes over from scripts (script dialogs, deleted layers).
#pragma once

#include "scripting/forward.h"

#include <lua.hpp>

// Notes the interpreter (its main state) as one in which the module of the key is open and
// returns true; false when it was noted under the key before, as the module is then open in it
// already. The notes go when the interpreter is closed.
bool NoteInterpreter(lua_State* interpreter, const char* key);
// Puts under the key in the interpreter's registry a user datum that knows the interpreter and
// whose finalizer, onClose, runs when the interpreter closes (it finds the interpreter in the
// user datum at index 1). False, and nothing done, when the key holds one already.
bool SetClosingNote(lua_State* interpreter, const char* key, lua_CFunction onClose);
// The interpreter that the note under the key knows (a coroutine finds its main state); null
// without a note.
lua_State* NotedState(lua_State* interpreter, const char* key);
// The note of QV.GUI.
bool NoteGuiInterpreter(lua_State* interpreter);

// A window took the object over: no collector of any noted interpreter frees it any more.
void EndCollectorOwnership(const void* object);
// Removes the object's entry from the registry table of that name in every noted interpreter.
void ForgetInRegistryTables(const char* tableName, const void* object);
bool HasNotedInterpreters();

// The object is being destroyed: every box of it that a noted interpreter holds under the type
// name (or under no class of its own) is retired, so later uses raise "object no longer exists".
void RetireObjectBoxes(const void* object, const char* typeName);
// The same in this one interpreter, noted or not: a host retires what it handed a script for
// one call.
void RetireBoxesIn(lua_State* interpreter, const void* object, const char* typeName);

// A view or layer is being destroyed, whoever deletes it: its boxes as a view (every widget
// class shares the view's table) or as a menu are retired. Installed as the framework's
// GuiObjectDestroyedHook when QV.GUI opens.
void RetireGuiObjectBoxes(const void* object);

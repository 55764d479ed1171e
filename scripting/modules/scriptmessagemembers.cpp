// The members of QV_Message in the script module QV.GUI that are no operation of its own.
#include "scripting/modules/scriptmessagemembers.h"

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/records/qv_message.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/modules/scriptvaluerelease.h"

namespace {

// The key of the table in the interpreter's registry; each interpreter therefore has a table of
// its own.
const char* const kBorrowedKey = "QV.GUI nested messages";

// Pushes the table whose keys are the boxes of nested messages handed to scripts; its keys are
// weak, so a box the script dropped goes from it.
void PushBorrowedBoxes(lua_State* interpreter)
{
    lua_pushstring(interpreter, kBorrowedKey);
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    if (lua_istable(interpreter, -1))
        return;
    lua_pop(interpreter, 1);
    // The first new table is the result and the second its metatable. The table is duplicated
    // before the last lua_rawset, which consumes key and value, so one copy remains on the stack
    // as it does when the table already existed.
    lua_newtable(interpreter);
    lua_newtable(interpreter);
    lua_pushstring(interpreter, "__mode");
    lua_pushstring(interpreter, "k");
    lua_rawset(interpreter, -3);
    lua_setmetatable(interpreter, -2);
    lua_pushstring(interpreter, kBorrowedKey);
    lua_pushvalue(interpreter, -2);
    lua_rawset(interpreter, LUA_REGISTRYINDEX);
}

// The index must be counted from the bottom of the stack: the table is pushed before the index is
// used, so a negative one would name another slot. The stack is left as found.
bool IsBorrowed(lua_State* interpreter, int index)
{
    PushBorrowedBoxes(interpreter);
    lua_pushvalue(interpreter, index);
    lua_rawget(interpreter, -2);
    // A box that was never marked reads as nil, which converts to false.
    const bool borrowed = lua_toboolean(interpreter, -1) != 0;
    lua_pop(interpreter, 2);
    return borrowed;
}

// The messages nested in message, at any depth, are about to be freed with it.
void RetireNestedBoxes(const QV_Message* message)
{
    for (int32_t i = 0; i < message->CountNames(); ++i) {
        const QV_Message* nested = nullptr;
        if (message->GetMessage(message->NameAt(i), nested)) {
            // Inner records come first, while the record that leads to them can still be walked.
            // With A holding B holding C, a call for A retires the boxes of C, then of B; those of
            // A are left to the caller.
            RetireNestedBoxes(nested);
            RetireObjectBoxes(nested, "QV_Message");
        }
    }
}

} // namespace

namespace MessageMembers {

void Delete(QV_Message* self, lua_State* interpreter)
{
    // The outer message still holds this record and will free it, so deleting it here would free
    // it twice.
    if (IsBorrowed(interpreter, 1)) {
        luaL_error(interpreter, "message belongs to its outer message in function 'delete'");
        return;
    }
    // The nested records are found by walking this one, so their boxes must be retired before the
    // delete below. The script's own box is released while the object still exists.
    RetireNestedBoxes(self);
    ReleaseScriptValue(interpreter, 1);
    delete self;
}

int Collect(lua_State* interpreter)
{
    QV_Message* message = static_cast<QV_Message*>(tolua_tousertype(interpreter, 1, nullptr));
    // A box that no longer holds an object gives null and is skipped.
    if (message) {
        RetireNestedBoxes(message);
        delete message;
    }
    return 0;
}

int32_t CountKeys(const QV_Message* self)
{
    return self->CountNames();
}

const char* GetKeyName(const QV_Message* self, int32_t index)
{
    const char* name = self->NameAt(index);
    // An index out of range gives null here, which becomes "" so that scripts get a string every
    // time.
    return name ? name : "";
}

void ClearKeys(QV_Message* self)
{
    // This must run before the names go, since the nested records are looked up by name.
    RetireNestedBoxes(self);
    self->ClearNames();
}

void Set(QV_Message* self, ScriptText name, ScriptText text)
{
    // The cast picks the record's text form of Set explicitly among its overloads.
    self->Set(name, static_cast<const char*>(text));
}

void Set(QV_Message* self, ScriptText name, bool flag)
{
    self->Set(name, flag);
}

void Set(QV_Message* self, ScriptText name, float value)
{
    self->Set(name, value);
}

void Set(QV_Message* self, ScriptText name, const rgb_color& color)
{
    self->Set(name, color);
}

void Set(QV_Message* self, ScriptText name, const QV_Point& point)
{
    self->Set(name, point);
}

void Set(QV_Message* self, ScriptText name, const QV_Vector2& vector)
{
    self->Set(name, vector);
}

void Set(QV_Message* self, ScriptText name, const QV_Vector3& vector)
{
    self->Set(name, vector);
}

void Set(QV_Message* self, ScriptText name, const QV_Rect& rect)
{
    self->Set(name, rect);
}

void Set(QV_Message* self, ScriptText name, const QV_Message* nested)
{
    // The copy is made before the record changes, so a message set into itself, or the nested
    // message about to be replaced, is copied whole.
    QV_Message* copy = nested ? nested->Duplicate() : nullptr;
    const QV_Message* replaced = nullptr;
    // Boxes of the old record are retired before Set replaces it. When a script sets the nested
    // message it got from "a" back into "a", the copy is stored and the script's box, which stood
    // for the old record, is retired.
    if (self->GetMessage(name, replaced)) {
        RetireNestedBoxes(replaced);
        RetireObjectBoxes(replaced, "QV_Message");
    }
    // The record takes over the copy; the message passed in stays untouched.
    self->Set(name, copy);
}

const char* GetString(const QV_Message* self, ScriptText name)
{
    // The result of the getter is ignored: a missing name leaves this preset value, and GetBool
    // and GetColor work the same way.
    const char* text = "";
    self->GetString(name, text);
    return text;
}

bool GetBool(const QV_Message* self, ScriptText name)
{
    bool flag = false;
    self->GetBool(name, flag);
    return flag;
}

rgb_color GetColor(const QV_Message* self, ScriptText name)
{
    rgb_color color { 0, 0, 0, 255 };
    self->GetColor(name, color);
    return color;
}

int GetMessage(QV_Message* self, ScriptText name, lua_State* interpreter)
{
    QV_Message* nested = nullptr;
    if (!self->GetMessage(name, nested)) {
        lua_pushnil(interpreter);
        return lua_gettop(interpreter);
    }
    // Pushed without a collector, since the outer message frees the record.
    tolua_pushusertype(interpreter, nested, "QV_Message");
    // Marks the box as borrowed, which Delete looks up. The box is the key and true the value;
    // popping the table leaves the box on top as the result.
    PushBorrowedBoxes(interpreter);
    lua_pushvalue(interpreter, -2);
    lua_pushboolean(interpreter, 1);
    lua_rawset(interpreter, -3);
    lua_pop(interpreter, 1);
    return lua_gettop(interpreter);
}

void SetPtr(QV_Message* self, ScriptText name, void*, lua_State* interpreter)
{
    // The value is argument 3, after the message and the name; the converted pointer is left
    // unnamed because it is not used.
    self->SetPtr(name, lua_touserdata(interpreter, 3));
}

void* GetPtr(const QV_Message* self, ScriptText name)
{
    return self->GetPtr(name);
}

} // namespace MessageMembers

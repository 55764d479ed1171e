// The members of QV_Message in the script module QV.GUI that are no operation of the record's
// own: the name list, the typed Set forms and the getters that answer a default.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "scripting/forward.h"
#include "scripting/modules/scripttext.h"

// Nested messages handed to scripts belong to their outer message. Whatever frees them through
// the module (deleting or collecting the outer message, Set over a nested one, ClearKeys) first
// retires their boxes, so a script that kept one gets "object no longer exists" instead of a
// freed record, and delete refuses them.
namespace MessageMembers {

// delete: frees a message the script owns, with its nested messages, and retires its boxes.
// A nested message handed out by GetMessage raises an error instead.
void Delete(QV_Message* self, lua_State* interpreter);
// The collector of messages made with new_local or the call form.
int Collect(lua_State* interpreter);

int32_t CountKeys(const QV_Message* self);
// "" when the index is below 0 or not below CountKeys.
const char* GetKeyName(const QV_Message* self, int32_t index);
// The names go, the code stays; boxes of nested messages are retired, as their values can no
// longer be reached.
void ClearKeys(QV_Message* self);

void Set(QV_Message* self, ScriptText name, ScriptText text);
void Set(QV_Message* self, ScriptText name, bool flag);
void Set(QV_Message* self, ScriptText name, float value);
void Set(QV_Message* self, ScriptText name, const rgb_color& color);
void Set(QV_Message* self, ScriptText name, const QV_Point& point);
void Set(QV_Message* self, ScriptText name, const QV_Vector2& vector);
void Set(QV_Message* self, ScriptText name, const QV_Vector3& vector);
void Set(QV_Message* self, ScriptText name, const QV_Rect& rect);
// Stores a copy of nested, so the script's message stays the script's to delete or leave to the
// collector; null stores the nested-record text without a record.
void Set(QV_Message* self, ScriptText name, const QV_Message* nested);

// "" when the name is missing.
const char* GetString(const QV_Message* self, ScriptText name);
// false when the name is missing.
bool GetBool(const QV_Message* self, ScriptText name);
// Black with alpha 255 when the name is missing.
rgb_color GetColor(const QV_Message* self, ScriptText name);
// Pushes the nested record, which stays the outer record's, or nil when the name holds none,
// and answers its stack index.
int GetMessage(QV_Message* self, ScriptText name, lua_State* interpreter);

// Stores the address the interpreter gives for the value at index 3, which the binding checked
// to be a user datum or nil: a light user datum's pointer, the block of a full one (for a bound
// object its box, not the object), null for nil; tolua++'s conversion, which would hand over
// the object inside a box, is not used. GetPtr answers null for 0 or a missing name.
void SetPtr(QV_Message* self, ScriptText name, void* converted, lua_State* interpreter);
void* GetPtr(const QV_Message* self, ScriptText name);

} // namespace MessageMembers

// The event records of tool scripts.
#include "scripting/kavo/kavoevents.h"

#include <initializer_list>

#include <lua.hpp>
#include <tolua++.h>

#include "scripting/modules/guiinterpreters.h"

namespace {

// The view field of the record boxed at index 1, null for anything else (nil, a class table).
KavoView** RecordView(lua_State* interpreter)
{
    // The null test has to come before the type tests, because tolua_isusertype accepts nil for
    // any type. Without it, nil would pass as a MouseEvent and give a field address computed from
    // a null record.
    void* record = tolua_tousertype(interpreter, 1, nullptr);
    if (!record)
        return nullptr;
    tolua_Error error;
    // The records share no base class, so each is cast to its own type before the address of its
    // view is taken.
    if (tolua_isusertype(interpreter, 1, "MouseEvent", 0, &error))
        return &static_cast<MouseEvent*>(record)->view;
    if (tolua_isusertype(interpreter, 1, "KeyEvent", 0, &error))
        return &static_cast<KeyEvent*>(record)->view;
    if (tolua_isusertype(interpreter, 1, "InputDeviceEvent", 0, &error))
        return &static_cast<InputDeviceEvent*>(record)->view;
    return nullptr;
}

int GetRecordView(lua_State* interpreter)
{
    KavoView** view = RecordView(interpreter);
    if (!view)
        tolua_error(interpreter, "invalid 'self' in accessing variable 'view'", nullptr);
    // A null view is pushed as nil, so scripts can test the field.
    tolua_pushusertype(interpreter, *view, "KavoView");
    return 1;
}

int SetRecordView(lua_State* interpreter)
{
    KavoView** view = RecordView(interpreter);
    if (!view)
        tolua_error(interpreter, "invalid 'self' in accessing variable 'view'", nullptr);
    tolua_Error error;
    // Nil passes this test too and is stored as null, so a script can clear the view. Any other
    // value that is not a KavoView raises an error before the field is touched.
    if (!tolua_isusertype(interpreter, 2, "KavoView", 0, &error))
        tolua_error(interpreter, "#vinvalid type in variable assignment.", &error);
    *view = static_cast<KavoView*>(tolua_tousertype(interpreter, 2, nullptr));
    return 0;
}

// Puts the function under the name into the class's field table (".get" or ".set").
void SetFieldFunction(lua_State* interpreter, const char* typeName, const char* table, lua_CFunction function)
{
    // A type that is not registered leaves nil here. It is skipped silently, and the last pop
    // still balances the stack.
    luaL_getmetatable(interpreter, typeName);
    if (lua_istable(interpreter, -1)) {
        lua_pushstring(interpreter, table);
        lua_rawget(interpreter, -2);
        if (!lua_istable(interpreter, -1)) {
            lua_pop(interpreter, 1);
            lua_newtable(interpreter);
            lua_pushstring(interpreter, table);
            // The copy is consumed by the store into the metatable, which lies at -4 by then. The
            // original table stays on top for the entry added below.
            lua_pushvalue(interpreter, -2);
            lua_rawset(interpreter, -4);
        }
        lua_pushstring(interpreter, "view");
        lua_pushcfunction(interpreter, function);
        // An existing entry is replaced, so binding the same interpreter again leaves a single
        // function per table.
        lua_rawset(interpreter, -3);
        lua_pop(interpreter, 1);
    }
    lua_pop(interpreter, 1);
}

} // namespace

MouseEvent::~MouseEvent()
{
    // Boxes are found by address and type. The points and vectors inside the record have addresses
    // of their own, so retiring the record alone would leave their boxes pointing into freed
    // memory.
    RetireObjectBoxes(this, "MouseEvent");
    RetireObjectBoxes(&pt, "QV_Point");
    RetireObjectBoxes(&startPt, "QV_Point");
    RetireObjectBoxes(&vec, "QV_Vector2");
    RetireObjectBoxes(&startVec, "QV_Vector2");
}

KeyEvent::KeyEvent()
    : key(new char[2]())
{
}

KeyEvent::~KeyEvent()
{
    RetireObjectBoxes(this, "KeyEvent");
    delete[] key;
}

void KeyEvent::SetKeyCode(int32_t code)
{
    keyCode = code;
    fNoKey = false;
    // Only the low byte fits the buffer, while keyCode keeps the whole number: 65 gives "A", and
    // -1 gives the byte 0xFF.
    key[0] = static_cast<char>(static_cast<uint32_t>(code) & 0xFFu);
    key[1] = '\0';
}

void KeyEvent::SetKey(const char* text)
{
    // Nil and an empty text both clear the buffer, but only nil makes GetKey return null. "ab" is
    // kept as "a", and keyCode does not follow.
    fNoKey = !text;
    key[0] = text ? text[0] : '\0';
    key[1] = '\0';
}

InputDeviceEvent::~InputDeviceEvent()
{
    RetireObjectBoxes(this, "InputDeviceEvent");
}

void BindEventRecordViews(lua_State* interpreter)
{
    // One getter and one setter serve all three types because RecordView works out the record's
    // type on each access.
    for (const char* typeName : { "MouseEvent", "KeyEvent", "InputDeviceEvent" }) {
        SetFieldFunction(interpreter, typeName, ".get", GetRecordView);
        SetFieldFunction(interpreter, typeName, ".set", SetRecordView);
    }
}

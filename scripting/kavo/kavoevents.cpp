// The event records of tool scripts and their registration in the module KAVO.
#include "scripting/kavo/kavoevents.h"

#include <lua.hpp>
#include <tolua++.h>

#include "scripting/modules/guiinterpreters.h"

#include "kavoevents_bind.h"

MouseEvent::~MouseEvent()
{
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
    key[0] = static_cast<char>(static_cast<uint32_t>(code) & 0xFFu);
    key[1] = '\0';
}

void KeyEvent::SetKey(const char* text)
{
    key[0] = text ? text[0] : '\0';
    key[1] = '\0';
}

InputDeviceEvent::~InputDeviceEvent()
{
    RetireObjectBoxes(this, "InputDeviceEvent");
}

void OpenKavoEventTypes(lua_State* interpreter)
{
    if (!interpreter)
        return;
    const int top = lua_gettop(interpreter);
    tolua_kavoevents_open(interpreter);
    lua_settop(interpreter, top);
}

// The event records of tool scripts.
#include "scripting/kavo/kavoevents.h"

#include "scripting/modules/guiinterpreters.h"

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

// The event records handed to tool scripts: mouse, key and input-device events, with every
// field readable and writable by scripts through the module KAVO.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_vector2.h"
#include "scripting/forward.h"

class KavoView;
class QV_Message;

// One per canvas view, made zeroed with it and reused for every mouse event.
struct MouseEvent {
    MouseEvent() = default;
    // Scripts that kept the record or one of its points find them gone instead of reading
    // freed memory.
    ~MouseEvent();
    MouseEvent(const MouseEvent&) = delete;
    MouseEvent& operator=(const MouseEvent&) = delete;

    KavoView* view = nullptr;
    // In view pixels; startPt where the last press was.
    QV_Point pt;
    QV_Point startPt;
    // pt in document units, and vec at the last press.
    QV_Vector2 vec;
    QV_Vector2 startVec;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
    // Tablet pressure / 1024; 0 when the event carries none.
    float penPressure = 0.0f;
};

// Built for one OnKeyDown call and destroyed after it.
struct KeyEvent {
    KeyEvent();
    ~KeyEvent();
    KeyEvent(const KeyEvent&) = delete;
    KeyEvent& operator=(const KeyEvent&) = delete;

    // Sets keyCode and makes key its low byte.
    void SetKeyCode(int32_t code);
    // key as scripts read and write it. A written text keeps its first byte only, copied into
    // the record's own buffer; nil empties it and reads back as null until a key is set again.
    const char* GetKey() const { return fNoKey ? nullptr : key; }
    void SetKey(const char* text);

    KavoView* view = nullptr;
    // Two bytes, always terminated, owned.
    char* key;
    // Characters positive; special keys negative (-1 return to -39 F20).
    int32_t keyCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;

private:
    bool fNoKey = false;
};

// Built for one OnInputDeviceEvent call.
struct InputDeviceEvent {
    InputDeviceEvent() = default;
    ~InputDeviceEvent();
    InputDeviceEvent(const InputDeviceEvent&) = delete;
    InputDeviceEvent& operator=(const InputDeviceEvent&) = delete;

    KavoView* view = nullptr;
    // The input device's message; not owned.
    QV_Message* inputData = nullptr;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};

// Adds the field view to MouseEvent, KeyEvent and InputDeviceEvent in the interpreter, with one
// getter and one setter for all three: the canvas view of the event, a KavoView or nil.
void BindEventRecordViews(lua_State* interpreter);

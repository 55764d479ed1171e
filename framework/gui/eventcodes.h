// The codes that event records and key calls carry: keys that are no characters, modifier bits
// and mouse buttons.
#pragma once

#include <cstdint>

// Keys that are characters arrive as their code point; the others are negative.
enum KeyCodeValue {
    KEY_RETURN = -1,
    KEY_ESCAPE = -2,
    KEY_TAB = -3,
    KEY_BACKSPACE = -4,
    KEY_DELETE = -5,
    KEY_HOME = -6,
    KEY_END = -7,
    KEY_PAGEUP = -8,
    KEY_PAGEDOWN = -9,
    KEY_LEFT = -10,
    KEY_UP = -11,
    KEY_RIGHT = -12,
    KEY_DOWN = -13,
    // F1 to F20 are -20 to -39.
    KEY_F1 = -20,
    KEY_F2 = -21,
    KEY_F3 = -22,
    KEY_F4 = -23,
    KEY_F5 = -24,
    KEY_F6 = -25,
    KEY_F7 = -26,
    KEY_F8 = -27,
    KEY_F9 = -28,
    KEY_F10 = -29,
    KEY_F11 = -30,
    KEY_F12 = -31,
    KEY_F20 = -39,
};

enum ModifierBit {
    MODIFIER_SHIFT = 1,
    MODIFIER_CONTROL = 2,
    MODIFIER_ALT = 4,
};

enum MouseButton {
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_MIDDLE = 4,
};

// A widget's timer tick (an animation frame, a scroll bar's repeat, a tool tip's delay) and its
// second timer (a text field's commit poll, a tool tip's hide). A widget keeps both for itself.
const int32_t kTimerTick = -1004;
const int32_t kSecondTimerTick = -1005;
// The close request that ends a modal loop, as Cancel does.
const int32_t kModalCancelled = -1007;
// A dialog's OK and Cancel buttons send these; a modal dialog ends with one of them.
const int32_t MSG_OK = -1006;
const int32_t MSG_CANCEL = kModalCancelled;
// A scrolling view's bars report their changes with these.
const int32_t kVerticalScrollChanged = -1011;
const int32_t kHorizontalScrollChanged = -1012;
// The parts of a compound widget (the angle widget's knob and field, the colour picker's
// pieces) report a change to the compound with these.
const int32_t kPartChanged = -1000;
const int32_t kSecondPartChanged = -1001;
// A radio button that becomes selected sends this to each other child of its parent view.
const int32_t kDeselect = -1013;

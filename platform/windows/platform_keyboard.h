// The state of the modifier keys and the framework's numbers of the keys that are no characters.
#pragma once

#include <cstdint>

namespace Platform {

enum ModifierKeyBits {
    MODIFIER_SHIFT = 1,
    MODIFIER_CONTROL = 2,
    MODIFIER_ALT = 4,
};

// The modifier keys held as the keyboard state last read from the window system tells:
// MODIFIER_SHIFT, MODIFIER_CONTROL and MODIFIER_ALT, either key of each pair.
int ModifierKeys();

// The framework's code of a platform key number (what NATIVE_KEY_DOWN carries): Return -1,
// Escape -2, Tab -3, Backspace -4, Delete -5, Home -6, End -7, Page Up -8, Page Down -9, Left
// -10, Up -11, Right -12, Down -13, F1 to F20 -20 to -39; 0 for every other key.
int32_t FrameworkKeyCode(int32_t platformKey);

// Platform key numbers of a few keys, for callers that build key events themselves.
enum PlatformKey {
    PLATFORM_KEY_RETURN = '\r',
    PLATFORM_KEY_ESCAPE = 27,
    PLATFORM_KEY_TAB = '\t',
    PLATFORM_KEY_BACKSPACE = 8,
};
// The key number of F1 to F24 (n from 1); 0 outside that range.
int32_t FunctionKey(int32_t n);

// Where an input method opens its window: a rectangle at the caret, in the client coordinates
// of the window that has the keyboard. Setting the same rectangle again passes nothing on.
void SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height);
// The last rectangle set; false before any was.
bool TextInputRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height);

} // namespace Platform

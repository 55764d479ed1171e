// The state of the modifier keys.
#pragma once

namespace Platform {

enum ModifierKeyBits {
    MODIFIER_SHIFT = 1,
    MODIFIER_CONTROL = 2,
    MODIFIER_ALT = 4,
};

// The modifier keys held as the keyboard state last read from the window system tells:
// MODIFIER_SHIFT, MODIFIER_CONTROL and MODIFIER_ALT, either key of each pair.
int ModifierKeys();

} // namespace Platform

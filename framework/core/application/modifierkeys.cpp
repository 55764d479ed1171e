// GetModifierKeys: the platform's keyboard state, whose bits are the framework's.
#include "framework/core/application/modifierkeys.h"

#include "platform/windows/platform_keyboard.h"

static_assert(Platform::MODIFIER_SHIFT == 1 && Platform::MODIFIER_CONTROL == 2 && Platform::MODIFIER_ALT == 4,
              "the framework's modifier bits");

int GetModifierKeys()
{
    return Platform::ModifierKeys();
}

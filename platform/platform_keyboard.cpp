// Modifier keys from SDL's keyboard state, which the event pump keeps current.
#include "platform/platform_keyboard.h"

#include <SDL.h>

namespace Platform {

int ModifierKeys()
{
    SDL_Keymod state = SDL_GetModState();
    int bits = 0;
    if (state & KMOD_SHIFT)
        bits |= MODIFIER_SHIFT;
    if (state & KMOD_CTRL)
        bits |= MODIFIER_CONTROL;
    if (state & KMOD_ALT)
        bits |= MODIFIER_ALT;
    return bits;
}

} // namespace Platform

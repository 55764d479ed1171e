// Modifier keys from SDL's keyboard state, which the event pump keeps current; SDL key codes are
// the platform's key numbers.
#include "platform/windows/platform_keyboard.h"

#include <SDL.h>

namespace Platform {

namespace {

bool gTextInputRectSet = false;
SDL_Rect gTextInputRect;

} // namespace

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

int32_t FrameworkKeyCode(int32_t platformKey)
{
    switch (platformKey) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return -1;
    case SDLK_ESCAPE: return -2;
    case SDLK_TAB: return -3;
    case SDLK_BACKSPACE: return -4;
    case SDLK_DELETE: return -5;
    case SDLK_HOME: return -6;
    case SDLK_END: return -7;
    case SDLK_PAGEUP: return -8;
    case SDLK_PAGEDOWN: return -9;
    case SDLK_LEFT: return -10;
    case SDLK_UP: return -11;
    case SDLK_RIGHT: return -12;
    case SDLK_DOWN: return -13;
    default: break;
    }
    if (platformKey >= SDLK_F1 && platformKey <= SDLK_F12)
        return -20 - (platformKey - SDLK_F1);
    // F13 onwards follow each other in SDL's numbering, apart from F1 to F12.
    if (platformKey >= SDLK_F13 && platformKey <= SDLK_F20)
        return -32 - (platformKey - SDLK_F13);
    return 0;
}

int32_t FunctionKey(int32_t n)
{
    if (n >= 1 && n <= 12)
        return SDLK_F1 + (n - 1);
    if (n >= 13 && n <= 24)
        return SDLK_F13 + (n - 13);
    return 0;
}

void SetTextInputRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A field sets it on every paint of its caret; the input method hears only of a change.
    if (gTextInputRectSet && gTextInputRect.x == x && gTextInputRect.y == y && gTextInputRect.w == width &&
        gTextInputRect.h == height)
        return;
    gTextInputRect = SDL_Rect { x, y, width, height };
    gTextInputRectSet = true;
    SDL_SetTextInputRect(&gTextInputRect);
}

bool TextInputRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (!gTextInputRectSet)
        return false;
    *x = gTextInputRect.x;
    *y = gTextInputRect.y;
    *width = gTextInputRect.w;
    *height = gTextInputRect.h;
    return true;
}

} // namespace Platform

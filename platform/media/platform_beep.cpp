// The warning sound over the X display's bell; SDL has none of its own.
#include "platform/media/platform_beep.h"

#include <atomic>

#include <SDL.h>
#include <SDL_syswm.h>

namespace Platform {

namespace {

BeepHook gBeepHook = nullptr;
std::atomic<int32_t> gLastSound { BEEP_DEFAULT };

} // namespace

void MessageBeep(int32_t sound)
{
    gLastSound = sound;
    if (gBeepHook) {
        gBeepHook();
        return;
    }
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XBell(info.info.x11.display, 0);
    XFlush(info.info.x11.display);
}

int32_t LastBeepSound()
{
    return gLastSound;
}

void SetBeepHook(BeepHook hook)
{
    gBeepHook = hook;
}

} // namespace Platform

// The warning sound over the X display's bell; SDL has none of its own.
#include "platform/platform_beep.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace Platform {

namespace {

BeepHook gBeepHook = nullptr;

} // namespace

void MessageBeep()
{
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

void SetBeepHook(BeepHook hook)
{
    gBeepHook = hook;
}

} // namespace Platform

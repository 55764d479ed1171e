// Screen queries over SDL2's video subsystem, opened for the length of one query.
#include "platform/windows/platform_screen.h"

#include "platform/windows/platform_window.h"

#include <SDL.h>

#include <algorithm>

namespace Platform {

namespace {

// Opening counts inside SDL, so a query made while windows are open leaves them alone.
class VideoSession {
public:
    // The result is kept so that the destructor stops video only after a start that succeeded;
    // starts and stops stay paired.
    VideoSession() : fOpen(StartVideo()) {}
    ~VideoSession()
    {
        if (fOpen)
            StopVideo();
    }
    // A copy would call StopVideo a second time for a single start.
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    // Video can start without a display to ask, so the queries need both; a negative count, SDL's
    // error answer, fails here too.
    bool Open() const { return fOpen && SDL_GetNumVideoDisplays() > 0; }

private:
    bool fOpen;
};

ScreenBounds FromSdl(const SDL_Rect& rect)
{
    ScreenBounds bounds;
    bounds.left = rect.x;
    bounds.top = rect.y;
    bounds.right = rect.x + rect.w;
    bounds.bottom = rect.y + rect.h;
    return bounds;
}

} // namespace

int32_t DesktopBitsPerPixel()
{
    VideoSession session;
    SDL_DisplayMode mode;
    if (!session.Open() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    // A four-byte desktop format counts its unused byte, as 32-bit desktops report themselves.
    if (SDL_BYTESPERPIXEL(mode.format) == 4)
        return 32;
    // SDL counts only the bits in use: an RGB565 desktop gives 16 here, while a four-byte format
    // with 24 used bits has already returned 32.
    return static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
}

bool VirtualScreenBounds(ScreenBounds* bounds)
{
    VideoSession session;
    if (!bounds || !session.Open())
        return false;
    bool any = false;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect rect;
        // A display that gives no bounds is left out; the query fails only if none gives any.
        if (SDL_GetDisplayBounds(display, &rect) != 0)
            continue;
        const ScreenBounds one = FromSdl(rect);
        // The first answer replaces the caller's values instead of being merged with them, so old
        // contents cannot stretch the box. Displays spanning 0 to 1920 and -1280 to 0 across give
        // left -1280 and right 1920.
        if (!any) {
            *bounds = one;
            any = true;
            continue;
        }
        bounds->left = std::min(bounds->left, one.left);
        bounds->top = std::min(bounds->top, one.top);
        bounds->right = std::max(bounds->right, one.right);
        bounds->bottom = std::max(bounds->bottom, one.bottom);
    }
    return any;
}

bool PrimaryScreenBounds(ScreenBounds* bounds)
{
    VideoSession session;
    SDL_Rect rect;
    if (!bounds || !session.Open() || SDL_GetDisplayBounds(0, &rect) != 0)
        return false;
    *bounds = FromSdl(rect);
    return true;
}

bool TaskBarBounds(ScreenBounds* bounds)
{
    VideoSession session;
    SDL_Rect whole;
    SDL_Rect usable;
    if (!bounds || !session.Open() || SDL_GetDisplayBounds(0, &whole) != 0 ||
        SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return false;
    const ScreenBounds screen = FromSdl(whole);
    const ScreenBounds work = FromSdl(usable);
    // The strip starts as the whole display and one edge is moved to the usable area. A 1920 x
    // 1080 display at 0,0 whose usable area ends at 1040 gives top 1040, bottom 1080. When several
    // edges are reserved, the first match wins: bottom, top, left, right.
    ScreenBounds bar = screen;
    if (work.bottom < screen.bottom)
        bar.top = work.bottom;
    else if (work.top > screen.top)
        bar.bottom = work.top;
    else if (work.left > screen.left)
        bar.right = work.left;
    else if (work.right < screen.right)
        bar.left = work.right;
    else
        return false;
    *bounds = bar;
    return true;
}

} // namespace Platform

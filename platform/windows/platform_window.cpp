// Native windows over SDL2: each keeps a software renderer and a streaming ARGB8888 texture
// (B, G, R, A in memory on little-endian machines, the client image's own bytes).
#include "platform/windows/platform_window.h"

#include "platform/windows/platform_desktopclipboard.h"

#include "platform/system/platform_log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Platform {

// What the functions here keep per window. The renderer and texture stay null until the first
// image is presented; textureWidth and textureHeight give the size of the image the texture was
// made for and are 0 without one.
struct NativeWindow {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    void* data = nullptr;
    bool enabled = true;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
};

namespace {

// Guards the id map only, not the fields of the windows in it.
std::mutex gWindowsMutex;
std::unordered_map<uint32_t, NativeWindow*> gWindows;

// Resets the pointer and the size together, so that a failed creation afterwards reads as no
// texture and the next presentation starts afresh.
void FreeTexture(NativeWindow* window)
{
    if (window->texture)
        SDL_DestroyTexture(window->texture);
    window->texture = nullptr;
    window->textureWidth = 0;
    window->textureHeight = 0;
}

// Makes the renderer once and keeps it, while the texture is replaced whenever the image size
// changes. On failure the window has no texture, and a later call tries again.
bool PrepareTexture(NativeWindow* window, int32_t width, int32_t height)
{
    if (!window->renderer) {
        window->renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!window->renderer)
            return false;
    }
    if (window->texture && window->textureWidth == width && window->textureHeight == height)
        return true;
    FreeTexture(window);
    window->texture =
        SDL_CreateTexture(window->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!window->texture)
        return false;
    window->textureWidth = width;
    window->textureHeight = height;
    return true;
}

const int kVideoAttempts = 3;

} // namespace

bool StartVideo()
{
    RouteLibraryLogs();
    // Input methods show their candidate list themselves, and a long composition arrives whole.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // SDL counts successful starts of the subsystem, so only the attempt that succeeds adds a
    // count, and one StopVideo balances a true answer however many attempts it took.
    for (int attempt = 0; attempt < kVideoAttempts; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
    }
    return false;
}

// Takes a video count for the test and gives it back, so the answer leaves the count as it was.
bool DisplayAvailable()
{
    if (!StartVideo())
        return false;
    // SDL names the driver only while video is running, so the name is read and compared before
    // StopVideo.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    StopVideo();
    // With SDL_VIDEODRIVER unset and SDL settling on "offscreen", this is false; with the variable
    // set to "offscreen" it is true. Any other driver gives true without regard to the variable.
    return !headless || (requested && *requested);
}

void StopVideo()
{
    // Takes off one count first; the two checks below then see whether video, or anything at all,
    // is still running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With the last window the program leaves the display: its image leaves the clipboard.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        WithdrawDesktopImage();
    // SDL_Quit ends every subsystem regardless of counts, so it must wait until none is left, or
    // it would close one that other code still uses.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

// Each window holds one video count, taken here and given back by DestroyNativeWindow. If the
// window cannot be made, the count is returned at once.
NativeWindow* CreateNativeWindow(const NativeWindowSpec& spec)
{
    if (!StartVideo())
        return nullptr;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (spec.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (spec.style == NATIVE_STYLE_BORDERLESS)
        flags |= SDL_WINDOW_BORDERLESS;
    if (spec.style == NATIVE_STYLE_UTILITY)
        flags |= SDL_WINDOW_UTILITY;
    if (!spec.inTaskBar)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    // Width and height are raised to at least 1, so an empty client area still gets a window.
    const int width = spec.width > 0 ? spec.width : 1;
    const int height = spec.height > 0 ? spec.height : 1;
    SDL_Window* sdl = SDL_CreateWindow(spec.title ? spec.title : "", spec.x, spec.y, width, height, flags);
    if (!sdl) {
        StopVideo();
        return nullptr;
    }
    NativeWindow* window = new NativeWindow;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    // Only some drivers know transient parents; the others refuse, which changes nothing.
    if (spec.owner && spec.owner->sdl)
        SDL_SetWindowModalFor(sdl, spec.owner->sdl);
    // The window enters the map last, with its id and SDL handle already set, so a lookup from
    // another thread never finds a half-filled one.
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    gWindows[window->id] = window;
    return window;
}

// Takes the window apart in the reverse order of its making. Null is ignored.
void DestroyNativeWindow(NativeWindow* window)
{
    if (!window)
        return;
    {
        // Removed from the map first, so that no lookup by id can return a window being destroyed.
        // The lock ends with this block and is not held during the SDL calls.
        std::lock_guard<std::mutex> lock(gWindowsMutex);
        gWindows.erase(window->id);
    }
    // The texture goes before its renderer, because destroying a renderer also destroys its
    // textures and would leave this pointer stale. The renderer in turn goes before the window it
    // draws to.
    FreeTexture(window);
    if (window->renderer)
        SDL_DestroyRenderer(window->renderer);
    SDL_DestroyWindow(window->sdl);
    delete window;
    // Last, since giving back the final count can shut SDL down, and the calls above still need
    // it.
    StopVideo();
}

uint32_t NativeWindowId(const NativeWindow* window)
{
    return window ? window->id : 0;
}

NativeWindow* NativeWindowFromId(uint32_t id)
{
    // The lock covers the lookup only. The returned pointer is good until DestroyNativeWindow runs
    // for that window, which the caller has to rule out while using it.
    std::lock_guard<std::mutex> lock(gWindowsMutex);
    auto found = gWindows.find(id);
    return found == gWindows.end() ? nullptr : found->second;
}

void SetNativeWindowData(NativeWindow* window, void* data)
{
    if (window)
        window->data = data;
}

void* NativeWindowData(const NativeWindow* window)
{
    return window ? window->data : nullptr;
}

void ShowNativeWindow(NativeWindow* window)
{
    if (window)
        SDL_ShowWindow(window->sdl);
}

void HideNativeWindow(NativeWindow* window)
{
    if (window)
        SDL_HideWindow(window->sdl);
}

void RaiseNativeWindow(NativeWindow* window)
{
    if (window)
        SDL_RaiseWindow(window->sdl);
}

void SetNativeWindowTitle(NativeWindow* window, const char* title)
{
    if (window)
        SDL_SetWindowTitle(window->sdl, title ? title : "");
}

const char* NativeWindowTitle(const NativeWindow* window)
{
    return window ? SDL_GetWindowTitle(window->sdl) : "";
}

void NativeClientPosition(const NativeWindow* window, int32_t* x, int32_t* y)
{
    // Without a window the answer is 0, 0; either output pointer may be null.
    int left = 0, top = 0;
    if (window)
        SDL_GetWindowPosition(window->sdl, &left, &top);
    if (x)
        *x = left;
    if (y)
        *y = top;
}

void SetNativeClientPosition(NativeWindow* window, int32_t x, int32_t y)
{
    if (window)
        SDL_SetWindowPosition(window->sdl, x, y);
}

void NativeClientSize(const NativeWindow* window, int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(window->sdl, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void SetNativeClientSize(NativeWindow* window, int32_t width, int32_t height)
{
    // A size that is not positive is ignored and the window keeps its old one, unlike at creation,
    // where it is raised to 1.
    if (window && width > 0 && height > 0)
        SDL_SetWindowSize(window->sdl, width, height);
}

void NativeFrameSize(const NativeWindow* window, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right)
{
    int t = 0, l = 0, b = 0, r = 0;
    // SDL can fail here, for instance where the driver does not know the frame; all four are then
    // set to 0, so no partial result gets out.
    if (!window || SDL_GetWindowBordersSize(window->sdl, &t, &l, &b, &r) != 0)
        t = l = b = r = 0;
    if (top)
        *top = t;
    if (left)
        *left = l;
    if (bottom)
        *bottom = b;
    if (right)
        *right = r;
}

void SetNativeSizeLimits(NativeWindow* window, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                         int32_t maxHeight)
{
    if (!window)
        return;
    // SDL refuses limits below 1, so smaller values are raised to 1 before they are passed on.
    SDL_SetWindowMinimumSize(window->sdl, minWidth > 0 ? minWidth : 1, minHeight > 0 ? minHeight : 1);
    SDL_SetWindowMaximumSize(window->sdl, maxWidth > 0 ? maxWidth : 1, maxHeight > 0 ? maxHeight : 1);
}

void SetNativeWindowEnabled(NativeWindow* window, bool enabled)
{
    if (window)
        window->enabled = enabled;
}

bool NativeWindowEnabled(const NativeWindow* window)
{
    return window && window->enabled;
}

bool PresentNativeWindow(NativeWindow* window, const uint8_t* topRow, int32_t width, int32_t height,
                         int32_t rowBytes)
{
    // The corners are inclusive, hence width - 1 and height - 1 for the whole image.
    return PresentNativeWindow(window, topRow, width, height, rowBytes, 0, 0, width - 1, height - 1);
}

bool PresentNativeWindow(NativeWindow* window, const uint8_t* topRow, int32_t width, int32_t height,
                         int32_t rowBytes, int32_t changedLeft, int32_t changedTop, int32_t changedRight,
                         int32_t changedBottom)
{
    if (!window || !topRow || width <= 0 || height <= 0)
        return false;
    // Must be worked out before PrepareTexture, which makes the texture match the size and so
    // hides that its content is new.
    const bool fresh = !window->texture || window->textureWidth != width || window->textureHeight != height;
    if (!PrepareTexture(window, width, height))
        return false;
    // A new texture holds nothing yet: it takes the whole image.
    SDL_Rect changed { 0, 0, width, height };
    // Clips the changed rectangle to the image. For a 100 by 50 image, corners (-5, 10) and (20,
    // 60) become (0, 10) and (20, 49), a rectangle 21 wide and 40 high.
    if (!fresh) {
        const int32_t left = std::max(changedLeft, 0);
        const int32_t top = std::max(changedTop, 0);
        const int32_t right = std::min(changedRight, width - 1);
        const int32_t bottom = std::min(changedBottom, height - 1);
        // Nothing inside the image changed. The texture already holds it, so this counts as
        // success without drawing.
        if (left > right || top > bottom)
            return true;
        changed = SDL_Rect { left, top, right - left + 1, bottom - top + 1 };
    }
    void* pixels = nullptr;
    int pitch = 0;
    // The pointer received is the rectangle's own top-left corner, not the texture's, and pitch is
    // the distance between its rows. A locked area does not promise its old content, so the loop
    // writes every pixel of it.
    if (SDL_LockTexture(window->texture, &changed, &pixels, &pitch) != 0)
        return false;
    // The casts make the products pointer-sized and signed, which a negative rowBytes needs: row
    // 2, column 3 with rowBytes -400 gives -800 + 12 = -788 bytes from topRow.
    const uint8_t* from = topRow + static_cast<ptrdiff_t>(changed.y) * rowBytes + static_cast<ptrdiff_t>(changed.x) * 4;
    // Copies row by row because the source and the texture may have different row distances, and
    // the source's may be negative.
    for (int32_t y = 0; y < changed.h; ++y)
        std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                    from + static_cast<ptrdiff_t>(y) * rowBytes, static_cast<size_t>(changed.w) * 4);
    SDL_UnlockTexture(window->texture);
    // The entire texture is drawn even after a small change, since the clear wipes the previous
    // frame. The target has the image's size, so the image is not stretched when the window is
    // larger.
    SDL_Rect area { 0, 0, width, height };
    SDL_RenderClear(window->renderer);
    SDL_RenderCopy(window->renderer, window->texture, nullptr, &area);
    SDL_RenderPresent(window->renderer);
    return true;
}

bool ShownPixel(NativeWindow* window, int32_t x, int32_t y, uint32_t* pixel)
{
    // The limits are those of the last image's texture, not of the window, which may have been
    // resized since.
    if (!window || !window->renderer || !window->texture || x < 0 || y < 0 || x >= window->textureWidth ||
        y >= window->textureHeight)
        return false;
    SDL_Rect one { x, y, 1, 1 };
    return SDL_RenderReadPixels(window->renderer, &one, SDL_PIXELFORMAT_ARGB8888, pixel, 4) == 0;
}

} // namespace Platform

// Clipboard: text through SDL's (the X selection, or a clipboard inside the process for the
// headless drivers); images kept here, and offered to other programs on an X display.
#include "platform/windows/platform_clipboard.h"

#include "platform/windows/platform_desktopclipboard.h"

#include <SDL.h>

#include <mutex>

namespace Platform {

namespace {

std::mutex gImageMutex;
std::vector<uint8_t> gImage;
std::vector<uint8_t> gImagePng;
bool gHasImage = false;

void ForgetImage()
{
    WithdrawDesktopImage();
    std::lock_guard<std::mutex> lock(gImageMutex);
    gImage.clear();
    gImagePng.clear();
    gHasImage = false;
}

} // namespace

bool SetClipboardText(const char* utf8)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    ForgetImage();
    return SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

bool GetClipboardText(std::string* utf8)
{
    if (!utf8 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    // Asking would only reach our own image's server, which has no text.
    if (DesktopImageOffered() || !SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (!text)
        return false;
    const bool any = text[0] != 0;
    if (any)
        *utf8 = text;
    SDL_free(text);
    return any;
}

bool SetClipboardImage(const uint8_t* bytes, size_t length, const uint8_t* png, size_t pngLength)
{
    if (!bytes || length == 0)
        return false;
    // The image takes the clipboard's place: the text that was there goes, taken over by the
    // offer on the desktop or else emptied.
    const bool offered = png && pngLength > 0 && OfferDesktopImage(png, pngLength);
    if (!offered && SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_SetClipboardText("");
    std::lock_guard<std::mutex> lock(gImageMutex);
    gImage.assign(bytes, bytes + length);
    if (png && pngLength > 0)
        gImagePng.assign(png, png + pngLength);
    else
        gImagePng.clear();
    gHasImage = true;
    return true;
}

bool GetClipboardImagePng(std::vector<uint8_t>* png)
{
    std::lock_guard<std::mutex> lock(gImageMutex);
    if (!png || !gHasImage || gImagePng.empty())
        return false;
    *png = gImagePng;
    return true;
}

bool ClipboardImageOnDesktop()
{
    return DesktopImageOffered();
}

bool GetClipboardImage(std::vector<uint8_t>* bytes)
{
    std::lock_guard<std::mutex> lock(gImageMutex);
    if (!bytes || !gHasImage)
        return false;
    *bytes = gImage;
    return true;
}

} // namespace Platform

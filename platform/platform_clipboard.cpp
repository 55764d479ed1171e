// Clipboard: text through SDL's (the X selection, or a clipboard inside the process for the
// headless drivers); images kept here until the input-devices layer offers them to others.
#include "platform/platform_clipboard.h"

#include <SDL.h>

#include <mutex>

namespace Platform {

namespace {

std::mutex gImageMutex;
std::vector<uint8_t> gImage;
bool gHasImage = false;

void ForgetImage()
{
    std::lock_guard<std::mutex> lock(gImageMutex);
    gImage.clear();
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
    if (!utf8 || SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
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

bool SetClipboardImage(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0)
        return false;
    // The image takes the clipboard's place: the text that was there goes.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_SetClipboardText("");
    std::lock_guard<std::mutex> lock(gImageMutex);
    gImage.assign(bytes, bytes + length);
    gHasImage = true;
    return true;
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

// Cursors over SDL2: masks kept here, the display's cursor made from them each time one is shown.
#include "platform/windows/platform_cursor.h"

#include <SDL.h>

#include <atomic>
#include <vector>

namespace Platform {

struct Cursor {
    int32_t width;
    int32_t height;
    int32_t hotX;
    int32_t hotY;
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
};

namespace {

const int32_t kSystemCursorSize = 32;
const int32_t kMaxMaskBytes = 1024;

// The cursor on screen and the display's cursor made for it. SDL frees every cursor it made
// when its video part quits, so the display's cursor is ours to free only while it is still
// the one SDL shows (only this file sets cursors).
const Cursor* gShownCursor = nullptr;
std::atomic<int32_t> gShowCursorCalls { 0 };
SDL_Cursor* gShownSdlCursor = nullptr;

bool ShownCursorAlive()
{
    return gShownSdlCursor && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCursor() == gShownSdlCursor;
}

// SDL's data and mask bits: mask 0 shows the screen (data 1 inverts it), mask 1 shows black for
// data 1 and white for data 0.
SDL_Cursor* MakeSdlCursor(const Cursor& cursor)
{
    std::vector<uint8_t> data(cursor.andMask.size()), mask(cursor.andMask.size());
    for (size_t i = 0; i < data.size(); ++i) {
        mask[i] = static_cast<uint8_t>(~cursor.andMask[i]);
        data[i] = static_cast<uint8_t>(~(cursor.andMask[i] ^ cursor.xorMask[i]));
    }
    return SDL_CreateCursor(data.data(), mask.data(), cursor.width, cursor.height, cursor.hotX, cursor.hotY);
}

} // namespace

void SystemCursorSize(int32_t* width, int32_t* height)
{
    if (width)
        *width = kSystemCursorSize;
    if (height)
        *height = kSystemCursorSize;
}

Cursor* CreateCursor(const uint8_t* andMask, const uint8_t* xorMask, int32_t width, int32_t height, int32_t hotX,
                     int32_t hotY)
{
    if (!andMask || !xorMask || width <= 0 || width % 8 != 0 || height <= 0 || hotX < 0 || hotX >= width ||
        hotY < 0 || hotY >= height)
        return nullptr;
    const int64_t bytes = int64_t(width / 8) * height;
    if (bytes > kMaxMaskBytes)
        return nullptr;
    Cursor* cursor = new Cursor{ width, height, hotX, hotY, {}, {} };
    cursor->andMask.assign(andMask, andMask + bytes);
    cursor->xorMask.assign(xorMask, xorMask + bytes);
    return cursor;
}

void DestroyCursor(Cursor* cursor)
{
    if (!cursor)
        return;
    if (cursor == gShownCursor && !ShowCursor(nullptr))
        gShownCursor = nullptr;
    delete cursor;
}

CursorPixel CursorPixelAt(const Cursor* cursor, int32_t x, int32_t y)
{
    if (!cursor || x < 0 || y < 0 || x >= cursor->width || y >= cursor->height)
        return CURSOR_TRANSPARENT;
    const size_t byte = static_cast<size_t>(y) * (cursor->width / 8) + x / 8;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    const bool andBit = (cursor->andMask[byte] & bit) != 0;
    const bool xorBit = (cursor->xorMask[byte] & bit) != 0;
    if (andBit)
        return xorBit ? CURSOR_INVERTED : CURSOR_TRANSPARENT;
    return xorBit ? CURSOR_WHITE : CURSOR_BLACK;
}

void CursorHotSpot(const Cursor* cursor, int32_t* x, int32_t* y)
{
    if (x)
        *x = cursor ? cursor->hotX : 0;
    if (y)
        *y = cursor ? cursor->hotY : 0;
}

int32_t ShowCursorCalls()
{
    return gShowCursorCalls.load();
}

bool ShowCursor(Cursor* cursor)
{
    gShowCursorCalls++;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const bool alive = ShownCursorAlive();
    if (alive && cursor == gShownCursor)
        return true;
    SDL_Cursor* made = nullptr;
    if (cursor) {
        made = MakeSdlCursor(*cursor);
        if (!made)
            return false;
        SDL_SetCursor(made);
    } else {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    if (alive)
        SDL_FreeCursor(gShownSdlCursor);
    gShownCursor = cursor;
    gShownSdlCursor = made;
    return true;
}

} // namespace Platform

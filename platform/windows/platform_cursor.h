// Mouse cursors: monochrome masks with a hot spot, shown over the program's windows through SDL2.
#pragma once

#include <cstdint>

namespace Platform {

// A cursor keeps its masks; the display's own cursor is made from them when it is shown, so a
// cursor can be made before any window exists.
struct Cursor;

// What one cursor pixel shows.
enum CursorPixel {
    CURSOR_TRANSPARENT = 0,
    CURSOR_BLACK = 1,
    CURSOR_WHITE = 2,
    CURSOR_INVERTED = 3
};

// The size the desktop shows cursors at.
void SystemCursorSize(int32_t* width, int32_t* height);

// Masks of one bit per pixel, leftmost pixel in the top bit, rows of width / 8 bytes, in the
// AND / XOR convention: AND 1 and XOR 0 transparent, AND 0 and XOR 0 black, AND 0 and XOR 1
// white, both 1 inverted. Null unless width is a positive multiple of 8, height is positive,
// each mask fits in 1024 bytes and the hot spot lies on the cursor.
Cursor* CreateCursor(const uint8_t* andMask, const uint8_t* xorMask, int32_t width, int32_t height, int32_t hotX,
                     int32_t hotY);
// Stops showing the cursor first when it is the one shown. Null is ignored.
void DestroyCursor(Cursor* cursor);

CursorPixel CursorPixelAt(const Cursor* cursor, int32_t x, int32_t y);
void CursorHotSpot(const Cursor* cursor, int32_t* x, int32_t* y);

// Shows the cursor over the program's windows, or the system arrow for null. False when no
// display is open or it cannot make the cursor.
bool ShowCursor(Cursor* cursor);
// How often ShowCursor was called since the program started, shown or not; tests count it.
int32_t ShowCursorCalls();

} // namespace Platform

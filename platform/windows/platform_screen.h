// Screen queries: the desktop's pixel depth, the size of the displays and the desktop panel's strip.
#pragma once

#include <cstdint>

namespace Platform {

// Screen pixels with exclusive right and bottom edges, as the desktop reports them.
struct ScreenBounds {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Bits per pixel of the primary display's desktop mode (32 for four-byte pixels); 0 when no
// display can be asked.
int32_t DesktopBitsPerPixel();
// The box around every display; false when no display can be asked.
bool VirtualScreenBounds(ScreenBounds* bounds);
// The primary display; false when no display can be asked.
bool PrimaryScreenBounds(ScreenBounds* bounds);
// The strip along one edge of the primary display that the desktop keeps for its panel (the
// part outside its usable area); false when there is none or no display can be asked.
bool TaskBarBounds(ScreenBounds* bounds);

} // namespace Platform

// Reads PNG files of every colour type and depth through libpng into 32-bit pixels.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

// libpng expands palettes, grey and transparency chunks, strips 16-bit samples to their high
// byte, swaps to blue, green, red and adds a solid alpha where the file has none, so every
// pixel arrives as four bytes B, G, R, A. hasAlpha reports the colour type's alpha bit.
bool PngBeginRead(const char* path, void** handle, int* width, int* height, bool* hasAlpha);
// False when libpng fails on the way (a truncated or broken file): the rows it did not reach
// are then not filled.
bool PngReadPixels(void* handle, const QV_PixelBuffer& buffer);
void PngAbortRead(void* handle);

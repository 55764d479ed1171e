// Writes 32-bit images as 8-bit RGBA PNG files through libpng.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

#include <cstdint>
#include <vector>

// False, with no file made, for a buffer that is not 32-bit; false too when libpng or a write
// fails, leaving any file already at the path untouched.
bool WritePngImage(const char* path, const QV_PixelBuffer& buffer);
// The same PNG into memory: *bytes holds the whole file on success and nothing on failure.
bool WritePngImage(const QV_PixelBuffer& buffer, std::vector<uint8_t>* bytes);

// Writes 32-bit images as 24-bit Windows bitmaps.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

// False, creating no file, for a buffer that is not 32-bit or too large for the format; false
// too when a write fails, leaving any file already at the path untouched.
bool WriteBmpImage(const char* path, const QV_PixelBuffer& buffer);

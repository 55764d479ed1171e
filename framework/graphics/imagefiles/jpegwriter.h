// Writes 32-bit images as JPEG files through the JPEG library.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

// Quality takes the library's scaling (at most 0 counts as 1, above 100 as 100). False, with
// no file made, for a buffer that is not 32-bit; false too when the library or a write fails,
// leaving any file already at the path untouched.
bool WriteJpegImage(const char* path, const QV_PixelBuffer& buffer, int quality);

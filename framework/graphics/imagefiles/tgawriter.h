// Writes 32-bit images as uncompressed, top-first 32-bit Targa files.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

// False, creating no file, for a buffer that is not 32-bit or wider or taller than the format's
// 16-bit sizes; false too when a write fails, leaving any file already at the path untouched.
bool WriteTgaImage(const char* path, const QV_PixelBuffer& buffer);

// Reads JPEG files through the JPEG library, reduced while decoding when they are far too large.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// The reduction for a picture of the given size and a size limit: 1, 2, 4 or 8, the largest
// whose multiple of maxSize the longer side still reaches. No reduction without a limit.
int JpegReductionFor(uint32_t width, uint32_t height, int maxSize);

// The read operations of JPEG (read type 0 of the bitmap codec module). The reported size is
// the reduced size; pixels come out as B, G, R with alpha 0 (the module makes it solid).
bool JpegBeginRead(const char* path, int maxSize, void** handle, int* width, int* height, bool* hasAlpha);
bool JpegReadPixels(void* handle, const QV_PixelBuffer& buffer);
void JpegAbortRead(void* handle);

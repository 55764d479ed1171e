// Copying pixel buffers: straight, scaled and mirrored.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// Copies the part of source that lands in destination when its top-left pixel is placed at
// (x, y), row by row. Both must have the same pixel size of 1, 2 or 4 bytes; other pixel sizes
// copy nothing.
void CopyImageRect(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y);

// Scales the whole source into the destination rectangle (x, y, width, height), clipped to the
// destination. 8-, 15- and 16-bit buffers take the nearest source pixel; 32-bit buffers are
// interpolated between neighbouring columns and, when enlarged, between rows. Both buffers
// must have the same pixel size.
void StretchCopyImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                      int32_t width, int32_t height);

// Mirrors each row of a 32-bit buffer; other depths are left alone.
void FlipImageHorizontal(const QV_PixelBuffer& buffer);
// Turns a buffer of any depth upside down. Only the buffer's own pixels move, so a window
// into a larger image leaves the rest of that image alone.
void FlipImageVertical(const QV_PixelBuffer& buffer);

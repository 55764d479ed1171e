// Filling a whole pixel buffer, or a rectangle of it, with one colour.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Stores the colour in every pixel in the buffer's own form: the default palette's nearest
// index at 8 bits, 5-5-5 and 5-6-5 words, blue-green-red at 24 bits, 0xAARRGGBB at 32 bits.
// Rows are filled one by one, so the padding beyond each row's last pixel is never touched.
// A buffer without pixels or of another depth is left alone.
void FillImage(const QV_PixelBuffer& buffer, const rgb_color& color);
// FillImage over the part of the buffer inside the rectangle (inclusive, either order);
// nothing when it misses the buffer.
void FillImageRect(const QV_PixelBuffer& buffer, const rgb_color& color, int32_t left, int32_t top,
                   int32_t right, int32_t bottom);

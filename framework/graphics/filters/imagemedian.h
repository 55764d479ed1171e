// The median filter: noise removal that keeps edges, for 32-bit images.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// Blue, green and red of each destination pixel become the medians of those channels over the
// square window of the radius (clamped to 1..255) around it, cut to the image: the smallest
// value whose count of values at or below it reaches half the window's pixels. Alpha is the
// source pixel's own. Source and destination are 32-bit and of the same size; when both
// describe the same pixels the source is read from a copy.
void MedianFilterImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius);

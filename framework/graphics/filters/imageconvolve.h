// Convolution of 32-bit images with a kernel, and alpha erosion and dilation.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Source and destination are 32-bit buffers of the same size; the rows and columns they have in
// common are processed. When both describe the same pixels the source is read from a copy.
// Near the border the weights of samples outside the image drop out of the total, so an even
// image stays even up to its edges.

// With colour, blue, green and red are convolved, else copied from the source pixel; likewise
// alpha. Neither flag set does nothing.
void ConvolveImage(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel,
                   bool color, bool alpha);
// Adds the convolved blue, green and red of the source onto the destination's (a glow),
// capped at 255; the destination's alpha stays.
void ConvolveImageAdd(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const QV_Kernel& kernel);

// Destination alpha = the lowest (erode) or highest (dilate) source alpha over the square of
// the given radius around each pixel, cut to the image; the destination's colour stays. A
// radius of 0 copies the alpha.
void ErodeImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius);
void DilateImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius);

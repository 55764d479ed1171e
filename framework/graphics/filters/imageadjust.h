// Adjusting one image's colours and alpha in place: invert, tint, set, remap and unpremultiply.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Every operation here works on 32-bit buffers unless it names other depths, and leaves other
// buffers alone.

// Blue, green and red become 255 minus themselves; alpha stays.
void InvertImageColors(const QV_PixelBuffer& buffer);
// Blends the colour over every pixel of a 15-, 16- or 32-bit buffer by the colour's alpha, as
// BlendPixel15/16 do and, at 32 bits, T[a][c] + T[255 - a][d] per channel with the
// destination's alpha kept. Alpha 255 stores the colour; alpha 0 changes nothing.
void BlendColorOverImage(const QV_PixelBuffer& buffer, PackedColor color);

void SetImageAlpha(const QV_PixelBuffer& buffer, uint8_t value);
void InvertImageAlpha(const QV_PixelBuffer& buffer);
// Coverage turned into a shade: blue, green and red become the colour's (its alpha unused) and
// alpha becomes 255 minus itself.
void TintImageInvertAlpha(const QV_PixelBuffer& buffer, rgb_color color);
// Maps every alpha a to ((a - low) / (high - low)) * top, rounded and clamped to 0..top.
// With high equal to low the ramp becomes a step: alphas below low become 0, the rest top.
void RemapImageAlpha(const QV_PixelBuffer& buffer, int32_t low, int32_t high, int32_t top);
// Undoes premultiplied colour: each channel c becomes AlphaDivideTable[A][c]. Transparent
// pixels keep their colour.
void UnpremultiplyImage(const QV_PixelBuffer& buffer);

// Whether any pixel has alpha above 0; true without looking for a buffer that is not 32-bit.
// With a rect, it is first set to (width + 10, height + 10, -10, -10) and then widened to every
// such pixel, so it keeps those start values when there is none.
bool ImageAlphaBounds(QV_Rect* rect, const QV_PixelBuffer& buffer);

// Clipped horizontal and vertical runs of one colour, blended or stored, and dotted inverting runs.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Every run includes both end points, which may come in either order, and is cut to the
// inclusive clip rectangle and to the target; a run wholly outside draws nothing, and nothing
// is drawn into 24-bit or other-depth targets. These are the pixel work of QV_Graphics' HSpan,
// VSpan, InvertHSpanDotted and InvertVSpanDotted, which hand in their target and clip.

// Whether the target has pixels of a depth the runs draw into (8, 15, 16 or 32 bits), with the
// pixel size that depth stores.
bool SpansDrawInto(const QV_PixelBuffer& target);

// Stores pixelForm unchanged, whatever its alpha: the colour already in the target's form, a
// palette index at 8 bits, a 5-5-5 or 5-6-5 word at 15 and 16 bits, 0xAARRGGBB at 32 bits.
void HSpan(const QV_PixelBuffer& target, const QV_Rect& clip, uint32_t pixelForm, int32_t x0, int32_t x1,
           int32_t y);
void VSpan(const QV_PixelBuffer& target, const QV_Rect& clip, uint32_t pixelForm, int32_t x, int32_t y0,
           int32_t y1);

// Blends a PackedColor over each pixel of the run as BlendPixel8/15/16/32 do.
void BlendHSpan(const QV_PixelBuffer& target, const QV_Rect& clip, PackedColor color, int32_t x0, int32_t x1,
                int32_t y);
void BlendVSpan(const QV_PixelBuffer& target, const QV_Rect& clip, PackedColor color, int32_t x, int32_t y0,
                int32_t y1);

// Inverts every second pixel of the clipped run, starting with its first, so drawing the same
// run twice restores it: 32 bits invert blue, green and red and keep alpha, 15 and 16 bits
// complement the word, 8 bits complement the index.
void InvertHSpanDotted(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x0, int32_t x1, int32_t y);
void InvertVSpanDotted(const QV_PixelBuffer& target, const QV_Rect& clip, int32_t x, int32_t y0, int32_t y1);

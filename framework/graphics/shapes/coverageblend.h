// Blending a row of anti-aliased coverage spans of one colour into an image.
#pragma once

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Rows and pixels outside the clip rectangle (inclusive) or the target are dropped. At 32 bits
// the weight of a pixel is the colour's alpha times its coverage (0..65025): a full weight
// stores the colour, any other moves B, G and R toward the colour and A toward 255 by
// ((target - pixel) * weight + pixel * 65536) >> 16. At 8, 15 and 16 bits the colour is blended
// with BlendPixel8/15/16 at alpha x coverage / 255; 24-bit targets are left alone.
void BlendCoverageSpans(const QV_CoverageSpans& spans, const QV_PixelBuffer& target, const QV_Rect& clip,
                        const rgb_color& color);

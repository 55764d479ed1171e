// What the drop shadow and the shaded effect share: the shifted, blurred copy of the shape
// placed over the part of scratch under the shape's rectangle.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/forward.h"

struct ShadePlacement {
    // The shape's rectangle cut to the target, and the window of scratch over it.
    QV_Rect rect;
    QV_PixelBuffer window;
    int32_t blurPixels = 0;
    // The copy's shift in pixels: offset pixels (within minOffset .. 256) toward angle + turn.
    int32_t dx = 0, dy = 0;
};

// False, leaving everything alone, when the target, scratch or document cannot serve or the
// rectangle misses the target. The four channels move to the layer's frame first.
bool PlaceShade(XGraphics* graphics, QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale,
                QV_Rect rect, AnimVal& angle, AnimVal& offset, AnimVal& blur, AnimColor& color, float turn,
                float minOffset, ShadePlacement& out);

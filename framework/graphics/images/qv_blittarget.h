// QV_BlitTarget: where a platform image is copied to the screen; the window framework supplies it.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// The screen side lies above the graphics library, so it comes in through this interface: the
// window framework's drawing context implements it with its clip region.
class QV_BlitTarget {
public:
    virtual ~QV_BlitTarget() = default;
    // Copies the pixels unchanged with their top-left pixel at (x, y) in the target's
    // coordinates, wherever the target lets them show.
    virtual void CopyPixels(const QV_PixelBuffer& pixels, int32_t x, int32_t y) = 0;
};

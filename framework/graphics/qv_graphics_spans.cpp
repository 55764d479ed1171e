// QV_Graphics' clipped runs: the context hands its target, clip and colour form to the span routines.
#include "framework/graphics/qv_graphics.h"
#include "framework/graphics/pixelspan.h"

namespace {

// The current colour as the target stores it; 0 for depths the spans do not draw into.
uint32_t ColorForm(const QV_PixelBuffer& target, uint8_t color8, uint16_t color15, uint16_t color16,
                   uint32_t color32)
{
    switch (target.depth) {
    case 8:
        return color8;
    case 15:
        return color15;
    case 16:
        return color16;
    case 32:
        return color32;
    default:
        return 0;
    }
}

}  // namespace

void QV_Graphics::HSpan(int32_t x0, int32_t x1, int32_t y)
{
    if (!HasTarget())
        return;
    ::HSpan(fTarget, fClipRect, ColorForm(fTarget, fColor8, fColor15, fColor16, fColor32), x0, x1, y);
}

void QV_Graphics::VSpan(int32_t x, int32_t y0, int32_t y1)
{
    if (!HasTarget())
        return;
    ::VSpan(fTarget, fClipRect, ColorForm(fTarget, fColor8, fColor15, fColor16, fColor32), x, y0, y1);
}

void QV_Graphics::InvertHSpanDotted(int32_t x0, int32_t x1, int32_t y)
{
    if (HasTarget())
        ::InvertHSpanDotted(fTarget, fClipRect, x0, x1, y);
}

void QV_Graphics::InvertVSpanDotted(int32_t x, int32_t y0, int32_t y1)
{
    if (HasTarget())
        ::InvertVSpanDotted(fTarget, fClipRect, x, y0, y1);
}

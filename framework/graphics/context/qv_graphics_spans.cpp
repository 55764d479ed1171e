// QV_Graphics' clipped runs: the context hands its target, clip and colour form to the span routines.
#include "framework/graphics/context/qv_graphics.h"

#include "framework/graphics/images/pixelspan.h"

void QV_Graphics::HSpan(int32_t x0, int32_t x1, int32_t y)
{
    if (!HasTarget())
        return;
    ::HSpan(fTarget, fClipRect, ColorForm(), x0, x1, y);
}

void QV_Graphics::VSpan(int32_t x, int32_t y0, int32_t y1)
{
    if (!HasTarget())
        return;
    ::VSpan(fTarget, fClipRect, ColorForm(), x, y0, y1);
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

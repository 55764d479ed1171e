// The pixel back end of straight strokes: integer, thick, fractional and anti-aliased lines.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/graphics/context/qv_paintstate.h"
#include "framework/graphics/forward.h"

// Made for one drawing call over a snapshot of the context. Integer lines store the colour as
// it is (alpha byte included, no blending); anti-aliased lines blend it with a per-pixel
// weight. Nothing reaches 24-bit targets. Everything stays inside the clip rectangle.
//
// Pixel centres sit on integer coordinates: a level anti-aliased line at y = 10.0 is centred on
// row 10. The anti-aliased walk is in fixed point with 20 fractional bits, held in 64 bits so
// that targets wider than 2048 pixels do not overflow it.
class QV_LineDrawer {
public:
    // pixelPen is the context's PixelLineTo pen, moved by the calls; shapes takes the
    // polygons of thick smoothed lines and may be null when the caller never draws those.
    QV_LineDrawer(const QV_PaintState& state, QV_Point& pixelPen, QV_ShapeSink* shapes);

    // From the pen to (x, y); the pen ends at (x, y) whatever was drawn.
    void PixelLineTo(int32_t x, int32_t y);
    // Between fractional points, jittered by the edge noise when it is on.
    void DrawPixelLine(float x0, float y0, float x1, float y1);
    // A square pen of the pen width moved along an integer line.
    void ThickPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A thin line with a Gaussian profile and sub-pixel end caps; a pen width of 2 or more
    // draws the hexagon instead.
    void AntialiasedLine(float x0, float y0, float x1, float y1);
    // Fills the hexagon that the pen square sweeps from one end to the other.
    void ThickLinePolygon(float x0, float y0, float x1, float y1);

private:
    // Both ends more than 16 pixels beyond the same side of the clip rectangle.
    bool FarOutsideClip(float x0, float y0, float x1, float y1) const;
    void WalkAntialiasedLine(float x0, float y0, float x1, float y1);
    void PlotAntialiasedColumn(int32_t x, int32_t row, int32_t fraction, int32_t weight);
    void PlotAntialiasedRow(int32_t y, int32_t column, int32_t fraction, int32_t weight);
    // Blends the colour at (x, y) with its alpha replaced by the weight of coverage and profile.
    void BlendWeighted(int32_t x, int32_t y, int32_t coverage, int32_t profile);
    void StoreThinLine(QV_Point a, QV_Point b);
    void StoreSquareBorder(int32_t left, int32_t top);
    void StorePixel(int32_t x, int32_t y);

    const QV_PaintState& fState;
    QV_Point& fPixelPen;
    QV_ShapeSink* fShapes;
    // The colour as a PackedColor without its alpha byte, and the alpha itself.
    PackedColor fColorNoAlpha;
    int32_t fAlpha;
};

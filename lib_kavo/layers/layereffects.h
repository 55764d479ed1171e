// The image steps of a layer's effects, applied to the layer's own image before it is combined
// with the frame.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Every step works on the layer image and a scratch image of the same size, inside a working
// rectangle (inclusive, buffer pixels) that starts as the image's alpha bounds; a step that
// reaches beyond it first grows the rectangle by what it needs, cut to the image. Lengths are
// in pixels. The layer image holds premultiplied colour while its layer draws.

// Grows the rectangle by pixels on every side, cut to the buffer.
void GrowEffectRect(QV_Rect& rect, int32_t pixels, const QV_PixelBuffer& buffer);

// Darkens the layer where its own picture has edges and creases nearby, found by blurring a
// copy by size pixels and taking its difference with the layer.
void ApplyAmbientOcclusion(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, const QV_Rect& rect,
                           int32_t size);

// Moves each pixel's hue, saturation and lightness bytes by the red, green and blue of the tiled
// picture less 128, clamped; alpha stays.
void ApplyHsvImage(const QV_PixelBuffer& buffer, const QV_Rect& rect, const QV_PixelBuffer& picture);

// A shadow or a shading: the silhouette moved by (dx, dy), grown (spread > 0) or shrunk, blurred,
// in a colour, its edge distorted by noise.
struct LayerShade {
    int32_t dx = 0;
    int32_t dy = 0;
    float spread = 0.0f;
    float blur = 0.0f;
    rgb_color color;
    float noiseAmplitude = 0.0f;
    float noiseScale = 1.0f;
};

// The shade falls inside the layer only, where the moved silhouette does not cover it; spread
// is the contraction (positive shrinks).
void ApplyShading(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect,
                  const LayerShade& shade);
// At most 30 pixels wide, though the rectangle grows by the whole width.
void ApplyOutline(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect, float width,
                  const rgb_color& color);
// The layer goes over its moved silhouette; spread is the expansion (positive grows).
void ApplyShadow(const QV_PixelBuffer& buffer, const QV_PixelBuffer& scratch, QV_Rect& rect,
                 const LayerShade& shade);
// A box blur of colour and alpha.
void ApplyLayerBlur(const QV_PixelBuffer& buffer, QV_Rect& rect, float pixels);

// Puts a shadow image behind the layer's pixels, its top-left at (x, y) of the buffer: where the
// buffer is clear the shadow pixel is taken whole, solid buffer pixels stay, and partly covered
// ones show the shadow through what they lack. The shadow's premultiplied colour adds to the
// buffer's.
void PlaceShadowBehind(const QV_PixelBuffer& shadow, const QV_PixelBuffer& buffer, int32_t x, int32_t y);

// Every pixel's alpha is scaled by the colour's alpha, and the pixel takes the colour
// premultiplied by that alpha.
void PaintSilhouette(const QV_PixelBuffer& window, const rgb_color& color);

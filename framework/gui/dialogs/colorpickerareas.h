// The colour picker's areas: painting the saturation and lightness field, the hue and alpha
// strips and the preview pixel by pixel, and mapping points to values and values to markers.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Painters take the 32-bit pixels under one area (rows from the top) and leave every pixel
// opaque; other depths are left alone.

// Saturation grows to the right; lightness runs from white at the top through the pure hue in
// the middle to black at the bottom. Each row runs from its grey at the left to its tint of the
// pure hue at the right in 16.16 fixed point.
void PaintLightnessField(const QV_PixelBuffer& pixels, uint8_t hue);
// The pure colour of each hue, hue 255 at the top down to 0 at the bottom (both red).
void PaintHueStrip(const QV_PixelBuffer& pixels);
// Two tints in 8 x 8 squares that are both white at the top and contrast at the bottom.
void PaintAlphaStrip(const QV_PixelBuffer& pixels);
// 8 x 8 squares of white and grey, the colour blended over the upper half and the starting
// colour over the lower half.
void PaintColorPreview(const QV_PixelBuffer& pixels, const rgb_color& color, const rgb_color& startColor);

// Values under a point of an area (inclusive corners, layer coordinates), rounded half away
// from zero and clamped: the field's saturation and lightness 0..255, the hue strip's hue
// 0..254 (254 at the top, never 255), the alpha strip's alpha 0..255.
uint8_t FieldSaturationAt(const QV_Rect& area, int32_t x);
uint8_t FieldLightnessAt(const QV_Rect& area, int32_t y);
uint8_t HueAt(const QV_Rect& area, int32_t y);
uint8_t AlphaAt(const QV_Rect& area, int32_t y);

// Where the markers of the values sit in their areas.
QV_Point FieldMarkerPoint(const QV_Rect& area, uint8_t saturation, uint8_t lightness);
int32_t HueMarkerY(const QV_Rect& area, uint8_t hue);
int32_t AlphaMarkerY(const QV_Rect& area, uint8_t alpha);

// Conversion between red-green-blue and hue-saturation-lightness bytes.
#pragma once

#include "framework/core/values/rgb_color.h"

#include <cstdint>

// Hue wraps: 255 comes out as 0. Both directions work in float and round, so they are not
// exact inverses of each other.
void RgbToHsl(uint8_t red, uint8_t green, uint8_t blue, uint8_t& hue, uint8_t& saturation, uint8_t& lightness);
// A hue of 255 is read as 0.
void HslToRgb(uint8_t hue, uint8_t saturation, uint8_t lightness, uint8_t& red, uint8_t& green, uint8_t& blue);

// The colour in hue-saturation-lightness form (r hue, g saturation, b lightness), alpha kept.
rgb_color RgbColorToHsl(const rgb_color& color);
rgb_color HslColorToRgb(const rgb_color& hsl);

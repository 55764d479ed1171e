// The nine layer blend modes: one 32-bit image combined with another by a per-channel rule.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// Blend-mode numbers as layers store them; BM_NORMAL is plain CompositeImage.
enum {
    BM_NORMAL = 0,
    BM_MULTIPLY = 1,
    BM_SCREEN = 2,
    BM_OVERLAY = 3,
    BM_ADD = 4,
    BM_DIFFERENCE = 5,
    BM_HUE = 6,
    BM_SATURATION = 7,
    BM_COLOR = 8,
    BM_LUMINOSITY = 9
};

// Each places the source's top-left pixel at (x, y) and, for every overlapping pixel with
// source alpha above 0, computes the mode's colour M from the source and destination colours
// and mixes it in by the source alpha: T[sA][M] + T[255 - sA][d]. The destination's coverage
// weighs the mode: where the destination is transparent there is nothing to combine with, so
// the source is placed as CompositeImage would place it, and a partly covered destination
// gets the mode's colour in proportion to its alpha. The destination alpha stays unless
// keepCoverage is set (then CoverageOver). Two buffers of the same depth other than 32 bits
// are copied with CopyImageRect instead.
void BlendImageMultiply(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                        bool keepCoverage);
void BlendImageScreen(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                      bool keepCoverage);
void BlendImageOverlay(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                       bool keepCoverage);
void BlendImageAdd(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage);
void BlendImageDifference(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage);
// The four modes below work in 8-bit hue, saturation and lightness (RgbToHsl, HslToRgb).
// Hue: the source's hue with the destination's saturation and lightness.
void BlendImageHue(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                   bool keepCoverage);
// Saturation: the destination's hue and lightness with the source's saturation.
void BlendImageSaturation(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage);
// Color: the source's hue and saturation with the destination's lightness.
void BlendImageColor(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                     bool keepCoverage);
// Luminosity: the destination's hue and saturation with the source's lightness.
void BlendImageLuminosity(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x, int32_t y,
                          bool keepCoverage);

// The operation of a layer blend mode: the nine above by number, CompositeImage for BM_NORMAL
// and for any number outside 1 to 9.
void BlendImageByMode(int32_t mode, const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t x,
                      int32_t y, bool keepCoverage);
// Whether BlendImageByMode composites plainly under mode.
inline bool IsPlainBlendMode(int32_t mode)
{
    return mode < BM_MULTIPLY || mode > BM_LUMINOSITY;
}

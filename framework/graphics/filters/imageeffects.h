// Whole-image effects on 32-bit buffers in place: shadow frame, midtones, grain, grey, threshold, distortion.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// Each effect leaves buffers that are not 32-bit alone, and keeps alpha unless it says otherwise.

// A soft black band of alpha up to 64, about 4 pixels wide, along the inside of the inclusive
// rectangle, fading toward its middle; blended over the colours, the buffer's alpha kept.
void DrawSoftShadowFrame(const QV_PixelBuffer& buffer, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Red, green and blue through a two-segment curve that takes 0 to 0, 127 and 128 to
// m = |amount| * 127 (clamped to 0..255, not rounded) and 255 to 255, straight in between.
void AdjustImageMidtones(const QV_PixelBuffer& buffer, float amount);

// Adds one amount rand() % range - range / 2 per pixel to red, green and blue alike, drawn from
// the C-library generator, so the grain has no colour. A range below 1 adds nothing.
void AddImageNoise(const QV_PixelBuffer& buffer, int32_t range);

// Red, green and blue all become the grey (B + 2 * (R + G)) / 5.
void ConvertImageToGray(const QV_PixelBuffer& buffer);
// Red, green and blue become 0 where that grey is below threshold and 255 elsewhere.
void ThresholdImage(const QV_PixelBuffer& buffer, int32_t threshold);

// Moves each pixel by a turbulence offset (when shiftAmplitude exceeds 0.000001) and varies the
// colour and alpha of covered pixels by turbulence noise, each at its own amplitude and scale;
// the noise is sampled at (x / height, y / height). Each call seeds the displacement with the
// calling thread's call count and then counts itself, so consecutive calls differ. Nothing when
// the working copy cannot be made.
void DistortImageWithNoise(const QV_PixelBuffer& buffer, float shiftAmplitude, float shiftScale,
                           float colorAmplitude, float colorScale, float alphaAmplitude, float alphaScale);
// Sets the calling thread's call count, as srand sets its random sequence: a renderer seeds it
// from the frame so the distortion does not depend on what was drawn before or elsewhere.
void SeedImageDistortion(int32_t count);

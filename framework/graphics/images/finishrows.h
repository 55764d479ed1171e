// Row kernels for the last steps of a drawing that went through an image of its own, each done
// in one pass: a shape's coverage coloured and composited, and a layer image divided by its
// alpha, faded and composited onto the frame, each emptying what it read as it goes (coverage
// when asked).
//
// The level follows the row kernels' (pixelkernels.h). The scalar rows run the steps one after
// the other, as the separate image operations do, and are the reference the vector rows match
// byte for byte.
#pragma once

#include <cstdint>

#include "framework/graphics/images/pixelkernels.h"

// What happens to a premultiplied pixel before it is composited: with divide its colour goes
// through AlphaDivideTable (as UnpremultiplyImage), with fade its alpha through ramp, the table
// of RemapImageAlpha(0, 255, opacity).
struct PixelFinish {
    bool divide = false;
    bool fade = false;
    uint32_t opacity = 255;
    uint8_t ramp[256] = {};
};
// Fades only for an opacity below 255 (clamped to 0..255).
PixelFinish MakePixelFinish(bool divide, int32_t opacity);
// The 256 alpha replacements of RemapImageAlpha(low, high, top): (a - low) / (high - low) * top
// in single precision, clamped to 0..top and rounded half away from zero.
void BuildRemapRamp(int32_t low, int32_t high, int32_t top, uint8_t ramp[256]);

struct FinishRows {
    // Coverage pixel i's red byte r becomes colorValue (0x00RRGGBB) at alpha r, or at
    // (r * alpha + 127) / 255 when alpha is below 255, composited over dest as CompositeImage
    // does with coverage kept. With empty the coverage pixel becomes transparent black, else it
    // stays.
    void (*coverageOver)(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue, uint32_t alpha,
                         bool empty);
    // The finish applied in place.
    void (*finish)(uint8_t* pixels, int32_t count, const PixelFinish& finish);
    // Each source pixel finished and composited over dest with coverage kept; the source
    // becomes transparent black.
    void (*finishOver)(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish);
};

const FinishRows& ActiveFinishRows();
// The rows of one level, null when the processor lacks it.
const FinishRows* FinishRowsAt(KernelLevel level);

void FillSse2FinishRows(FinishRows& rows);
void FillAvx2FinishRows(FinishRows& rows);

// What the pixel back ends of strokes and fills read of a drawing context for one call.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/images/writtenblocks.h"

// A snapshot, not a link: the drawing context fills one from its fields before it hands work
// to the line drawer, the curve stroker or the shape filler, so those stages never see the
// context itself. The clip rectangle is inclusive and lies inside the target.
struct QV_PaintState {
    QV_PixelBuffer target;
    QV_Rect clip;
    rgb_color color;
    // The colour in the target's stored form: palette index, 5-5-5 or 5-6-5 word, 0xAARRGGBB.
    uint32_t pixelForm = 0;

    int32_t penWidth = 1;
    bool smoothing = false;
    bool antialiasedShapes = false;
    // The anti-aliased fill's rule: non-zero winding instead of even-odd.
    bool nonZeroWinding = false;
    int32_t fillMode = 1;

    float bezierTolerance = 5.0f;
    int32_t maxCurveSegments = 128;

    bool edgeNoise = false;
    int32_t noiseAmplitude = 8;
    int32_t noiseScale = 32;
    int32_t noiseSeed = 0;

    // The mask plane (rows of target width bytes) and the bits of its current level; null
    // while no mask level is pushed.
    uint8_t* mask = nullptr;
    uint8_t maskSetBits = 0;
    uint8_t maskClearBits = 0xFF;
    uint8_t maskTestBits = 0;

    // The marks of the target's written blocks (null when it has none): the anti-aliased fill
    // marks what it writes, every other writer spoils them.
    WrittenBlocks* blocks = nullptr;

    // point moved by the edge noise when it is on, else point itself.
    QV_Vector2 Jitter(const QV_Vector2& point) const;
};

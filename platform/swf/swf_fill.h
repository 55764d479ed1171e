// Fill styles of a shape (solid, gradient, bitmap) and the handles through which callers place
// a gradient or bitmap: turned, scaled and moved from the format's own square.
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_bitwriter.h"
#include "platform/swf/swf_gradient.h"

#include <cstdint>
#include <memory>
#include <vector>

// Fill kinds of the format.
enum SwfFillKind {
    SWFFILL_SOLID = 0x00,
    SWFFILL_LINEAR_GRADIENT = 0x10,
    SWFFILL_RADIAL_GRADIENT = 0x12,
    SWFFILL_TILED_BITMAP = 0x40,
    SWFFILL_CLIPPED_BITMAP = 0x41,
    SWFFILL_NONSMOOTHED_TILED_BITMAP = 0x42,
    SWFFILL_NONSMOOTHED_CLIPPED_BITMAP = 0x43,
};

void destroySWFFill(SWFFill fill);
// Turns the fill by degrees (counter-clockwise on screen) on top of its present turn.
void SWFFill_rotate(SWFFill fill, float degrees);
// Multiplies the fill's scale along its own axes.
void SWFFill_scaleXY(SWFFill fill, float x, float y);
// Moves the fill by pixels, or to a pixel point.
void SWFFill_move(SWFFill fill, float x, float y);
void SWFFill_moveTo(SWFFill fill, float x, float y);

// A gradient starts as the format's square of 32768 twips centred on the shape's origin; a
// bitmap starts with one bitmap pixel to one pixel, its corner at the origin.
struct SwfFillStyle {
    uint8_t fKind = SWFFILL_SOLID;
    uint8_t fColor[4] = {};
    std::vector<SwfGradientRecord> fGradient;
    std::shared_ptr<SwfCharacter> fBitmap;
    double fDegrees = 0.0;
    double fScaleX = 1.0;
    double fScaleY = 1.0;
    double fX = 0.0;
    double fY = 0.0;

    bool IsGradient() const;
    bool IsBitmap() const;
    SwfMatrix Matrix() const;
};

struct SWFFill_s {
    std::shared_ptr<SwfFillStyle> fStyle;
};

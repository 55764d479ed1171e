// Display items: one placement of a shape or clip in a movie's or clip's display list, with its
// depth, its scale, rotation and position, and its colour multipliers.
#pragma once

#include "platform/swf/forward.h"

#include <cstdint>
#include <memory>

// Scale factors along the character's own axes (a negative x mirrors it).
void SWFDisplayItem_scaleTo(SWFDisplayItem item, float x, float y);
// Degrees, counter-clockwise as seen on screen.
void SWFDisplayItem_rotateTo(SWFDisplayItem item, float degrees);
// The character's origin goes to this point, in pixels.
void SWFDisplayItem_moveTo(SWFDisplayItem item, float x, float y);
// Multipliers of red, green, blue and alpha; 1 keeps a channel.
void SWFDisplayItem_setColorMult(SWFDisplayItem item, float r, float g, float b, float a);

// The matrix applies the scale first, then the rotation, then the move.
struct SWFDisplayItem_s {
    SwfDisplayList* fList = nullptr;
    std::shared_ptr<SwfCharacter> fCharacter;
    uint16_t fDepth = 0;
    bool fPlaced = false;
    bool fRemoved = false;
    bool fChanged = true;
    float fScaleX = 1.0f;
    float fScaleY = 1.0f;
    float fDegrees = 0.0f;
    float fX = 0.0f;
    float fY = 0.0f;
    bool fHasColor = false;
    float fColor[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
};

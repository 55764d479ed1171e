// Shapes: fill and line styles and a path of pen moves, straight edges and quadratic curves,
// in pixels (twips inside), written as DefineShape3, or DefineShape4 when a gradient needs
// more than 8 records.
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_character.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SwfFillStyle;

SWFShape newSWFShape();
void destroySWFShape(SWFShape shape);

// The line from here on: width in whole pixels (0 or less draws no line; the format holds up
// to 3276) and colour.
void SWFShape_setLine(SWFShape shape, int width, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// New fill styles of the shape; the caller destroys the handle (the style stays in the shape).
// Null when the shape is ended, full, or the kind is not one of its family.
SWFFill SWFShape_addSolidFill(SWFShape shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// kind: SWFFILL_LINEAR_GRADIENT (0x10) or SWFFILL_RADIAL_GRADIENT (0x12); the entries are taken now.
SWFFill SWFShape_addGradientFill(SWFShape shape, SWFGradient gradient, uint8_t kind);
// kind: 0x40 to 0x43 (tiled or clipped, smoothed or not).
SWFFill SWFShape_addBitmapFill(SWFShape shape, SWFBitmap bitmap, uint8_t kind);
// The fill to the right of the edges from here on (inside a clockwise outline); null for none.
void SWFShape_setRightFill(SWFShape shape, SWFFill fill);

void SWFShape_movePenTo(SWFShape shape, float x, float y);
void SWFShape_drawLineTo(SWFShape shape, float x, float y);
// A quadratic curve through the control point to the anchor.
void SWFShape_drawCurveTo(SWFShape shape, float controlX, float controlY, float anchorX, float anchorY);
// Closes the shape: later drawing is ignored. Adding a shape to a movie or clip ends it.
void SWFShape_end(SWFShape shape);

struct SwfLineStyle {
    uint16_t fWidth = 0; // twips
    uint8_t fColor[4] = {};
};

// One shape record; coordinates and deltas in twips.
struct SwfShapeRecord {
    enum Kind { STYLE, LINE, CURVE };
    Kind fKind = STYLE;
    bool fMove = false;
    bool fFillChange = false;
    bool fLineChange = false;
    uint32_t fFill = 0;
    uint32_t fLine = 0;
    int32_t fValues[4] = {}; // move: x, y; line: dx, dy; curve: control dx, dy, anchor dx, dy
};

struct SwfBounds {
    bool fEmpty = true;
    int32_t fXMin = 0, fXMax = 0, fYMin = 0, fYMax = 0;
    void Add(int64_t x, int64_t y, int64_t margin);
};

class SwfShapeData : public SwfCharacter {
public:
    std::vector<std::shared_ptr<SwfFillStyle>> fFills;
    std::vector<SwfLineStyle> fLines;
    std::vector<SwfShapeRecord> fRecords;
    SwfBounds fShapeBounds; // edges plus half the line width
    SwfBounds fEdgeBounds;

    void Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const override;
    bool WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const override;
};

struct SWFShape_s {
    std::shared_ptr<SwfShapeData> fData = std::make_shared<SwfShapeData>();
    bool fEnded = false;
    int32_t fPenX = 0;
    int32_t fPenY = 0;
    // Style changes and a pen move wait for the next edge, which writes them as one record.
    bool fMovePending = false;
    bool fFillPending = false;
    bool fLinePending = false;
    uint32_t fFill = 0;
    uint32_t fLine = 0;
    uint16_t fLineWidth = 0;
};

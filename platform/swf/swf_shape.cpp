// Shapes: the path is kept as the format's records, in twips relative to the shape's origin.
// Edge deltas are limited to 17 bits, so longer lines and curves are written in pieces.
#include "platform/swf/swf_shape.h"

#include "platform/swf/swf_bitmap.h"
#include "platform/swf/swf_bitwriter.h"
#include "platform/swf/swf_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Turns drawing calls in pixels into a list of shape records and later writes that list, with its
// styles, as one shape tag. Pen moves and style changes only set pending flags on the handle; the
// next edge flushes them as one STYLE record, then adds its LINE or CURVE records, moves the pen
// and widens both bounds. Records name styles by position in the style lists, counted from 1, with
// 0 for none, so a style must be in its list before it can be selected. The handle holds the pen
// and current styles, while the shared data holds what WriteDefinition reads.
constexpr int32_t kMaxDelta = 65535;
// The style index fields are at most 15 bits wide.
constexpr std::size_t kMaxStyles = 32767;
// Each halving cuts the longest control leg at least in half, so even a leg of 2^32 twips is down
// to about 256 after 24 levels. The limit bounds the recursion.
constexpr int kMaxCurveSplits = 24;

// Guards the calls that draw or add styles, so a null or ended shape ignores them.
bool Drawable(SWFShape shape)
{
    return shape && !shape->fEnded;
}

// Writes the waiting style change and pen move before an edge.
void FlushPending(SWFShape shape)
{
    // With nothing pending there must be no record: a STYLE record without flags is written as six
    // zero bits, which is the end record.
    if (!shape->fMovePending && !shape->fFillPending && !shape->fLinePending)
        return;
    SwfShapeRecord record;
    record.fKind = SwfShapeRecord::STYLE;
    record.fMove = shape->fMovePending;
    record.fFillChange = shape->fFillPending;
    record.fLineChange = shape->fLinePending;
    record.fFill = shape->fFill;
    record.fLine = shape->fLine;
    // A move holds the pen's position from the shape's origin, not a delta as edges do.
    // WriteRecord ignores it unless fMove is set.
    record.fValues[0] = shape->fPenX;
    record.fValues[1] = shape->fPenY;
    shape->fData->fRecords.push_back(record);
    shape->fMovePending = shape->fFillPending = shape->fLinePending = false;
}

// A stroke reaches half its width to each side of the path. With a 20 twip line, a point at x =
// 100 gives 90 to 110 in the shape bounds and just 100 in the edge bounds.
void AddToBounds(SWFShape shape, int64_t x, int64_t y)
{
    shape->fData->fEdgeBounds.Add(x, y, 0);
    shape->fData->fShapeBounds.Add(x, y, shape->fLine ? shape->fLineWidth / 2 : 0);
}

void AppendLine(SWFShape shape, int32_t x, int32_t y)
{
    // The difference of two 32-bit coordinates can need 33 bits, hence the 64-bit arithmetic.
    int64_t dx = static_cast<int64_t>(x) - shape->fPenX;
    int64_t dy = static_cast<int64_t>(y) - shape->fPenY;
    // A line of no length adds nothing, and pending changes keep waiting for a real edge.
    if (dx == 0 && dy == 0)
        return;
    FlushPending(shape);
    // The start is added here because a pen move alone does not widen the bounds.
    AddToBounds(shape, shape->fPenX, shape->fPenY);
    // Rounds up, so no piece exceeds the limit: a delta of 65535 gives 1 piece, 100000 gives 2.
    int64_t pieces = (std::max(std::llabs(dx), std::llabs(dy)) + kMaxDelta - 1) / kMaxDelta;
    int32_t startX = shape->fPenX;
    int32_t startY = shape->fPenY;
    for (int64_t i = 1; i <= pieces; i++) {
        // Each end is worked out from the line's start, so rounding does not build up and the last
        // piece lands exactly on the target. With dx = 100000 the ends are 50000 and 100000.
        int32_t nextX = static_cast<int32_t>(startX + dx * i / pieces);
        int32_t nextY = static_cast<int32_t>(startY + dy * i / pieces);
        SwfShapeRecord record;
        record.fKind = SwfShapeRecord::LINE;
        record.fValues[0] = nextX - shape->fPenX;
        record.fValues[1] = nextY - shape->fPenY;
        shape->fData->fRecords.push_back(record);
        shape->fPenX = nextX;
        shape->fPenY = nextY;
    }
    AddToBounds(shape, x, y);
}

// The curve's extreme point along one axis, when it lies inside the curve.
void AddCurveExtreme(SWFShape shape, double p0x, double p0y, double cx, double cy, double ax, double ay)
{
    for (int axis = 0; axis < 2; axis++) {
        double p0 = axis == 0 ? p0x : p0y;
        double c = axis == 0 ? cx : cy;
        double a = axis == 0 ? ax : ay;
        double denominator = p0 - 2 * c + a;
        // A denominator near zero means the control point is halfway between the ends on this
        // axis, so the curve does not turn back there.
        if (std::fabs(denominator) < 1e-9)
            continue;
        // This is where the derivative is zero. For p0 = 0, c = 100, a = 0 it gives t = -100 /
        // -200 = 0.5, and the point there is at 50, not at the control point's 100.
        double t = (p0 - c) / denominator;
        if (t <= 0 || t >= 1)
            continue;
        double u = 1 - t;
        double x = u * u * p0x + 2 * u * t * cx + t * t * ax;
        double y = u * u * p0y + 2 * u * t * cy + t * t * ay;
        AddToBounds(shape, std::llround(x), std::llround(y));
    }
}

// Coordinates stay in double through the halving and are rounded for the record, while the start
// is always the pen, already in whole twips. The pen must therefore stand at the curve's start on
// entry.
void AppendCurve(SWFShape shape, double cx, double cy, double ax, double ay, int splits)
{
    int32_t controlX = static_cast<int32_t>(std::llround(cx));
    int32_t controlY = static_cast<int32_t>(std::llround(cy));
    int32_t anchorX = static_cast<int32_t>(std::llround(ax));
    int32_t anchorY = static_cast<int32_t>(std::llround(ay));
    // The format measures the control point from the pen and the anchor from the control point, so
    // these four deltas are what must fit.
    int64_t values[4] = { static_cast<int64_t>(controlX) - shape->fPenX, static_cast<int64_t>(controlY) - shape->fPenY,
                          static_cast<int64_t>(anchorX) - controlX, static_cast<int64_t>(anchorY) - controlY };
    bool fits = true;
    for (int64_t value : values)
        fits = fits && std::llabs(value) <= kMaxDelta;
    if (!fits && splits < kMaxCurveSplits) {
        // Halve the curve; each half's control point is the midpoint of one control leg.
        double p0x = shape->fPenX;
        double p0y = shape->fPenY;
        double leftX = (p0x + cx) / 2, leftY = (p0y + cy) / 2;
        double rightX = (cx + ax) / 2, rightY = (cy + ay) / 2;
        double midX = (leftX + rightX) / 2, midY = (leftY + rightY) / 2;
        // The left half has to go first: it leaves the pen at the midpoint, where the right half
        // starts.
        AppendCurve(shape, leftX, leftY, midX, midY, splits + 1);
        AppendCurve(shape, rightX, rightY, ax, ay, splits + 1);
        return;
    }
    // A control point on the pen or the anchor makes the curve a straight line. A curve that still
    // does not fit at the split limit also becomes a line, since AppendLine can cut up any length.
    if (!fits || (values[0] == 0 && values[1] == 0) || (values[2] == 0 && values[3] == 0)) {
        AppendLine(shape, anchorX, anchorY);
        return;
    }
    FlushPending(shape);
    AddToBounds(shape, shape->fPenX, shape->fPenY);
    AddCurveExtreme(shape, shape->fPenX, shape->fPenY, controlX, controlY, anchorX, anchorY);
    SwfShapeRecord record;
    record.fKind = SwfShapeRecord::CURVE;
    for (int i = 0; i < 4; i++)
        record.fValues[i] = static_cast<int32_t>(values[i]);
    shape->fData->fRecords.push_back(record);
    // The pen takes the rounded anchor, the point a player reaches by adding the deltas, so the
    // next edge starts there without drift.
    shape->fPenX = anchorX;
    shape->fPenY = anchorY;
    AddToBounds(shape, anchorX, anchorY);
}

// The shape and the new handle share one style object. SWFShape_setRightFill later finds the style
// by that identity, so equal fills are not merged as equal lines are.
SWFFill AddFill(SWFShape shape, const std::shared_ptr<SwfFillStyle>& style)
{
    if (!Drawable(shape) || shape->fData->fFills.size() >= kMaxStyles)
        return nullptr;
    shape->fData->fFills.push_back(style);
    SWFFill fill = new SWFFill_s;
    fill->fStyle = style;
    return fill;
}

void WriteCount(SwfBitWriter& out, std::size_t count)
{
    // 0xFF marks the long form, so 254 takes one byte, while 255 already takes three: the mark and
    // a 16-bit count.
    if (count < 0xFF) {
        out.UI8(static_cast<uint32_t>(count));
    } else {
        out.UI8(0xFF);
        out.UI16(static_cast<uint32_t>(count));
    }
}

void WriteRgba(SwfBitWriter& out, const uint8_t color[4])
{
    for (int c = 0; c < 4; c++)
        out.UI8(color[c]);
}

bool WriteFillStyle(SwfBitWriter& out, const SwfFillStyle& style, const SwfIdResolver& ids)
{
    out.UI8(style.fKind);
    if (style.IsGradient()) {
        out.Matrix(style.Matrix());
        out.UBits(0, 2); // pad spread
        out.UBits(0, 2); // normal RGB interpolation
        // The count has four bits, so at most 15 records can be stated.
        out.UBits(static_cast<uint32_t>(style.fGradient.size()), 4);
        for (const SwfGradientRecord& record : style.fGradient) {
            out.UI8(record.fRatio);
            WriteRgba(out, record.fColor);
        }
    } else if (style.IsBitmap()) {
        uint16_t id = ids.IdOf(style.fBitmap.get());
        // Id 0 means the bitmap has no id in this movie; the fill cannot be written and the whole
        // definition is given up.
        if (id == 0)
            return false;
        out.UI16(id);
        out.Matrix(style.Matrix());
    } else {
        WriteRgba(out, style.fColor);
    }
    return true;
}

void WriteLineStyle(SwfBitWriter& out, const SwfLineStyle& style, bool shape4)
{
    out.UI16(style.fWidth);
    if (shape4) {
        // Round caps and joins, no fill, scaling with the shape, closed paths.
        out.UBits(0, 2);
        out.UBits(0, 2);
        out.UBits(0, 4);
        out.UBits(0, 5);
        out.UBits(0, 1);
        out.UBits(0, 2);
    }
    WriteRgba(out, style.fColor);
}

// fillBits and lineBits must be the widths WriteDefinition put in front of the records, or a
// reader loses its place in the bit stream.
void WriteRecord(SwfBitWriter& out, const SwfShapeRecord& record, int fillBits, int lineBits)
{
    const int32_t* v = record.fValues;
    if (record.fKind == SwfShapeRecord::STYLE) {
        out.UBits(0, 2); // not an edge, no new styles
        out.UBits(record.fLineChange, 1);
        out.UBits(record.fFillChange, 1);
        out.UBits(0, 1); // fill style 0 is never set
        out.UBits(record.fMove, 1);
        if (record.fMove) {
            // Both coordinates share one width, so the larger need decides.
            int bits = std::max(SwfBitWriter::SignedBits(v[0]), SwfBitWriter::SignedBits(v[1]));
            out.UBits(bits, 5);
            out.SBits(v[0], bits);
            out.SBits(v[1], bits);
        }
        // The format fixes the order of the values as move, fill, line, although the line flag
        // comes before the fill flag.
        if (record.fFillChange)
            out.UBits(record.fFill, fillBits);
        if (record.fLineChange)
            out.UBits(record.fLine, lineBits);
        return;
    }
    int count = record.fKind == SwfShapeRecord::CURVE ? 4 : 2;
    int bits = 2;
    for (int i = 0; i < count; i++)
        bits = std::max(bits, SwfBitWriter::SignedBits(v[i]));
    out.UBits(1, 1);
    out.UBits(record.fKind == SwfShapeRecord::LINE, 1);
    // Four bits holding the width less 2 allow widths of 2 to 17. A delta of 65535 needs 17 signed
    // bits and is written as 15, which is why kMaxDelta is the limit.
    out.UBits(bits - 2, 4);
    if (record.fKind == SwfShapeRecord::CURVE) {
        for (int i = 0; i < 4; i++)
            out.SBits(v[i], bits);
    } else if (v[0] != 0 && v[1] != 0) {
        out.UBits(1, 1);
        out.SBits(v[0], bits);
        out.SBits(v[1], bits);
    } else {
        out.UBits(0, 1);
        // A line along one axis stores a flag, 1 for vertical, and a single delta: (0, -40)
        // becomes 1 and -40.
        out.UBits(v[0] == 0, 1);
        out.SBits(v[0] == 0 ? v[1] : v[0], bits);
    }
}

void WriteRect(SwfBitWriter& out, const SwfBounds& bounds)
{
    out.Rect(bounds.fXMin, bounds.fXMax, bounds.fYMin, bounds.fYMax);
}

} // namespace

void SwfBounds::Add(int64_t x, int64_t y, int64_t margin)
{
    // Clamping to 2^30 - 1 either way keeps each side within 31 signed bits, the most a
    // rectangle's five-bit width field can state.
    auto limit = [](int64_t v) {
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, 1 - (1 << 30)), (1 << 30) - 1));
    };
    int32_t xMin = limit(x - margin), xMax = limit(x + margin);
    int32_t yMin = limit(y - margin), yMax = limit(y + margin);
    // The first point replaces the initial zeros, which would otherwise pull the origin into the
    // bounds.
    if (fEmpty) {
        fXMin = xMin, fXMax = xMax, fYMin = yMin, fYMax = yMax;
        fEmpty = false;
        return;
    }
    fXMin = std::min(fXMin, xMin);
    fXMax = std::max(fXMax, xMax);
    fYMin = std::min(fYMin, yMin);
    fYMax = std::max(fYMax, yMax);
}

// A bitmap used by several fills is listed once for each of them.
void SwfShapeData::Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const
{
    for (const auto& fill : fFills) {
        if (fill->IsBitmap() && fill->fBitmap)
            out.push_back(fill->fBitmap);
    }
}

// The tag is built in its own buffer and appended last, so a false return leaves tags unchanged.
bool SwfShapeData::WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const
{
    bool shape4 = false;
    // One gradient of 9 records is enough to choose DefineShape4 for the whole shape; with 8 or
    // fewer DefineShape3 will do.
    for (const auto& fill : fFills)
        shape4 = shape4 || (fill->IsGradient() && fill->fGradient.size() > 8);
    SwfBitWriter out;
    out.UI16(id);
    WriteRect(out, fShapeBounds);
    if (shape4) {
        WriteRect(out, fEdgeBounds);
        out.UBits(0, 5);
        out.UBits(0, 1); // even-odd fill rule
        out.UBits(0, 1); // no non-scaling strokes
        out.UBits(!fLines.empty(), 1);
    }
    WriteCount(out, fFills.size());
    for (const auto& fill : fFills) {
        if (!WriteFillStyle(out, *fill, ids))
            return false;
    }
    WriteCount(out, fLines.size());
    for (const SwfLineStyle& line : fLines)
        WriteLineStyle(out, line, shape4);
    // Indices run from 0 to the list's size, so the size itself must fit: 3 fills need 2 bits, 4
    // need 3. kMaxStyles keeps the widths within their four-bit fields.
    int fillBits = SwfBitWriter::UnsignedBits(static_cast<uint32_t>(fFills.size()));
    int lineBits = SwfBitWriter::UnsignedBits(static_cast<uint32_t>(fLines.size()));
    out.UBits(fillBits, 4);
    out.UBits(lineBits, 4);
    for (const SwfShapeRecord& record : fRecords)
        WriteRecord(out, record, fillBits, lineBits);
    out.UBits(0, 6); // end record
    SwfAppendTag(tags, shape4 ? SWF_TAG_DEFINE_SHAPE4 : SWF_TAG_DEFINE_SHAPE3, out.Data());
    return true;
}

SWFShape newSWFShape()
{
    return new SWFShape_s;
}

void destroySWFShape(SWFShape shape)
{
    // The shape's data is shared, so it lives on while another owner holds it.
    delete shape;
}

void SWFShape_setLine(SWFShape shape, int width, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!Drawable(shape))
        return;
    uint32_t index = 0;
    // The product is 64-bit and then capped to the 16-bit field: 3276 pixels give 65520 twips,
    // 3277 would give 65540 and become 65535.
    uint16_t twips = static_cast<uint16_t>(std::min<int64_t>(std::max(width, 0) * int64_t(20), 65535));
    if (width > 0) {
        SwfLineStyle style;
        style.fWidth = twips;
        style.fColor[0] = r, style.fColor[1] = g, style.fColor[2] = b, style.fColor[3] = a;
        std::vector<SwfLineStyle>& lines = shape->fData->fLines;
        // An equal style is reused, so switching between two lines does not grow the list.
        auto same = std::find_if(lines.begin(), lines.end(), [&](const SwfLineStyle& line) {
            return line.fWidth == style.fWidth && std::equal(line.fColor, line.fColor + 4, style.fColor);
        });
        if (same == lines.end()) {
            // When the list is full the current line stays as it was.
            if (lines.size() >= kMaxStyles)
                return;
            lines.push_back(style);
            same = lines.end() - 1;
        }
        index = static_cast<uint32_t>(same - lines.begin()) + 1;
    }
    shape->fLine = index;
    shape->fLineWidth = index ? twips : 0;
    shape->fLinePending = true;
}

SWFFill SWFShape_addSolidFill(SWFShape shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    auto style = std::make_shared<SwfFillStyle>();
    style->fKind = SWFFILL_SOLID;
    style->fColor[0] = r, style->fColor[1] = g, style->fColor[2] = b, style->fColor[3] = a;
    return AddFill(shape, style);
}

SWFFill SWFShape_addGradientFill(SWFShape shape, SWFGradient gradient, uint8_t kind)
{
    if (!gradient || (kind != SWFFILL_LINEAR_GRADIENT && kind != SWFFILL_RADIAL_GRADIENT))
        return nullptr;
    auto style = std::make_shared<SwfFillStyle>();
    style->fKind = kind;
    style->fGradient = SwfGradientRecords(gradient->fEntries);
    return AddFill(shape, style);
}

SWFFill SWFShape_addBitmapFill(SWFShape shape, SWFBitmap bitmap, uint8_t kind)
{
    // The range test relies on the four bitmap kinds being consecutive values.
    if (!bitmap || !bitmap->fData || kind < SWFFILL_TILED_BITMAP || kind > SWFFILL_NONSMOOTHED_CLIPPED_BITMAP)
        return nullptr;
    auto style = std::make_shared<SwfFillStyle>();
    style->fKind = kind;
    style->fBitmap = bitmap->fData;
    return AddFill(shape, style);
}

void SWFShape_setRightFill(SWFShape shape, SWFFill fill)
{
    if (!Drawable(shape))
        return;
    uint32_t index = 0;
    if (fill) {
        const auto& fills = shape->fData->fFills;
        // Compares pointers, not colours. A fill from another shape leaves the current fill
        // unchanged.
        auto found = std::find(fills.begin(), fills.end(), fill->fStyle);
        if (found == fills.end())
            return; // a fill of another shape
        index = static_cast<uint32_t>(found - fills.begin()) + 1;
    }
    shape->fFill = index;
    shape->fFillPending = true;
}

void SWFShape_movePenTo(SWFShape shape, float x, float y)
{
    if (!Drawable(shape))
        return;
    // Moves without an edge between them overwrite each other, so the last one is recorded.
    shape->fPenX = SwfPixelsToTwips(x);
    shape->fPenY = SwfPixelsToTwips(y);
    shape->fMovePending = true;
}

void SWFShape_drawLineTo(SWFShape shape, float x, float y)
{
    if (Drawable(shape))
        AppendLine(shape, SwfPixelsToTwips(x), SwfPixelsToTwips(y));
}

void SWFShape_drawCurveTo(SWFShape shape, float controlX, float controlY, float anchorX, float anchorY)
{
    if (Drawable(shape))
        AppendCurve(shape, SwfPixelsToTwips(controlX), SwfPixelsToTwips(controlY), SwfPixelsToTwips(anchorX),
                    SwfPixelsToTwips(anchorY), 0);
}

void SWFShape_end(SWFShape shape)
{
    if (!shape)
        return;
    // Changes still waiting have no edge to apply to and are dropped. Ending a shape twice changes
    // nothing more.
    shape->fMovePending = shape->fFillPending = shape->fLinePending = false;
    shape->fEnded = true;
}

// MeshLayer: SWF output. Every shape becomes SWF shapes of projected straight and quadratic
// edges with a solid or gradient fill and a line; a flat layer goes once into a clip.
//
// Design note: the edges of a shape are first gathered into records, chained head to tail and
// each contour turned so that its fill lies on the same side on screen, mirrored layers
// included. An outline that leaves edges out (loose ends, switched-off segments) or strokes of
// varying width is written as a fill shape and stroke shapes, any other as one shape carrying
// both. Each cubic is split at t = 1/2 into two quadratics through the meeting point of their
// tangent lines. Coordinates are kept inside what the format's shape records hold.
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/vector/swfgeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "platform/swf/swf.h"

using namespace SwfGeometry;

namespace {

constexpr float kPi = 3.1415927f;

// One edge of the shape being written, in layer coordinates.
struct SwfEdge {
    QV_Vector2 p0, c1, c2, p3;
    // K_Shape::EDGE_LOOSE: left out of the fill; K_Shape::EDGE_HIDDEN: left out of the stroke.
    uint8_t flags = 0;
    bool degenerate = false;
    float w0 = 0.0f;
    float w1 = 0.0f;

    void Reverse()
    {
        std::swap(p0, p3);
        std::swap(c1, c2);
        std::swap(w0, w1);
    }
};

bool IsGradient2(const K_ShapeStyle* effect)
{
    return effect && effect->StyleType() == SS_TYPE_GRADIENT2;
}

// The loose and hidden bits of segment s (one the curve has) as an edge of the shape.
uint8_t EdgeFlags(const K_Shape* shape, const K_Curve* curve, int32_t c, int32_t s)
{
    uint8_t flags = 0;
    const K_Point* start = curve->PointAt(s);
    const K_Point* end = curve->PointAt(s + 1);
    if ((start && start->fLoose) || (end && end->fLoose))
        flags = K_Shape::EDGE_LOOSE;
    // A curve the outline leaves at a point of no other curve ends there inside the shape.
    const int32_t count = curve->GetNumPoints();
    const bool lastSegment = curve->fClosed ? s >= count - 1 : s >= count - 2;
    const K_Point* tested = nullptr;
    if (!lastSegment && !shape->ContainsEdge(c, s + 1))
        tested = end;
    else if (s > 0 && !shape->ContainsEdge(c, s - 1))
        tested = start;
    if (tested && tested->GetNumCurves() == 1)
        flags |= K_Shape::EDGE_LOOSE;
    if (s >= curve->GetNumSegments() || !curve->IsSegmentOn(s))
        flags |= K_Shape::EDGE_HIDDEN;
    return flags;
}

// The colours and line width of a shape: the own style, then each inherited style for what it
// defines and the own style does not.
struct SwfColours {
    rgb_color fill;
    rgb_color line;
    float lineWidth;
};

SwfColours ResolveColours(K_Shape* shape)
{
    const K_Style& own = shape->fMyStyle;
    SwfColours colours{own.fFillCol.Value(), own.fLineCol.Value(), own.fLineWidth};
    for (const K_Style* inherited : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
        if (!inherited)
            continue;
        if (inherited->fDefineFillCol && !own.fDefineFillCol)
            colours.fill = inherited->fFillCol.Value();
        if (inherited->fDefineLineWidth && !own.fDefineLineWidth)
            colours.lineWidth = inherited->fLineWidth;
        if (inherited->fDefineLineCol && !own.fDefineLineCol)
            colours.line = inherited->fLineCol.Value();
    }
    return colours;
}

// What one build (or one frame without a clip) shares between the shapes it writes.
class SwfShapeWriter {
public:
    SwfShapeWriter(MeshLayer& layer, KavoDoc* doc, XGraphics* graphics, RenderSettings* settings,
                   const QV_Vector2& offset);
    void Write(K_Shape* shape);

private:
    // Fills fEdges; true when the shape must be written as separate fill and stroke passes.
    bool CollectEdges(K_Shape* shape, float lineWidth, bool& variableWidths);
    void ChainEdges();
    void OrientContours();
    void WriteSeparate(K_Shape* shape, SS_Gradient2* gradient, const SwfColours& colours, int32_t pixels,
                       bool variableWidths);
    void WriteVariableStrokes(const rgb_color& line);
    // A gradient fill when the effect is a linear or radial gradient, else a solid one.
    SWFFill AddFill(SWFShape swfShape, K_Shape* shape, SS_Gradient2* gradient, const rgb_color& fill,
                    bool boundsAtFrameZero);
    void PlaceGradient(SWFFill fill, K_Shape* shape, SS_Gradient2* gradient, bool boundsAtFrameZero);
    void WriteOutline(SWFShape swfShape, uint8_t leftOut);
    void Emit(SWFShape swfShape, const QV_Vector2& p0, const QV_Vector2& c1, const QV_Vector2& c2,
              const QV_Vector2& p3);
    SWFShape NewShape();
    void KeepFill(SWFFill fill);
    void AddShape(SWFShape swfShape);

    MeshLayer& fLayer;
    XGraphics* fGraphics;
    QV_Matrix fMatrix;
    QV_Vector2 fOffset;
    float fHeight;
    float fWidthScale;
    int32_t fFrame;
    bool fMirrored;
    bool fVariableAllowed;
    std::vector<SwfEdge> fEdges;
};

SwfShapeWriter::SwfShapeWriter(MeshLayer& layer, KavoDoc* doc, XGraphics* graphics, RenderSettings* settings,
                               const QV_Vector2& offset)
    : fLayer(layer),
      fGraphics(graphics),
      fMatrix(graphics->CurrentTransform()),
      fOffset(offset),
      fHeight(static_cast<float>(std::max(doc->fHeight, 1))),
      fFrame(KavoLayer::OffsetFrame(doc->fCurFrame, layer.TotalTimingOffset())),
      fVariableAllowed(!settings || settings->fVariableLineWidths)
{
    const float scale = layer.HasScaleCompensation() ? graphics->CurrentScale(false, 0.0f, 0.0f) : graphics->fViewZoom;
    fWidthScale = static_cast<float>(graphics->Height()) / fHeight * scale;
    QV_Matrix full;
    layer.GetFullTransform(doc->fCurFrame, full, doc);
    QV_Vector3 a(layer.origin.x, layer.origin.y, 0.0f);
    QV_Vector3 b(layer.origin.x + 1.0f, layer.origin.y, 0.0f);
    QV_Vector3 c(layer.origin.x, layer.origin.y + 1.0f, 0.0f);
    full.TransformPoint(a);
    full.TransformPoint(b);
    full.TransformPoint(c);
    fMirrored = (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y) < 0.0f;
}

void SwfShapeWriter::Write(K_Shape* shape)
{
    if (shape->GetNumEdges() == 0)
        return;
    K_Style& own = shape->fMyStyle;
    SS_Gradient2* gradient = IsGradient2(own.fFillEffect1)   ? static_cast<SS_Gradient2*>(own.fFillEffect1)
                             : IsGradient2(own.fFillEffect2) ? static_cast<SS_Gradient2*>(own.fFillEffect2)
                                                             : nullptr;
    SwfColours colours = ResolveColours(shape);
    int32_t pixels = std::max(1, RoundWhole(fHeight * colours.lineWidth * fWidthScale));
    if (!shape->fHasOutline)
        colours.lineWidth = 0.0f;
    // Inside a clip the display item carries the layer's opacity.
    if (!fLayer.fSWFClip) {
        const int32_t alpha = std::min(std::max(RoundWhole(fLayer.fAlpha.Value() * 255.0f), 0), 255);
        colours.fill.a = AlphaMulTable[alpha][colours.fill.a];
        colours.line.a = AlphaMulTable[alpha][colours.line.a];
    }
    bool variableWidths = false;
    const bool separate = CollectEdges(shape, colours.lineWidth, variableWidths);
    if (fEdges.empty())
        return;
    if (shape->fHasOutline) {
        float sum = 0.0f;
        for (const SwfEdge& edge : fEdges)
            sum += edge.w0 + edge.w1;
        colours.lineWidth = sum / (2.0f * static_cast<float>(fEdges.size()));
        pixels = std::max(1, RoundWhole(colours.lineWidth * fWidthScale));
    }
    ChainEdges();
    OrientContours();
    if (separate) {
        WriteSeparate(shape, gradient, colours, pixels, variableWidths);
        return;
    }
    SWFShape swfShape = NewShape();
    if (shape->fHasFill && colours.fill.a > 0)
        SWFShape_setRightFill(swfShape, AddFill(swfShape, shape, gradient, colours.fill, true));
    if (colours.lineWidth > kTiny && colours.line.a > 0)
        SWFShape_setLine(swfShape, pixels, colours.line.r, colours.line.g, colours.line.b, colours.line.a);
    WriteOutline(swfShape, 0);
    AddShape(swfShape);
}

bool SwfShapeWriter::CollectEdges(K_Shape* shape, float lineWidth, bool& variableWidths)
{
    fEdges.clear();
    bool separate = false;
    const float currentScale = fGraphics->CurrentScale(false, 0.0f, 0.0f);
    K_Mesh& mesh = fLayer.fMesh;
    for (int32_t i = 0; i < shape->GetNumEdges(); ++i) {
        const int32_t c = shape->fEdgeCurveIDs[i];
        const int32_t s = shape->fEdgeSegmentIDs[i];
        K_Curve* curve = c >= 0 && c < mesh.GetNumCurves() ? mesh.GetCurve(c) : nullptr;
        if (!curve || curve->GetNumPoints() < 2)
            continue;
        SwfEdge edge;
        edge.w0 = edge.w1 = -1.0f;
        if (s < 0 || s >= curve->GetNumPoints()) {
            // A segment the curve does not have: nothing to draw, and its ends would wrap.
            edge.flags = K_Shape::EDGE_HIDDEN;
        } else {
            QV_Vector2 points[4];
            curve->CalcControlPoints(s, points, true);
            edge.p0 = points[0], edge.c1 = points[1], edge.c2 = points[2], edge.p3 = points[3];
            edge.flags = EdgeFlags(shape, curve, c, s);
            curve->GetSegmentWidths(s, edge.w0, edge.w1, lineWidth);
        }
        separate = separate || edge.flags != 0;
        if ((edge.w0 >= 0.0f || edge.w1 >= 0.0f) && std::fabs(edge.w0 - edge.w1) > kTiny && fVariableAllowed) {
            variableWidths = true;
            separate = true;
        }
        for (float* width : {&edge.w0, &edge.w1}) {
            if (*width < 0.0f)
                *width = lineWidth;
            *width *= fHeight;
            if (!fLayer.HasScaleCompensation())
                *width /= currentScale;
        }
        if (Near(edge.p0, edge.p3)) {
            edge.flags |= K_Shape::EDGE_LOOSE | K_Shape::EDGE_HIDDEN;
            edge.degenerate = true;
        }
        fEdges.push_back(edge);
    }
    return separate;
}

// Each edge is followed by the first later one that starts, or failing that ends, where it ends.
void SwfShapeWriter::ChainEdges()
{
    const size_t n = fEdges.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const QV_Vector2 end = fEdges[i].p3;
        for (size_t j = i + 1; j < n; ++j) {
            if (fEdges[j].flags & K_Shape::EDGE_LOOSE)
                continue;
            const bool forward = Near(fEdges[j].p0, end);
            if (!forward && !Near(fEdges[j].p3, end))
                continue;
            std::swap(fEdges[i + 1], fEdges[j]);
            if (!forward)
                fEdges[i + 1].Reverse();
            break;
        }
    }
}

// The first contour turns against the way the others do; a mirrored layer turns them all over,
// so that on screen the fills keep their side.
void SwfShapeWriter::OrientContours()
{
    const size_t n = fEdges.size();
    size_t first = 0;
    for (size_t k = 1; k <= n; ++k) {
        if (k < n && Near(fEdges[k].p0, fEdges[k - 1].p3))
            continue;
        float turning = 0.0f;
        for (size_t j = first + 1; j < k; ++j) {
            const QV_Vector2 before = Unit(fEdges[j - 1].p3 - fEdges[j - 1].p0);
            const QV_Vector2 chord = Unit(fEdges[j].p3 - fEdges[j].p0);
            turning += std::atan2(before.x * chord.y - before.y * chord.x, before.Dot(chord));
        }
        if (first != 0)
            turning = -turning;
        if (fMirrored)
            turning = -turning;
        if (turning > 0.0f) {
            std::reverse(fEdges.begin() + static_cast<std::ptrdiff_t>(first),
                         fEdges.begin() + static_cast<std::ptrdiff_t>(k));
            for (size_t j = first; j < k; ++j)
                fEdges[j].Reverse();
        }
        first = k;
    }
}

void SwfShapeWriter::WriteSeparate(K_Shape* shape, SS_Gradient2* gradient, const SwfColours& colours,
                                   int32_t pixels, bool variableWidths)
{
    if (shape->fHasFill && colours.fill.a > 0) {
        SWFShape swfShape = NewShape();
        SWFShape_setRightFill(swfShape, AddFill(swfShape, shape, gradient, colours.fill, false));
        WriteOutline(swfShape, K_Shape::EDGE_LOOSE);
        AddShape(swfShape);
    }
    if (colours.lineWidth <= kTiny || colours.line.a == 0)
        return;
    if (variableWidths) {
        WriteVariableStrokes(colours.line);
        return;
    }
    SWFShape swfShape = NewShape();
    SWFShape_setLine(swfShape, pixels, colours.line.r, colours.line.g, colours.line.b, colours.line.a);
    WriteOutline(swfShape, K_Shape::EDGE_HIDDEN);
    AddShape(swfShape);
}

// One shape per edge: a line where both ends are as wide and strokes keep their width under
// scaling, else a band filled between the edge moved out to either side by its widths.
void SwfShapeWriter::WriteVariableStrokes(const rgb_color& line)
{
    const float side = fMirrored ? -1.0f : 1.0f;
    for (const SwfEdge& edge : fEdges) {
        if ((edge.flags & K_Shape::EDGE_HIDDEN) || edge.degenerate)
            continue;
        SWFShape swfShape = NewShape();
        if (std::fabs(edge.w0 - edge.w1) < kTiny && fLayer.HasScaleCompensation()) {
            SWFShape_setLine(swfShape, RoundWhole(edge.w0 * fWidthScale), line.r, line.g, line.b, line.a);
            fLayer.fSWFPenPlaced = false;
            Emit(swfShape, edge.p0, edge.c1, edge.c2, edge.p3);
            AddShape(swfShape);
            continue;
        }
        SWFFill fill = SWFShape_addSolidFill(swfShape, line.r, line.g, line.b, line.a);
        KeepFill(fill);
        SWFShape_setRightFill(swfShape, fill);
        const QV_Vector2 d0 = LeftNormal(edge.c1 - edge.p0) * (side * edge.w0 / fHeight);
        const QV_Vector2 d1 = LeftNormal(edge.c2 - edge.p0) * (side * edge.w0 / fHeight);
        const QV_Vector2 d2 = LeftNormal(edge.p3 - edge.c1) * (side * edge.w1 / fHeight);
        const QV_Vector2 d3 = LeftNormal(edge.p3 - edge.c2) * (side * edge.w1 / fHeight);
        fLayer.fSWFPenPlaced = false;
        Emit(swfShape, edge.p0 + d0, edge.c1 + d1, edge.c2 + d2, edge.p3 + d3);
        Emit(swfShape, edge.p3 + d3, edge.p3 + d3, edge.p3 - d3, edge.p3 - d3);
        Emit(swfShape, edge.p3 - d3, edge.c2 - d2, edge.c1 - d1, edge.p0 - d0);
        Emit(swfShape, edge.p0 - d0, edge.p0 - d0, edge.p0 + d0, edge.p0 + d0);
        AddShape(swfShape);
    }
}

SWFFill SwfShapeWriter::AddFill(SWFShape swfShape, K_Shape* shape, SS_Gradient2* gradient, const rgb_color& fill,
                                bool boundsAtFrameZero)
{
    const bool linear = gradient && gradient->fKind == SS_Gradient2::KIND_LINEAR;
    if (!gradient || (!linear && gradient->fKind != SS_Gradient2::KIND_RADIAL)) {
        SWFFill solid = SWFShape_addSolidFill(swfShape, fill.r, fill.g, fill.b, fill.a);
        KeepFill(solid);
        return solid;
    }
    SWFGradient entries = newSWFGradient();
    for (const std::unique_ptr<SS_Gradient2::ColorStop>& stop : gradient->fStops) {
        const rgb_color colour = stop->fColor.GetValue(fFrame).AsColorStruct();
        SWFGradient_addEntry(entries, stop->fPosition.GetValue(fFrame), colour.r, colour.g, colour.b, fill.a);
    }
    SWFFill swfFill = SWFShape_addGradientFill(swfShape, entries, linear ? SWFFILL_LINEAR_GRADIENT
                                                                         : SWFFILL_RADIAL_GRADIENT);
    // The fill took the entries; nothing refers to the gradient afterwards.
    destroySWFGradient(entries);
    KeepFill(swfFill);
    if (swfFill)
        PlaceGradient(swfFill, shape, gradient, boundsAtFrameZero);
    return swfFill;
}

void SwfShapeWriter::PlaceGradient(SWFFill fill, K_Shape* shape, SS_Gradient2* gradient, bool boundsAtFrameZero)
{
    const float turn = shape->fEffectRotation.GetValue(fFrame);
    const float scale = shape->fEffectScale.GetValue(fFrame);
    SWFFill_rotate(fill, turn * 180.0f / kPi + 90.0f);
    QV_Vector2 low, high;
    if (boundsAtFrameZero)
        shape->ShapeBounds(low, high, 0);
    else
        shape->ShapeBounds(low, high);
    const QV_Vector2 centre = (low + high) * 0.5f;
    QV_Vector2 anchor = centre;
    if (gradient->fKind == SS_Gradient2::KIND_LINEAR) {
        const float reach = 0.5f * scale * std::max(std::fabs(high.x - centre.x), std::fabs(high.y - centre.y));
        anchor = centre + QV_Vector2(-reach * std::sin(turn), reach * std::cos(turn));
    }
    const QV_Vector2 corner = Mapped(fMatrix, centre + Rotated(high - centre, -turn));
    const QV_Vector2 middle = Mapped(fMatrix, centre);
    float extent = std::max(std::fabs(corner.x - middle.x), std::fabs(corner.y - middle.y));
    if (gradient->fKind == SS_Gradient2::KIND_RADIAL)
        extent *= 2.0f;
    anchor = Mapped(fMatrix, anchor + shape->fEffectOffset.GetValue(fFrame));
    const float k = scale * extent * 0.06f / 100.0f;
    SWFFill_scaleXY(fill, k, k);
    SWFFill_move(fill, anchor.x - fOffset.x, anchor.y - fOffset.y);
}

void SwfShapeWriter::WriteOutline(SWFShape swfShape, uint8_t leftOut)
{
    fLayer.fSWFPenPlaced = false;
    if (fEdges.empty())
        return;
    QV_Vector2 penEnd = fEdges[0].p0;
    for (size_t j = 0; j < fEdges.size(); ++j) {
        const SwfEdge& edge = fEdges[j];
        if (edge.flags & leftOut)
            continue;
        if (j > 0 && !Near(edge.p0, penEnd))
            fLayer.fSWFPenPlaced = false;
        if (!edge.degenerate)
            Emit(swfShape, edge.p0, edge.c1, edge.c2, edge.p3);
        penEnd = edge.p3;
    }
}

void SwfShapeWriter::Emit(SWFShape swfShape, const QV_Vector2& p0, const QV_Vector2& c1, const QV_Vector2& c2,
                          const QV_Vector2& p3)
{
    MeshLayer::EmitSWFCubic(fGraphics, &fLayer, swfShape, p0, c1, c2, p3, fOffset);
}

SWFShape SwfShapeWriter::NewShape()
{
    SWFShape swfShape = newSWFShape();
    fLayer.fSWFShapes.Add(swfShape);
    return swfShape;
}

void SwfShapeWriter::KeepFill(SWFFill fill)
{
    if (fill)
        fLayer.fSWFFills.Add(fill);
}

void SwfShapeWriter::AddShape(SWFShape swfShape)
{
    SWFShape_end(swfShape);
    if (fLayer.fSWFClip) {
        SWFMovieClip_add(fLayer.fSWFClip, swfShape);
        return;
    }
    SWFDisplayItem item = SWFMovie_add(fGraphics->fSwfMovie, swfShape);
    if (!item)
        return;
    fGraphics->fSwfItems.Add(item);
    fGraphics->fSwfDepth++;
}

// A length against the one the clip was built with; a clip built at no size stays invisible.
float LengthRatio(const QV_Vector2& now, const QV_Vector2& built)
{
    const float length = built.Mag();
    return length > kTiny ? now.Mag() / length : 0.0f;
}

// The clip placed for the frame: scaled, turned and moved from the matrix it was built under to
// the current one, and faded by the layer's opacity.
void PlaceClip(MeshLayer& layer, XGraphics* graphics)
{
    const QV_Matrix built = layer.fSWFClipMatrix;
    const QV_Matrix now = graphics->CurrentTransform();
    const QV_Vector2 o = layer.origin;
    const QV_Vector2 placed = Mapped(now, o);
    const QV_Vector2 builtOrigin = Mapped(built, o);
    const QV_Vector2 x0 = Mapped(built, o + QV_Vector2(1.0f, 0.0f)) - builtOrigin;
    const QV_Vector2 y0 = Mapped(built, o + QV_Vector2(0.0f, 1.0f)) - builtOrigin;
    const QV_Vector2 x = Mapped(now, o + QV_Vector2(1.0f, 0.0f)) - placed;
    const QV_Vector2 y = Mapped(now, o + QV_Vector2(0.0f, 1.0f)) - placed;
    const float builtOrientation = x0.x * y0.y - y0.x * x0.y;
    const float orientation = x.x * y.y - y.x * x.y;
    const float sigma = builtOrientation * orientation < 0.0f ? -1.0f : 1.0f;
    const float builtAngle = sigma < 0.0f ? std::atan2(-x0.y, -x0.x) : std::atan2(-x0.y, x0.x);
    const float angle = std::atan2(-x.y, x.x);
    SWFDisplayItem item = SWFMovie_add(graphics->fSwfMovie, layer.fSWFClip);
    if (!item)
        return;
    SWFDisplayItem_scaleTo(item, sigma * LengthRatio(x, x0), LengthRatio(y, y0));
    SWFDisplayItem_rotateTo(item, (angle - builtAngle) * 180.0f / kPi);
    SWFDisplayItem_moveTo(item, placed.x, placed.y);
    SWFDisplayItem_setColorMult(item, 1.0f, 1.0f, 1.0f, layer.fAlpha.Value());
    graphics->fSwfItems.Add(item);
    graphics->fSwfDepth++;
}

} // namespace

void MeshLayer::DrawSWF(KavoDoc* doc, XGraphics* graphics, RenderSettings* settings)
{
    if (!doc || !graphics || !graphics->fSwfMovie)
        return;
    if (!fSWFClip) {
        QV_Vector2 offset(0.0f, 0.0f);
        if (IsFlat()) {
            fSWFClip = newSWFMovieClip();
            SWFMovieClip_setNumberOfFrames(fSWFClip, 1);
            fSWFClipMatrix = graphics->CurrentTransform();
            offset = Mapped(fSWFClipMatrix, origin);
        }
        SwfShapeWriter writer(*this, doc, graphics, settings, offset);
        for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i)
            writer.Write(fMesh.GetShape(i));
        if (!fSWFClip)
            return;
        SWFMovieClip_labelFrame(fSWFClip, Name());
        SWFMovieClip_nextFrame(fSWFClip);
    }
    PlaceClip(*this, graphics);
}

void MeshLayer::FreeSWFObjects()
{
    for (int32_t i = 0; i < fSWFShapes.CountItems(); ++i)
        destroySWFShape(static_cast<SWFShape>(fSWFShapes.ItemAt(i)));
    for (int32_t i = 0; i < fSWFFills.CountItems(); ++i)
        destroySWFFill(static_cast<SWFFill>(fSWFFills.ItemAt(i)));
    if (fSWFClip)
        destroySWFMovieClip(fSWFClip);
    fSWFClip = nullptr;
    fSWFShapes.fCount = 0;
    fSWFFills.fCount = 0;
}

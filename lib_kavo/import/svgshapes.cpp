// The SVG basic shapes: the corners are mapped into the mesh first and drawn there, so their
// corner tests and curvatures are the mesh's; point lists are drawn in SVG units and mapped after.
#include "lib_kavo/import/svgshapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/svgcolors.h"
#include "lib_kavo/import/svgstate.h"
#include "lib_kavo/import/svgtokens.h"

namespace {

// The length up to which two points count as the same. SvgFinishContour measures in the contour's
// own units before mapping, SvgReadLine in mesh units after it.
constexpr float kShortest = 1e-6f;
// The curvature that makes a four-point closed curve round, and the most an ellipse's flat
// sides may take.
constexpr float kRoundCurvature = 0.391379f;
// Times kRoundCurvature this gives about 0.6667, the largest curvature DrawRound is handed.
constexpr float kMostRatio = 1.7033874f;
constexpr float kSmallestDivisor = 1e-6f;

// Applies the style attributes and takes the named geometry attributes as numbers.
template <size_t N>
void ReadAttributes(SvgGraphicState& state, const SvgAttributeList& attributes, const char* const (&names)[N],
                    float (&values)[N])
{
    // An attribute the element lacks thus reads as 0: a rect without x starts at 0, one without
    // width draws nothing.
    std::fill(std::begin(values), std::end(values), 0.0f);
    for (const SvgAttribute& attribute : attributes) {
        // An attribute taken as style is not looked up among the geometry names. Callers use the
        // state only after the whole list is read, so a style attribute may follow the geometry.
        if (SvgApplyProperty(state, attribute.name, attribute.value))
            continue;
        for (size_t i = 0; i < N; ++i) {
            if (attribute.name == names[i])
                values[i] = SvgReadNumber(attribute.value.data(), attribute.value.data() + attribute.value.size());
        }
    }
}

// A closed curve through the mapped corners; the element's shape when a curve came of it.
void DrawClosed(SvgDrawing& drawing, const SvgGraphicState& state, const QV_Vector2* corners, int count)
{
    ShapeBuildOptions* options = drawing.options;
    // Taken before drawing, so that the request starts at this element's first curve.
    const int32_t firstCurve = options->fMesh->GetNumCurves();
    BuildMoveTo(options, corners[0].x, corners[0].y);
    for (int i = 1; i < count; ++i)
        BuildLineTo(options, false, -1.0f, corners[i].x, corners[i].y);
    // The path returns to its first corner before it is closed: four corners make one move and
    // four lines.
    BuildLineTo(options, false, -1.0f, corners[0].x, corners[0].y);
    // A negative result means no curve came of it, and then no shape is requested.
    if (BuildClosePath(options, -1.0f) >= 0)
        SvgRequestShape(drawing, state, firstCurve, state.fFillOn);
}

// Gives the points from firstPoint on the curvatures of a round four-point curve, in turn.
void RoundCorners(ShapeBuildOptions* options, int32_t firstPoint, float upright, float sideways)
{
    K_Mesh* mesh = options->fMesh;
    // The offset from firstPoint, not the index, decides: from point 7 on, 7 and 9 get upright, 8
    // and 10 sideways. The loop runs to the mesh's last point, so it must follow the drawing
    // directly.
    for (int32_t i = firstPoint; i < mesh->GetNumPoints(); ++i)
        mesh->GetPoint(i)->SetCurvature((i - firstPoint) % 2 == 0 ? upright : sideways, options->fFrame);
}

// For a divisor near zero, 1000 stands in for the quotient; SvgReadEllipse then caps it at
// kMostRatio like any other large ratio.
float Ratio(float numerator, float divisor)
{
    return divisor <= kSmallestDivisor ? 1000.0f : numerator / divisor;
}

// The closed four-point curve through the ends of the axes, its points given the curvatures.
void DrawRound(SvgDrawing& drawing, const SvgGraphicState& state, float cx, float cy, float rx, float ry,
               float upright, float sideways)
{
    const SvgMatrix& m = state.fMatrix;
    // The order matters to RoundCorners: the ends of the vertical axis come at even places and get
    // upright, those of the horizontal axis at odd places and get sideways.
    const QV_Vector2 corners[] = {SvgMapPoint(m, cx, cy + ry), SvgMapPoint(m, cx + rx, cy),
                                  SvgMapPoint(m, cx, cy - ry), SvgMapPoint(m, cx - rx, cy)};
    const int32_t firstPoint = drawing.options->fMesh->GetNumPoints();
    DrawClosed(drawing, state, corners, 4);
    RoundCorners(drawing.options, firstPoint, upright, sideways);
}

} // namespace

// The sign of y changes after the matrix, so transforms act in SVG's downward y: a matrix result
// of (3, 4) becomes (3, -4).
QV_Vector2 SvgMapPoint(const SvgMatrix& matrix, float x, float y)
{
    const QV_Vector2 p = matrix.Apply(x, y);
    return QV_Vector2(p.x, -p.y);
}

// Call it once per contour, after its last point is in: a second call would send the same points
// through the matrix again.
void SvgMapPointsFrom(ShapeBuildOptions* options, const SvgMatrix& matrix, int32_t firstPoint)
{
    K_Mesh* mesh = options->fMesh;
    for (int32_t i = mesh->GetNumPoints() - 1; i >= std::max(firstPoint, 0); --i) {
        K_Point* point = mesh->GetPoint(i);
        const QV_Vector2 source = point->fAnimPos.GetValue(options->fFrame);
        const QV_Vector2 mapped = SvgMapPoint(matrix, source.x, source.y);
        // The position at the frame and fPos are both set, so the two agree after mapping.
        point->fAnimPos.SetValue(options->fFrame, mapped);
        point->fPos = mapped;
    }
}

int32_t SvgFinishContour(ShapeBuildOptions* options, bool fillOn)
{
    if (!fillOn)
        return BuildEndPath(options);
    // Worked out before the close, which may move the builder's points. A contour (0,0), (10,0),
    // (10,10) ends about 14.1 from its start, so closing adds an edge; one that comes back to
    // (0,0) needs none.
    const bool closingAdded =
        options->fFirstPoint != -1 && (options->fLastPoint - options->fStartPoint).Mag() > kShortest;
    const int32_t closed = BuildClosePath(options, 0.866f);
    if (closed >= 0 && closingAdded) {
        K_Curve* curve = options->fMesh->GetCurve(closed);
        // The added edge is the curve's last segment. It still bounds the fill, but no outline is
        // drawn along it.
        curve->SetSegmentOn(curve->GetNumSegments() - 1, false);
    }
    return closed;
}

// Call it right after drawing, once a curve was made: the range ends at the mesh's newest curve,
// so with firstCurve 5 and 7 curves it is 5 to 6. Colours and width are copied because the
// element's state is popped before the shapes are made.
void SvgRequestShape(SvgDrawing& drawing, const SvgGraphicState& state, int32_t firstCurve, bool fillOn)
{
    drawing.shapes.push_back({firstCurve, drawing.options->fMesh->GetNumCurves() - 1, fillOn, state.fStrokeOn,
                              SvgMakeColor(state.fFillColor, state.fFillOpacity),
                              SvgMakeColor(state.fStrokeColor, state.fStrokeOpacity), state.fStrokeWidth});
}

void SvgMakeShapes(SvgDrawing& drawing)
{
    for (const SvgShapeRequest& r : drawing.shapes)
        BuildShape(drawing.options, r.firstCurve, r.lastCurve, r.fillOn, r.outlineOn, r.fillColor, r.lineColor,
                   r.lineWidthPixels);
    // Emptied so that a second call does not make the same shapes again.
    drawing.shapes.clear();
}

void SvgReadRect(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes)
{
    static const char* const kNames[] = {"x", "y", "width", "height"};
    float v[4];
    ReadAttributes(state, attributes, kNames, v);
    const float x = v[0], y = v[1], w = v[2], h = v[3];
    // A zero side draws nothing, though the style has already been applied to the state.
    if (w == 0.0f || h == 0.0f)
        return;
    const SvgMatrix& m = state.fMatrix;
    // Goes round the outline: x 10, y 20, width 30, height 40 gives (10,20), (40,20), (40,60),
    // (10,60), each mapped on its own, so a rotated or skewed rect keeps its true corners.
    const QV_Vector2 corners[] = {SvgMapPoint(m, x, y), SvgMapPoint(m, x + w, y), SvgMapPoint(m, x + w, y + h),
                                  SvgMapPoint(m, x, y + h)};
    DrawClosed(drawing, state, corners, 4);
}

void SvgReadCircle(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes)
{
    static const char* const kNames[] = {"cx", "cy", "r"};
    float v[3];
    ReadAttributes(state, attributes, kNames, v);
    const float cx = v[0], cy = v[1], r = std::fabs(v[2]);
    if (r == 0.0f)
        return;
    // With equal radii both ratios would be 1, so the round curvature serves for all the points.
    DrawRound(drawing, state, cx, cy, r, r, kRoundCurvature, kRoundCurvature);
}

void SvgReadEllipse(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes)
{
    static const char* const kNames[] = {"cx", "cy", "rx", "ry"};
    float v[4];
    ReadAttributes(state, attributes, kNames, v);
    const float cx = v[0], cy = v[1], rx = std::fabs(v[2]), ry = std::fabs(v[3]);
    if (rx == 0.0f || ry == 0.0f)
        return;
    // Top and bottom scale by rx/ry, the sides by ry/rx. For rx 20 and ry 10, the ratio 2 is
    // capped at 1.7033874, giving about 0.667 for top and bottom, and 0.5 gives about 0.196 for
    // the sides.
    DrawRound(drawing, state, cx, cy, rx, ry, kRoundCurvature * std::min(Ratio(rx, ry), kMostRatio),
              kRoundCurvature * std::min(Ratio(ry, rx), kMostRatio));
}

void SvgReadLine(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes)
{
    static const char* const kNames[] = {"x1", "y1", "x2", "y2"};
    float v[4];
    ReadAttributes(state, attributes, kNames, v);
    // Mapped before the length test, so a line that the matrix shrinks to nothing is dropped as
    // well.
    const QV_Vector2 from = SvgMapPoint(state.fMatrix, v[0], v[1]);
    const QV_Vector2 to = SvgMapPoint(state.fMatrix, v[2], v[3]);
    // The builder always keeps a contour's first segment: a line of no length would stay.
    if ((to - from).Mag() <= kShortest)
        return;
    ShapeBuildOptions* options = drawing.options;
    const int32_t firstCurve = options->fMesh->GetNumCurves();
    BuildMoveTo(options, from.x, from.y);
    BuildLineTo(options, false, -1.0f, to.x, to.y);
    // A line has no inside, so its shape is requested without fill whatever the state says.
    if (BuildEndPath(options) >= 0)
        SvgRequestShape(drawing, state, firstCurve, false);
}

void SvgReadPoints(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes, bool polygon)
{
    std::string_view points;
    // The whole list is read before drawing, so fFillOn and fMatrix are final when used below,
    // wherever points stands in it.
    for (const SvgAttribute& attribute : attributes) {
        if (!SvgApplyProperty(state, attribute.name, attribute.value) && attribute.name == "points")
            points = attribute.value;
    }
    ShapeBuildOptions* options = drawing.options;
    const int32_t firstCurve = options->fMesh->GetNumCurves();
    // Marks where this element's points begin, so the mapping at the end leaves those of earlier
    // elements alone.
    const int32_t firstPoint = options->fMesh->GetNumPoints();
    const char* p = points.data();
    const char* const end = p + points.size();
    std::string token;
    float pair[2];
    int kept = 0;
    bool moved = false;
    // Numbers are gathered in pairs; the first pair moves, the later ones draw lines. A number
    // left over at the end is ignored: "0,0 10,0 10" draws just the line from (0,0) to (10,0).
    for (p = SvgNextToken(p, end, token); !token.empty(); p = SvgNextToken(p, end, token)) {
        pair[kept++] = SvgReadNumber(token);
        if (kept < 2)
            continue;
        kept = 0;
        if (!moved)
            BuildMoveTo(options, pair[0], pair[1]);
        else
            BuildLineTo(options, false, -1.0f, pair[0], pair[1]);
        moved = true;
    }
    // Without one full pair no contour was begun, so there is none to end.
    if (!moved)
        return;
    // A polygon's closing edge belongs to its outline and stays on; a filled polyline is closed
    // through SvgFinishContour, which hides the edge it adds.
    const int32_t curve = polygon ? BuildClosePath(options, -1.0f) : SvgFinishContour(options, state.fFillOn);
    if (curve < 0)
        return;
    SvgRequestShape(drawing, state, firstCurve, state.fFillOn);
    // Mapping may follow the request, which holds only curve indices and style, but it must be
    // done before SvgMakeShapes builds the shape.
    SvgMapPointsFrom(options, state.fMatrix, firstPoint);
}

// ShapeBuildOptions: the constructor's defaults and the builder that writes points, curves and shapes.
#include "lib_kavo/geometry/shapebuildoptions.h"

#include <algorithm>

#include "framework/core/values/curvemath.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// Turns move, line, curve and close calls in source units into points appended to the mesh, and
// finished curves into shapes. The steps share one record: its first point index says whether a
// contour is open, and its last point and directions stay unscaled. Whether a point is a corner is
// known only when the next segment arrives, so the builder marks the point behind the newest one.
// A contour starts with BuildMoveTo, runs through BuildLineTo and BuildCurveTo, and is to be
// closed or ended before BuildShape refers to its curves.
constexpr float kSmallestScale = 0.000001f;
constexpr float kDefaultScale = 1.0f / 4096.0f;
constexpr float kShortest = 0.000001f;
// About 2.6 degrees: a turn sharper than that makes a corner.
constexpr float kDefaultCornerCos = 0.999f;
// The mesh's curvature smooths between samples; more would only be simplified away again.
constexpr int32_t kMostSamples = 4;

// Zero is kept as a real threshold (a right angle); only a negative value selects the default.
float CornerCos(float cornerCos)
{
    return cornerCos < 0.0f ? kDefaultCornerCos : cornerCos;
}

QV_Vector2 Mapped(const ShapeBuildOptions* options, float x, float y)
{
    return QV_Vector2(options->fScale * x + options->fOffset.x, options->fScale * y + options->fOffset.y);
}

// A corner sits on the point's first curve, at the point's place in it.
void MakeCorner(const ShapeBuildOptions* options, int32_t pointIndex)
{
    // BuildAddPoint passes the count minus 2, which is -1 while the mesh holds a single point.
    if (pointIndex < 0 || pointIndex >= options->fMesh->GetNumPoints())
        return;
    K_Point* point = options->fMesh->GetPoint(pointIndex);
    if (!point || point->GetNumCurves() == 0)
        return;
    int32_t position = -1;
    K_Curve* curve = point->GetCurve(0, position);
    if (curve)
        curve->SetCurvature(position, K_Curve::PEAKED, options->fFrame);
}

void Add(ShapeBuildOptions* options, bool corner, const QV_Vector2& point)
{
    BuildAddPoint(options, true, corner, point.x, point.y);
}

// The end of a run appended as it is: no corner test.
void AppendDirectly(ShapeBuildOptions* options, const QV_Vector2& point)
{
    options->fMesh->AppendPoint(Mapped(options, point.x, point.y), options->fFrame);
    options->fLastPoint = point;
}

// Step 1 of closing and ending: whether an open contour got points.
bool ContourHasPoints(ShapeBuildOptions* options)
{
    if (options->fFirstPoint == -1 || options->fMesh->GetNumPoints() == 0)
        return false;
    // No point exists at or after the contour's first index, so the contour is given up.
    if (options->fMesh->GetNumPoints() == options->fFirstPoint) {
        options->fFirstPoint = -1;
        return false;
    }
    return true;
}

// Every point of the contour from first on lies on its first point: no curve can come of it.
bool Collapsed(const ShapeBuildOptions* options, int32_t first)
{
    const K_Mesh* mesh = options->fMesh;
    const K_Point* start = mesh->GetPoint(first);
    if (!start)
        return true;
    // fPos is in mesh units, so the source-unit tolerance is scaled too; with a scale of 0.5 it is
    // 0.0000005. A contour of one point never enters the loop and counts as collapsed.
    const float tolerance = kShortest * options->fScale;
    for (int32_t i = first + 1; i < mesh->GetNumPoints(); ++i) {
        if ((mesh->GetPoint(i)->fPos - start->fPos).Mag() > tolerance)
            return false;
    }
    return true;
}

} // namespace

ShapeBuildOptions::ShapeBuildOptions(int32_t frame, K_Mesh* mesh, float scale)
    : fScale(scale <= kSmallestScale ? kDefaultScale : scale)
    , fFrame(frame)
    , fMesh(mesh)
{
}

void BuildAddPoint(ShapeBuildOptions* options, bool append, bool corner, float x, float y)
{
    options->fLastPoint = QV_Vector2(x, y);
    const QV_Vector2 mapped = Mapped(options, x, y);
    if (!append) {
        options->fMesh->AddLonePoint(mapped, options->fFrame);
        return;
    }
    options->fMesh->AppendPoint(mapped, options->fFrame);
    // The new point is at count-1; the corner belongs to the joint before it, at count-2.
    if (corner)
        MakeCorner(options, options->fMesh->GetNumPoints() - 2);
}

void BuildMoveTo(ShapeBuildOptions* options, float x, float y)
{
    // Closing reads the old contour's first and start points, so it must come before they are
    // overwritten.
    BuildClosePath(options, -1.0f);
    options->fFirstSegment = true;
    options->fFirstPoint = options->fMesh->GetNumPoints();
    // Later moves leave the field alone, so several contours, such as a letter and its hole, stay
    // together until the caller clears it.
    if (options->fFirstCurve == -1)
        options->fFirstCurve = options->fMesh->GetNumCurves();
    options->fStartPoint = QV_Vector2(x, y);
    BuildAddPoint(options, false, false, x, y);
}

void BuildLineTo(ShapeBuildOptions* options, bool smooth, float cornerCos, float x, float y)
{
    QV_Vector2 d = QV_Vector2(x, y) - options->fLastPoint;
    // A step below 0.000001 has no usable direction and is dropped, with fLastPoint unmoved; the
    // first segment is kept at whatever length.
    if (!options->fFirstSegment && d.Mag() < kShortest)
        return;
    d = d.Norm();
    bool corner = false;
    if (options->fFirstSegment) {
        options->fFirstDirection = (QV_Vector2(x, y) - options->fStartPoint).Norm();
        options->fFirstSegment = false;
    } else if (!smooth) {
        // The dot product of two unit vectors is the cosine of the turn: from (1, 0) to (0, 1) it
        // is 0, below 0.999, so the joint becomes a corner.
        corner = options->fLastDirection.Dot(d) < CornerCos(cornerCos);
    }
    options->fLastDirection = d;
    BuildAddPoint(options, true, corner, x, y);
}

void BuildCurveTo(ShapeBuildOptions* options, const QV_Vector2* points, int32_t n, const uint8_t* tags,
                  int32_t samples)
{
    if (!points || !tags || n <= 0)
        return;
    const QV_Vector2 start = options->fLastPoint;
    const QV_Vector2 d = (points[0] - start).Norm();
    if (options->fLimitSamples)
        samples = std::min(samples, 2);
    samples = std::max(0, std::min(samples, kMostSamples));
    // Only the first point added may carry the corner at the entry.
    bool corner = false;
    if (options->fFirstSegment) {
        options->fFirstDirection = (points[0] - options->fStartPoint).Norm();
        options->fFirstSegment = false;
    } else {
        corner = options->fLastDirection.Dot(d) < kDefaultCornerCos;
    }
    if (n == 1) {
        options->fLastDirection = d;
        Add(options, corner, points[0]);
        return;
    }
    options->fLastDirection = (points[n - 1] - points[n - 2]).Norm();
    // Only the first tag decides for the whole run. Start (0, 0), control (2, 4) and end (4, 0)
    // add the middle (2, 2) and then the end.
    if (!(tags[0] & BUILD_TAG_CUBIC)) {
        // Each control point gives the middle of its quadratic between the neighbouring ones.
        for (int32_t i = 0; i + 1 < n; ++i) {
            const QV_Vector2 before = i == 0 ? start : points[i - 1];
            Add(options, corner, (before + points[i] * 2.0f + points[i + 1]) / 4.0f);
            corner = false;
        }
        Add(options, false, points[n - 1]);
        return;
    }
    if (n == 2) {
        Add(options, corner, (start + points[0] * 2.0f + points[1]) / 4.0f);
        AppendDirectly(options, points[1]);
        return;
    }
    if (n == 3) {
        for (int32_t k = 1; k <= samples; ++k) {
            // Equal steps that leave out both ends: 3 samples fall at 0.25, 0.5 and 0.75.
            const float t = static_cast<float>(k) / static_cast<float>(samples + 1);
            Add(options, corner, BezierPoint(start, points[0], points[1], points[2], t));
            corner = false;
        }
        Add(options, corner, points[2]);
        return;
    }
    for (int32_t i = 1; i < n - 2; i += 2) {
        Add(options, corner, points[i]);
        corner = false;
    }
    AppendDirectly(options, points[n - 1]);
}

int32_t BuildClosePath(ShapeBuildOptions* options, float cornerCos)
{
    cornerCos = CornerCos(cornerCos);
    if (!ContourHasPoints(options))
        return -1;
    // A gap is bridged with a straight line first, so that the two points welded below coincide.
    if ((options->fLastPoint - options->fStartPoint).Mag() > kShortest)
        BuildLineTo(options, false, -1.0f, options->fStartPoint.x, options->fStartPoint.y);
    K_Mesh* mesh = options->fMesh;
    const int32_t first = options->fFirstPoint;
    if (Collapsed(options, first)) {
        // Highest index first, so the indices still to be deleted do not shift.
        for (int32_t i = mesh->GetNumPoints() - 1; i >= first; --i)
            mesh->DeletePoint(i);
        options->fFirstPoint = -1;
        return -1;
    }
    const int32_t curves = mesh->GetNumCurves();
    mesh->WeldPoints(mesh->GetNumPoints() - 1, first, options->fFrame);
    options->fFirstPoint = -1;
    if (mesh->GetNumCurves() < curves || mesh->GetNumCurves() == 0)
        return -1;
    // The seam has no following segment to test it, so its corner compares the last direction with
    // the first: a square's (0, -1) and (1, 0) give 0.
    if (options->fLastDirection.Dot(options->fFirstDirection) < cornerCos)
        MakeCorner(options, first);
    const int32_t last = mesh->GetNumCurves() - 1;
    if (options->fSimplify)
        mesh->SimplifyCurve(last, options->fSimplifyAngle);
    return last;
}

// Unlike closing, this adds no line, welds nothing and tests for no collapse; the last curve of
// the mesh is taken to be the contour's.
int32_t BuildEndPath(ShapeBuildOptions* options)
{
    if (!ContourHasPoints(options))
        return -1;
    options->fFirstPoint = -1;
    const int32_t last = options->fMesh->GetNumCurves() - 1;
    if (last < 0)
        return -1;
    if (options->fSimplify)
        options->fMesh->SimplifyCurve(last, options->fSimplifyAngle);
    return last;
}

int32_t BuildShape(ShapeBuildOptions* options, int32_t firstCurve, int32_t lastCurve, bool fillOn, bool outlineOn,
                   const rgb_color& fillColor, const rgb_color& lineColor, float lineWidthPixels)
{
    K_Mesh* mesh = options->fMesh;
    auto* shape = new K_Shape(options->fFrame);
    shape->fMyStyle.fFillCol.SetValue(options->fFrame, fillColor);
    shape->fMyStyle.fLineCol.SetValue(options->fFrame, lineColor);
    shape->fHasFill = fillOn;
    shape->fHasOutline = outlineOn;
    // A caller that set no frame height gets the width in pixels rather than a division by 0.
    shape->fMyStyle.fLineWidth = lineWidthPixels / static_cast<float>(std::max(options->fFrameHeight, 1));
    // Clamping lets a caller pass a range beyond the mesh; an empty range still adds a shape,
    // without edges.
    const int32_t last = std::min(lastCurve, mesh->GetNumCurves() - 1);
    for (int32_t c = std::max(firstCurve, 0); c <= last; ++c) {
        const K_Curve* curve = mesh->GetCurve(c);
        if (!curve || (fillOn && curve->GetNumPoints() < 3))
            continue;
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s) {
            const K_Point* start = curve->PointAt(s);
            shape->AppendEdge(c, s, start && start->fLoose ? K_Shape::EDGE_LOOSE : 0);
        }
    }
    mesh->AddShape(shape);
    return mesh->GetNumShapes() - 1;
}

// The pixel back end of curve strokes: thin Bezier strokes and tapered Bezier outlines.
#include "framework/graphics/shapes/qv_curvestroker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/shapes/qv_linedrawer.h"
#include "framework/graphics/shapes/qv_shapesink.h"

namespace {

const float kWholeStart = 0.000001f;
const float kWholeEnd = 0.999999f;
const float kCoordinateLimit = 1000000.0f;
// With anti-aliased filling the stroke starts a little before the curve, so its start cap
// is not left half covered.
const float kAntialiasedLead = 0.7f;

bool AllFinite(const QV_Vector2 p[4])
{
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y))
            return false;
    }
    return true;
}

// A quarter turn of the unit direction, or fallback when the direction has no length.
QV_Vector2 UnitNormal(const QV_Vector2& direction, const QV_Vector2& fallback)
{
    const float length = direction.Mag();
    if (!(length > 0.000001f))
        return fallback;
    return QV_Vector2(-direction.y / length, direction.x / length);
}

// The normal at the start; a first handle of no length takes the direction to the next
// control point that differs, so the start cap still lies across the stroke.
QV_Vector2 StartNormal(const QV_Vector2 p[4])
{
    QV_Vector2 normal(0.0f, 1.0f);
    for (int i = 3; i >= 1; --i)
        normal = UnitNormal(p[i] - p[0], normal);
    return normal;
}

} // namespace

QV_CurveStroker::QV_CurveStroker(const QV_PaintState& state, QV_LineDrawer& lines, QV_ShapeSink& shapes)
    : fState(state), fLines(lines), fShapes(shapes)
{
}

void QV_CurveStroker::DrawPixelBezier(const QV_Vector2 p[4])
{
    if (fState.penWidth > 1) {
        // Already in pixels: the tapered outline directly, not through the world transform.
        const float width = static_cast<float>(fState.penWidth);
        StrokeTaperedBezier(p, width, width, -1.0f, 2.0f);
        return;
    }
    if (!AllFinite(p))
        return;
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    const QV_Rect& clip = fState.clip;
    if (std::floor(maxX) + 1.0f < clip.left || std::floor(minX) > clip.right ||
        std::floor(maxY) + 1.0f < clip.top || std::floor(minY) > clip.bottom)
        return;
    const int32_t pieces = BezierSegmentCount(p, fState.bezierTolerance, fState.maxCurveSegments);
    QV_Vector2 previous = p[0];
    for (int32_t i = 1; i <= pieces; ++i) {
        QV_Vector2 point = i == pieces ? p[3] : BezierPoint(p, static_cast<float>(i) / pieces);
        fLines.DrawPixelLine(previous.x, previous.y, point.x, point.y);
        previous = point;
    }
}

// The left side is added as it is walked; the right side is kept and added backwards at the
// end, so the outline reaches the filler as one closed loop: start cap, left, end cap, right.
void QV_CurveStroker::StrokeTaperedBezier(const QV_Vector2 p[4], float startWidth, float endWidth, float startT,
                                          float endT)
{
    if (!AllFinite(p) || !std::isfinite(startWidth) || !std::isfinite(endWidth))
        return;
    // The bounding box test keeps half the stroke width as margin, so a thick stroke along
    // the image's edge still shows the half that reaches in.
    const float margin = std::max(std::max(startWidth, endWidth), 0.0f) / 2.0f + 1.0f;
    float minX = kCoordinateLimit, maxX = -kCoordinateLimit, minY = kCoordinateLimit, maxY = -kCoordinateLimit;
    for (int i = 0; i < 4; ++i) {
        const float x = std::min(std::max(p[i].x, -kCoordinateLimit), kCoordinateLimit);
        const float y = std::min(std::max(p[i].y, -kCoordinateLimit), kCoordinateLimit);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (minX - margin >= fState.target.width || minY - margin >= fState.target.height || maxX + margin < 0.0f ||
        maxY + margin < 0.0f)
        return;

    const bool partial = startT > kWholeStart || endT < kWholeEnd;
    const int32_t pieces = partial ? std::max(2 * fState.maxCurveSegments, 2)
                                   : BezierSegmentCount(p, fState.bezierTolerance, fState.maxCurveSegments);
    if (!fState.antialiasedShapes) {
        startWidth -= 1.0f;
        endWidth -= 1.0f;
    }
    const float startHalf = std::max(startWidth, 0.0f) / 2.0f;
    const float endHalf = std::max(endWidth, 0.0f) / 2.0f;

    QV_Vector2 normal = StartNormal(p);
    QV_Vector2 left = p[0] + normal * startHalf;
    std::vector<QV_Vector2> rights(static_cast<size_t>(pieces) + 1);
    rights[0] = p[0] - normal * startHalf;
    if (fState.antialiasedShapes) {
        const QV_Vector2 lead = QV_Vector2(normal.y, -normal.x) * kAntialiasedLead;
        left = left - lead;
        rights[0] = rights[0] - lead;
    }

    fShapes.BeginPixelShape();
    bool open = false;
    bool endedEarly = false;
    int32_t startIndex = 0;
    int32_t lastIndex = 0;
    if (startT <= kWholeStart) {
        fShapes.AddPixelEdge(rights[0].x, rights[0].y, left.x, left.y);
        open = true;
    }
    QV_Vector2 point = BezierPoint(p, 1.0f / pieces);
    for (int32_t i = 1; i <= pieces; ++i) {
        const float t = static_cast<float>(i) / pieces;
        const QV_Vector2 next = i < pieces ? BezierPoint(p, static_cast<float>(i + 1) / pieces) : point;
        normal = UnitNormal(i < pieces ? next - point : p[3] - p[2], normal);
        const float half = startHalf + (endHalf - startHalf) * (3.0f * t * t - 2.0f * t * t * t);
        const QV_Vector2 newLeft = point + normal * half;
        rights[i] = point - normal * half;
        if (startT <= t && t <= endT) {
            if (!open) {
                fShapes.AddPixelEdge(rights[i - 1].x, rights[i - 1].y, left.x, left.y);
                open = true;
                startIndex = i - 1;
            }
            fShapes.AddPixelEdge(left.x, left.y, newLeft.x, newLeft.y);
            lastIndex = i;
        } else if (t > endT && open) {
            fShapes.AddPixelEdge(left.x, left.y, rights[i - 1].x, rights[i - 1].y);
            endedEarly = true;
            break;
        }
        left = newLeft;
        point = next;
    }
    if (open && !endedEarly)
        fShapes.AddPixelEdge(left.x, left.y, rights[lastIndex].x, rights[lastIndex].y);
    if (open) {
        for (int32_t j = lastIndex; j > startIndex; --j)
            fShapes.AddPixelEdge(rights[j].x, rights[j].y, rights[j - 1].x, rights[j - 1].y);
    }
    fShapes.EndPixelShape();
}

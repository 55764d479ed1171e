// The drawing context's lines, curve strokes and dots: world points through the matrix and the
// eye plane, then the line drawer and curve stroker in pixels.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/shapes/bezierflattening.h"
#include "framework/graphics/raster/eyeplane.h"
#include "framework/graphics/shapes/qv_curvestroker.h"
#include "framework/graphics/shapes/qv_linedrawer.h"
#include "framework/graphics/context/qv_paintstate.h"
#include "framework/graphics/shapes/qv_shapesink.h"

namespace {

// Hands the polygons of thick lines and tapered strokes to the context's own shape, so that
// its (overridable) EndShape fills them by the fill mode and masks.
class ContextShapes : public QV_ShapeSink {
public:
    // Holds a plain reference, so the sink must not outlive the context; InPixels builds one on
    // its stack for each drawing call.
    explicit ContextShapes(QV_Graphics& graphics) : fGraphics(graphics) {}
    void BeginPixelShape() override { fGraphics.BeginShape(); }
    void AddPixelEdge(float x0, float y0, float x1, float y1) override { fGraphics.AddPixelEdge(x0, y0, x1, y1); }
    // Passes on EndShape's result, so the back end that built the polygon learns what the
    // context's fill returned.
    bool EndPixelShape() override { return fGraphics.EndShape(); }

private:
    QV_Graphics& fGraphics;
};

// A disc of four quarter arcs around a pixel point, filled as a shape of the context so that
// the fill mode and masks apply.
void FillPixelDot(QV_Graphics& graphics, float diameter, const QV_Vector2& centre)
{
    const float cx = centre.x, cy = centre.y;
    const float r = diameter / 2.0f;
    // Handle length for a quarter arc: 9/16 = 0.5625 of the radius, near the 0.5523 usual for
    // circles. A diameter of 16 gives r = 8 and k = 4.5, and the arc's middle lies about half a
    // percent outside the true circle.
    const float k = r * 9.0f / 16.0f;
    // Each arc starts at the point where the one before it ended, and the last returns to (cx - r,
    // cy), so the outline is closed without extra edges.
    const QV_Vector2 arcs[4][4] = {
        {QV_Vector2(cx - r, cy), QV_Vector2(cx - r, cy - k), QV_Vector2(cx - k, cy - r), QV_Vector2(cx, cy - r)},
        {QV_Vector2(cx, cy - r), QV_Vector2(cx + k, cy - r), QV_Vector2(cx + r, cy - k), QV_Vector2(cx + r, cy)},
        {QV_Vector2(cx + r, cy), QV_Vector2(cx + r, cy + k), QV_Vector2(cx + k, cy + r), QV_Vector2(cx, cy + r)},
        {QV_Vector2(cx, cy + r), QV_Vector2(cx - k, cy + r), QV_Vector2(cx - r, cy + k), QV_Vector2(cx - r, cy)}};
    graphics.BeginShape();
    for (const auto& arc : arcs)
        graphics.AddPixelBezier(arc);
    graphics.EndShape();
}

// Runs draw(lines, curves) with the pixel back ends set up over the context's state of the
// moment; nothing without a target. The lines write pixels of their own, which no marks
// follow, unless only filled outlines are drawn.
template <typename Draw>
void InPixels(QV_Graphics& graphics, Draw draw, bool outlinesOnly = false)
{
    if (!graphics.HasTarget())
        return;
    // This is a snapshot: context settings that matter to the back ends must be set before this
    // point. Shapes sent through ContextShapes are still filled by the context itself, with its
    // live settings.
    const QV_PaintState state = graphics.PaintState();
    // The marks are dropped before any pixel is written. Outline-only drawing skips this because
    // its pixels come from the context's own EndShape.
    if (state.blocks && !outlinesOnly)
        state.blocks->Invalidate();
    // Declaration order matters: the line drawer is given the address of shapes, and the curve
    // stroker is given both, so each must be built before its users and destroyed after them.
    ContextShapes shapes(graphics);
    QV_LineDrawer lines(state, graphics.fPixelPen, &shapes);
    QV_CurveStroker curves(state, lines, shapes);
    draw(lines, curves);
}

// The smooth step 3u^2 - 2u^3 that tapers a stroke's width.
float SmoothStep01(float u)
{
    // Expects u from 0 to 1 and does not clamp. The ends map to 0 and 1 with zero slope, so the
    // width eases in and out: 0.25 gives 0.15625 and 0.5 gives 0.5.
    return u * u * (3.0f - 2.0f * u);
}

} // namespace

QV_PaintState QV_Graphics::PaintState() const
{
    QV_PaintState state;
    state.target = fTarget;
    state.clip = fClipRect;
    state.color = fColor;
    state.pixelForm = ColorForm();
    state.penWidth = fPenWidth;
    state.smoothing = fSmoothing;
    state.antialiasedShapes = fAntialiasedShapes;
    state.nonZeroWinding = fNonZeroWinding;
    state.fillMode = fFillMode;
    state.bezierTolerance = fBezierTolerance;
    state.maxCurveSegments = fMaxCurveSegments;
    state.edgeNoise = fEdgeNoise;
    state.noiseAmplitude = fNoiseAmplitude;
    state.noiseScale = fNoiseScale;
    state.noiseSeed = fNoiseSeed;
    // The mask pointer is borrowed from fMask, so the state must not be kept beyond it. At mask
    // level 0 the four mask fields keep their defaults.
    if (fMask && fMaskLevel > 0) {
        state.mask = fMask.get();
        state.maskSetBits = fMaskBit;
        state.maskClearBits = fMaskClearBits;
        state.maskTestBits = fMaskTestBits;
    }
    // Marks made for a different target are left out, so code that uses the state must accept
    // blocks being null.
    if (fWrittenBlocks && fWrittenBlocks->Covers(fTarget))
        state.blocks = fWrittenBlocks;
    return state;
}

void QV_Graphics::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!HasTarget())
        return;
    // The ends stay homogeneous until the part behind the eye is cut off, because dividing by a
    // negative w would mirror a point to the wrong side of the screen.
    QV_Vector4 a = ProjectPoint(x1, y1);
    QV_Vector4 b = ProjectPoint(x2, y2);
    QV_Vector2 from, to;
    if (!KeepVisiblePart(a, b, 0.0f) || !DivideByW(a, from) || !DivideByW(b, to))
        return;
    DrawPixelLine(from.x, from.y, to.x, to.y);
}

void QV_Graphics::LineTo(float x, float y)
{
    // The pen is kept in world units and moves even when nothing gets drawn. Its old position is
    // projected with the matrix in force now, not the one in force when it was set.
    const QV_Vector2 from = fPen;
    fPen = QV_Vector2(x, y);
    DrawLine(from.x, from.y, x, y);
}

void QV_Graphics::LineTo(int32_t x, int32_t y)
{
    LineTo(static_cast<float>(x), static_cast<float>(y));
}

void QV_Graphics::DrawHLine(int32_t x1, int32_t x2, int32_t y)
{
    // Horizontal in world units; a rotating matrix can still slant it on screen.
    DrawLine(static_cast<float>(x1), static_cast<float>(y), static_cast<float>(x2), static_cast<float>(y));
}

void QV_Graphics::DrawVLine(int32_t y1, int32_t y2, int32_t x)
{
    DrawLine(static_cast<float>(x), static_cast<float>(y1), static_cast<float>(x), static_cast<float>(y2));
}

void QV_Graphics::DrawBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3)
{
    if (!HasTarget())
        return;
    // Pens wider than 1 become a filled stroke with equal start and end widths, so the taper has
    // no effect.
    if (fPenWidth > 1) {
        const float width = static_cast<float>(fPenWidth);
        StrokeBezier(p0, p1, p2, p3, width, width, -1.0f, 2.0f);
        return;
    }
    const QV_Vector2 world[4] = {p0, p1, p2, p3};
    QV_Vector4 projected[4];
    bool behind = false;
    for (int i = 0; i < 4; ++i) {
        projected[i] = ProjectPoint(world[i].x, world[i].y);
        behind = behind || projected[i].w < 0.0f;
    }
    // How far ink may reach beyond the curve: half the pen plus the noise. A pen of 1 with an
    // amplitude of 3 gives 3.5.
    const float margin = fPenWidth / 2.0f + (fEdgeNoise ? fNoiseAmplitude : 0);
    // A Bezier curve stays within the hull of its control points, so if no control point has a
    // negative w, no curve point has one either. For the same reason, tracking the four pixel
    // points bounds the whole curve.
    if (!behind) {
        QV_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i) {
            if (!DivideByW(projected[i], pixels[i]))
                return;
            TrackDrawnPoint(pixels[i].x, pixels[i].y, margin);
        }
        DrawPixelBezier(pixels);
        return;
    }
    // Part of the curve lies behind the eye: fixed steps, each cut at the eye plane.
    const int32_t steps = std::max(fMaxCurveSegments, 1);
    QV_Vector4 previous = projected[0];
    for (int32_t k = 1; k <= steps; ++k) {
        const QV_Vector4 current = HomogeneousBezierPoint(projected, static_cast<float>(k) / steps);
        // The cut works on copies, so that previous keeps the uncut curve point and the next step
        // starts on the curve itself.
        QV_Vector4 a = previous, b = current;
        QV_Vector2 from, to;
        if (KeepVisiblePart(a, b, 0.0f) && DivideByW(a, from) && DivideByW(b, to)) {
            TrackDrawnPoint(from.x, from.y, margin);
            TrackDrawnPoint(to.x, to.y, margin);
            DrawPixelLine(from.x, from.y, to.x, to.y);
        }
        previous = current;
    }
}

void QV_Graphics::StrokeBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2,
                               const QV_Vector2& p3, float startWidth, float endWidth, float startT, float endT)
{
    if (!HasTarget())
        return;
    // Without antialiasing or smoothing, a stroke thin at both ends is raised to 2: widths 1 and
    // 1.5 become 2 and 2, while 1 and 3 stay as they are.
    if (!fAntialiasedShapes && !fSmoothing && startWidth < 2.0f && endWidth < 2.0f)
        startWidth = endWidth = 2.0f;
    const QV_Vector2 world[4] = {p0, p1, p2, p3};
    QV_Vector4 projected[4];
    int32_t behind = 0;
    for (int i = 0; i < 4; ++i) {
        projected[i] = ProjectPoint(world[i].x, world[i].y);
        behind += projected[i].w < 0.0f ? 1 : 0;
    }
    // With all four control points behind the eye, the hull puts the whole curve there too.
    if (behind == 4)
        return;
    if (behind == 0) {
        const float margin = std::max(startWidth, endWidth) / 2.0f + (fEdgeNoise ? fNoiseAmplitude : 0);
        QV_Vector2 pixels[4];
        for (int i = 0; i < 4; ++i) {
            if (!DivideByW(projected[i], pixels[i]))
                return;
            TrackDrawnPoint(pixels[i].x, pixels[i].y, margin);
        }
        StrokeTaperedBezier(pixels, startWidth, endWidth, startT, endT);
        return;
    }

    // Part of the curve lies behind the eye: the outline is built here from fixed steps, each
    // cut at the eye plane, and filled as an aliased shape.
    const bool antialiased = fAntialiasedShapes;
    // Both settings are saved before either is changed and put back after EndShape. No path
    // between may return early, or the context would keep the temporary values.
    const bool smoothing = fSmoothing;
    if (antialiased)
        fSmoothing = true;
    SetAntialiasedShapes(false);
    BeginShape();
    // Half-widths are taken from the width less 2 and held at zero, so the sides cannot swap:
    // widths 10 and 4 give 4 and 1.
    const float startHalf = std::max(0.0f, startWidth - 2.0f) / 2.0f;
    const float endHalf = std::max(0.0f, endWidth - 2.0f) / 2.0f;
    // At least two steps, because the taper below divides by steps - 1.
    const int32_t steps = std::max(fMaxCurveSegments, 2);
    bool started = false;
    QV_Vector2 left, right, normal(0.0f, 0.0f);
    QV_Vector4 previous = projected[0];
    for (int32_t k = 1; k <= steps; ++k) {
        const QV_Vector4 current = HomogeneousBezierPoint(projected, static_cast<float>(k) / steps);
        QV_Vector4 a = previous, b = current;
        previous = current;
        QV_Vector2 from, to;
        if (!KeepVisiblePart(a, b, 0.0f) || !DivideByW(a, from) || !DivideByW(b, to))
            continue;
        // The first step gets exactly startHalf and the last endHalf. With 5 steps, step 3 has u =
        // 2/4, so half-widths 4 and 1 give 2.5.
        const float half = startHalf + (endHalf - startHalf) * SmoothStep01(static_cast<float>(k - 1) / (steps - 1));
        const QV_Vector2 direction = to - from;
        const float length = direction.Mag();
        // A step too short to have a direction reuses the last normal, which also avoids dividing
        // by zero.
        if (length > 0.000001f)
            normal = QV_Vector2(-direction.y / length, direction.x / length);
        const QV_Vector2 offset = normal * half;
        // The first visible step closes the near end of the outline, wherever along the curve that
        // step falls.
        if (!started) {
            left = from + offset;
            right = from - offset;
            AddPixelEdge(left.x, left.y, right.x, right.y);
            started = true;
        }
        const QV_Vector2 newLeft = to + offset;
        const QV_Vector2 newRight = to - offset;
        // Both sides run on from the previous corners, not from this step's own start, so the
        // outline has no gaps at bends or after skipped steps.
        AddPixelEdge(left.x, left.y, newLeft.x, newLeft.y);
        AddPixelEdge(right.x, right.y, newRight.x, newRight.y);
        left = newLeft;
        right = newRight;
        TrackDrawnPoint(from.x, from.y, 0.0f);
        TrackDrawnPoint(to.x, to.y, 0.0f);
    }
    if (started)
        AddPixelEdge(left.x, left.y, right.x, right.y);
    // Runs even when no step was visible, to match the BeginShape above.
    EndShape();
    SetAntialiasedShapes(antialiased);
    fSmoothing = smoothing;
}

// The centre goes through the matrix, but the diameter is in pixels, so neither scale nor distance
// changes the dot's size.
void QV_Graphics::FillDot(float diameter, float x, float y)
{
    if (!HasTarget())
        return;
    const QV_Vector4 centre = ProjectPoint(x, y);
    QV_Vector2 pixel;
    if (centre.w <= 0.0f || !DivideByW(centre, pixel))
        return;
    FillPixelDot(*this, diameter, pixel);
}

void QV_Graphics::FillDotOnBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2,
                                  const QV_Vector2& p3, float t, float diameter)
{
    if (!HasTarget())
        return;
    const QV_Vector2 world[4] = {p0, p1, p2, p3};
    QV_Vector2 pixels[4];
    for (int i = 0; i < 4; ++i) {
        const QV_Vector4 projected = ProjectPoint(world[i].x, world[i].y);
        // One control point behind the eye drops the dot altogether; there is no stepwise fallback
        // as in DrawBezier.
        if (projected.w < 0.0f || !DivideByW(projected, pixels[i]))
            return;
    }
    // The point is evaluated on the divided pixel points, the same kind DrawBezier hands to
    // DrawPixelBezier, so the dot sits on the curve as drawn there.
    FillPixelDot(*this, diameter, BezierPoint(pixels, t));
}

void QV_Graphics::PixelLineTo(int32_t x, int32_t y)
{
    // The line drawer is rebuilt on each call, so a position that carries over between calls has
    // to live in the context's fPixelPen.
    InPixels(*this, [&](QV_LineDrawer& lines, QV_CurveStroker&) { lines.PixelLineTo(x, y); });
}

void QV_Graphics::DrawPixelLine(float x0, float y0, float x1, float y1)
{
    // Coordinates are already pixels here: neither the matrix nor the eye plane is applied, so
    // callers must project and cut first, as DrawLine does.
    InPixels(*this, [&](QV_LineDrawer& lines, QV_CurveStroker&) { lines.DrawPixelLine(x0, y0, x1, y1); });
}

void QV_Graphics::ThickPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    InPixels(*this, [&](QV_LineDrawer& lines, QV_CurveStroker&) { lines.ThickPixelLine(x0, y0, x1, y1); });
}

void QV_Graphics::AntialiasedLine(float x0, float y0, float x1, float y1)
{
    InPixels(*this, [&](QV_LineDrawer& lines, QV_CurveStroker&) { lines.AntialiasedLine(x0, y0, x1, y1); });
}

void QV_Graphics::ThickLinePolygon(float x0, float y0, float x1, float y1)
{
    InPixels(*this, [&](QV_LineDrawer& lines, QV_CurveStroker&) { lines.ThickLinePolygon(x0, y0, x1, y1); });
}

void QV_Graphics::DrawPixelBezier(const QV_Vector2 points[4])
{
    InPixels(*this, [&](QV_LineDrawer&, QV_CurveStroker& curves) { curves.DrawPixelBezier(points); });
}

void QV_Graphics::StrokeTaperedBezier(const QV_Vector2 points[4], float startWidth, float endWidth, float startT,
                                      float endT)
{
    // The closing true declares that this draws filled outlines only, so InPixels leaves the
    // written-block marks standing.
    InPixels(
        *this,
        [&](QV_LineDrawer&, QV_CurveStroker& curves) {
            curves.StrokeTaperedBezier(points, startWidth, endWidth, startT, endT);
        },
        true);
}

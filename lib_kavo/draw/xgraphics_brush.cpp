// XGraphics: brush dabs stamped along Beziers in pixels or world space and along curves with a profile.
#include "lib_kavo/draw/xgraphics.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/valuenoise.h"
#include "framework/graphics/raster/eyeplane.h"
#include "framework/graphics/shapes/bezierflattening.h"
#include "lib_kavo/draw/dabfiller.h"
#include "lib_kavo/geometry/k_curve.h"

namespace {

// Walks strokes and turns positions along them into textured squares for a DabFiller. StampBrush
// projects a world Bezier and hands it to StampBrushScreenBezier when its control points are all
// in front of the eye; otherwise it places dabs itself, piece by piece. StampBrushAlongCurve walks
// percents of a path instead. All three get widths from Smoothstep and pass pixel centres to
// StampDab, which converts them to view units. A stroke takes one FillState at its start, so
// target, texture and mask have to be set before the call. Jitter is drawn before the range test,
// so a partial stroke keeps the angles of the full one.
const double kPi = 3.14159265358979323846;
const float kInFront = 0.000001f;
const float kEmptySegment = 0.000001f;
const float kDabScale = 1.25f;
// Reaches just past the sides of an unturned dab, which lie 0.625 widths from its centre.
const float kBoundsScale = 0.65f;
const int32_t kWorldPieces = 16;
// Divides the segment into the steps used until a first visible point gives a step of its own.
const double kFirstSteps = 64.0;

// Starts and ends flat. From 10 to 20, s = 0.25 gives 10 + 10 x 0.15625 = 11.5625. s is not
// clamped here.
float Smoothstep(float from, float to, float s)
{
    return from + (to - from) * (3.0f * s * s - 2.0f * s * s * s);
}

// value, raised to least; a step that is not a number takes least.
double AtLeast(double value, double least)
{
    // Comparing with a value that is not a number is false, so least comes back; std::max(value,
    // least) would return the bad value. The stamping loops need this positive floor to move
    // forward.
    return value >= least ? value : least;
}

// Four straight chords stand in for the curve's length, which is enough to turn a step in pixels
// into a step of t. The end uses p[3] itself, so no rounding enters there.
double ChordLength(const QV_Vector2 p[4])
{
    QV_Vector2 previous = p[0];
    double length = 0.0;
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
        const QV_Vector2 point = t == 1.0f ? p[3] : BezierPoint(p, t);
        const QV_Vector2 chord = point - previous;
        length += std::sqrt(static_cast<double>(chord.x) * chord.x + static_cast<double>(chord.y) * chord.y);
        previous = point;
    }
    return length;
}

// The angle that turns the brush's top along a direction in pixels (y downwards).
float AlongStroke(const QV_Vector2& direction)
{
    // For a stroke going right, (1, 0), this is pi/2 + pi, three quarter turns anticlockwise,
    // which leaves the brush's top pointing right.
    return static_cast<float>(std::atan2(direction.x, direction.y) + kPi);
}

} // namespace

QV_Vector2 XGraphics::WithEdgeNoise(const QV_Vector2& point) const
{
    if (!fEdgeNoise)
        return point;
    // The floor of 1 prevents a division by zero; a noise scale of 20 gives a frequency of 0.05.
    const float frequency = 1.0f / static_cast<float>(std::max(fNoiseScale, 1));
    return point + TurbulenceOffset2(point, static_cast<float>(fNoiseAmplitude), frequency, fNoiseSeed);
}

float XGraphics::JitterAngle(float jitter)
{
    // The generator is drawn from even when jitter is 0, so the sequence does not depend on the
    // setting. With jitter 1, u = 0.75 gives an angle of 0.25.
    const double u = fRandom.NextInt() / 4294967296.0;
    return static_cast<float>(jitter * 0.5 * (2.0 * u - 1.0));
}

// The corner vector (h, h) turned by the angle, then by a quarter turn for each next corner:
// at angle 0 the texture's top row lies at the top of the dab.
void XGraphics::StampDab(DabFiller& filler, const QV_Vector2& center, float width, float angle) const
{
    // The centre is a divisor below, so a height of zero has to stop here.
    if (!HasTarget() || !(fCenterY > 0.0f))
        return;
    // Half the side in view units, one unit being half the height. Width 48 on a 480-row target
    // gives 0.125, or 30 pixels, for a dab 60 pixels across.
    const float half = width * kDabScale / static_cast<float>(fTarget.height);
    const float c = std::cos(angle), s = std::sin(angle);
    const QV_Vector2 corner(half * (c - s), half * (s + c));
    const QV_Vector2 view((center.x - fCenterX) / fCenterY, (fCenterY - center.y) / fCenterY);
    // At angle 0 the order is top right, top left, bottom left, bottom right. The filler gets no
    // texture coordinates with the corners, so this order has to stay.
    const QV_Vector2 corners[4] = {view + corner, view + QV_Vector2(-corner.y, corner.x), view - corner,
                                   view + QV_Vector2(corner.y, -corner.x)};
    float x[4], y[4];
    for (int32_t i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = corners[i].y;
    }
    filler.Add(x, y);
}

// Each dab position steps twice: half the spacing at its own width, then half at the width
// there, so that dabs of a tapering stroke keep their overlap.
void XGraphics::StampBrushScreenBezier(const QV_Vector2 points[4], float startWidth, float endWidth, bool align,
                                       float jitter, float spacing, float rangeFrom, float rangeTo)
{
    if (!HasTarget())
        return;
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int32_t i = 1; i < 4; ++i) {
        minX = std::min<double>(minX, points[i].x);
        maxX = std::max<double>(maxX, points[i].x);
        minY = std::min<double>(minY, points[i].y);
        maxY = std::max<double>(maxY, points[i].y);
    }
    const double widen = static_cast<double>(RoundToPixel(startWidth)) + RoundToPixel(endWidth);
    // A Bezier lies within the box of its control points, so a widened box outside the clip
    // rectangle means no dab could show. The negated form also returns when a bound is not a
    // number.
    if (!(std::floor(maxX) + 1.0 + widen >= fClipRect.left && std::floor(minX) - widen <= fClipRect.right &&
          std::floor(maxY) + 1.0 + widen >= fClipRect.top && std::floor(minY) - widen <= fClipRect.bottom))
        return;
    const double length = ChordLength(points);
    // Each position advances t by two steps of at least this size, so a limit of 1000 segments
    // allows about 500 positions.
    const double least = 1.0 / std::max(fMaxCurveSegments, 1);
    // A stroke of one width steps the same every time (the smoothstep between equal widths is
    // that width), so its step is worked out once.
    const bool evenWidth = startWidth == endWidth && std::isfinite(startWidth) && startWidth != 0.0f;
    // Width 10, spacing 0.5 and length 100 give a step of 0.025. Taken twice per position, it puts
    // dabs about 5 pixels apart.
    const double evenStep = evenWidth ? AtLeast(startWidth * spacing * 0.5 / length, least) : 0.0;
    DabFiller filler(FillState());
    QV_Vector2 previous = WithEdgeNoise(points[0]);
    bool first = true;
    for (double t = 0.0; t < 1.0;) {
        const QV_Vector2 point = WithEdgeNoise(BezierPoint(points, static_cast<float>(t)));
        double t1, next;
        float width;
        if (evenWidth) {
            width = startWidth;
            t1 = t + evenStep;
            next = t1 + evenStep;
        } else {
            width = Smoothstep(startWidth, endWidth, static_cast<float>(t));
            t1 = t + AtLeast(width * spacing * 0.5 / length, least);
            const float width1 = Smoothstep(startWidth, endWidth, static_cast<float>(t1));
            next = t1 + AtLeast(width1 * spacing * 0.5 / length, least);
        }
        float angle = 0.0f;
        // The first position has no earlier point, so it takes the direction from the first two
        // control points; later ones use the chord from the previous position, edge noise
        // included.
        if (align)
            angle = AlongStroke(first ? points[1] - points[0] : point - previous);
        angle += JitterAngle(jitter);
        // A dab is judged by the t where its step ends, not where it sits: with 0.05 per position,
        // the dab at t = 0 counts as 0.05.
        if (rangeFrom <= next && next <= rangeTo)
            StampDab(filler, point, width, angle);
        previous = point;
        first = false;
        t = next;
    }
}

// Wholly in front of the eye the Bezier is stamped in pixels; otherwise it is cut into pieces
// in homogeneous space, and only pieces wholly in front get a dab.
void XGraphics::StampBrush(const QV_Vector2 points[4], float startWidth, float endWidth, bool align, float jitter,
                           float spacing, float rangeFrom, float rangeTo)
{
    if (!HasTarget())
        return;
    QV_Vector4 projected[4];
    bool allInFront = true;
    for (int32_t i = 0; i < 4; ++i) {
        projected[i] = ProjectPoint(points[i].x, points[i].y);
        allInFront = allInFront && projected[i].w >= kInFront;
    }
    if (allInFront) {
        QV_Vector2 pixels[4];
        for (int32_t i = 0; i < 4; ++i) {
            if (!DivideByW(projected[i], pixels[i]))
                return;
        }
        const float margin = std::max({static_cast<float>(fPenWidth), startWidth, endWidth}) * kBoundsScale +
                             (fEdgeNoise ? fNoiseAmplitude : 0);
        // The curve stays within the hull of its control points, so tracking the four of them with
        // a margin is enough for the bounds.
        for (const QV_Vector2& pixel : pixels)
            TrackDrawnPoint(pixel.x, pixel.y, margin);
        StampBrushScreenBezier(pixels, startWidth, endWidth, align, jitter, spacing, rangeFrom, rangeTo);
        return;
    }
    DabFiller filler(FillState());
    QV_Vector4 previous = projected[0];
    for (int32_t k = 1; k <= kWorldPieces; ++k) {
        const QV_Vector4 a = previous;
        const QV_Vector4 b = HomogeneousBezierPoint(projected, static_cast<float>(k) / kWorldPieces);
        // Moved on before the continue below, so the next piece starts where this one ended. The
        // point is kept homogeneous because it may lie behind the eye.
        previous = b;
        const float clipA = ClipValue(a), clipB = ClipValue(b);
        const bool aInFront = clipA >= kInFront, bInFront = clipB >= kInFront;
        QV_Vector2 from, to;
        if (aInFront && bInFront) {
            if (!DivideByW(a, from) || !DivideByW(b, to))
                continue;
            from = WithEdgeNoise(from);
            to = WithEdgeNoise(to);
            TrackDrawnPoint(from.x, from.y, 0.0f);
            TrackDrawnPoint(to.x, to.y, 0.0f);
            // Dividing by 15 gives the first piece the start width and the sixteenth the end
            // width. Spacing plays no part on this path: one piece gets at most one dab.
            const float width = Smoothstep(startWidth, endWidth, static_cast<float>(k - 1) / (kWorldPieces - 1));
            const float angle = (align ? AlongStroke(to - from) : 0.0f) + JitterAngle(jitter);
            const float at = static_cast<float>(k) / kWorldPieces;
            if (rangeFrom <= at && at <= rangeTo)
                StampDab(filler, from, width, angle);
        } else if (aInFront != bInFront) {
            // The visible end and the crossing still count for the drawn bounds.
            const QV_Vector4 cut = CutAtEyePlane(a, clipA, b, clipB);
            if (DivideByW(aInFront ? a : b, from) && DivideByW(cut, to)) {
                TrackDrawnPoint(from.x, from.y, 0.0f);
                TrackDrawnPoint(to.x, to.y, 0.0f);
            }
        }
    }
}

void XGraphics::StampBrushAlongCurve(K_Curve* profile, K_Curve* path, int32_t repeat, float startPercent,
                                     float endPercent, float startWidth, float endWidth, bool align, float jitter,
                                     float spacing, float rangeFrom, float rangeTo)
{
    // Also returns when either percent is not a number, as the comparison is then false.
    if (!path || !HasTarget() || !(std::fabs(endPercent - startPercent) >= kEmptySegment))
        return;
    const double span = static_cast<double>(endPercent) - startPercent;
    const double pixels = EstimateSegmentPixels(profile, path, repeat, startPercent, endPercent);
    const double least = span / std::max(fMaxCurveSegments, 1);
    double step = span / kFirstSteps;
    DabFiller filler(FillState());
    for (double t = startPercent; t < endPercent;) {
        const float percent = static_cast<float>(t);
        float direction = 0.0f;
        const QV_Vector2 world = ProfiledPoint(path, profile, repeat, percent, &direction);
        const QV_Vector4 projected = ProjectPoint(world.x, world.y);
        QV_Vector2 pixel;
        // Points behind the eye draw no jitter. They move on by the last visible point's step, or
        // by the initial one if none has been seen.
        if (!(projected.w > 0.0f) || !DivideByW(projected, pixel)) {
            t += step;
            continue;
        }
        pixel = WithEdgeNoise(pixel);
        // Measured along the segment, not the whole path: from 0.5 to 1, t = 0.75 gives the width
        // halfway between the two.
        const float width = Smoothstep(startWidth, endWidth, static_cast<float>((t - startPercent) / span));
        step = AtLeast(spacing * 0.5 * width / pixels, least);
        // Advanced before the range test, so here too a dab counts at the end of its step.
        t += step;
        TrackDrawnPoint(pixel.x, pixel.y, width * kDabScale);
        float angle = 0.0f;
        if (align)
            angle = static_cast<float>(direction + kPi / 2.0);
        angle += JitterAngle(jitter);
        if (rangeFrom <= t && t <= rangeTo)
            StampDab(filler, pixel, width, angle);
    }
}

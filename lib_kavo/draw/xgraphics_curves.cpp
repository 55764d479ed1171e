// XGraphics: curve segments with a profile as pen lines, variable-width outlines and shape edges.
#include "lib_kavo/draw/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_kavo/geometry/k_curve.h"

namespace {

// Turns a percent range of a curve, optionally displaced by a repeated profile, into pen lines, a
// filled outline of changing width, or shape edges. Flattening always takes the same path: the
// segment's size on screen is estimated, a piece count is derived from it, and path plus profile
// are sampled at even percents. Percents run from 0 to 1 along the path, and on a closed path they
// may run past 1. When antialiasing and curve collection are both on, shape edges skip flattening
// and the segment is recorded whole.
const float kEmptySegment = 0.000001f;
const float kHalfDiagonal = 0.707f;
const float kNormalStep = 0.001f;
const int32_t kMostPieces = 256;
const int32_t kMostAntialiasedPieces = 2048;

// The negated comparison also makes a segment with a NaN end empty. A reversed segment is not
// empty, since only the size of the difference counts.
bool EmptySegment(float startPercent, float endPercent)
{
    return !(std::fabs(endPercent - startPercent) >= kEmptySegment);
}

// A closed path goes round again past its end; an open one stops there.
float OnPath(const K_Curve* path, float percent)
{
    // Exactly 1 stays the end of the path instead of becoming its start; 1.25 becomes 0.25.
    // Negative percents pass through unchanged.
    if (path->fClosed && percent > 1.0f)
        return percent - std::floor(percent);
    return percent;
}

QV_Vector2 PathPoint(K_Curve* path, float percent)
{
    return path->GetPercentLocation(OnPath(path, percent), true);
}

float PathAngle(K_Curve* path, float percent)
{
    const QV_Vector2 tangent = path->GetPercentTangent(OnPath(path, percent), true);
    return std::atan2(tangent.y, tangent.x);
}

// World units of the profile per unit of its chord, so that one repeat spans
// path length / repeat; 0 for a profile without width, which then adds no offset.
float ProfileScale(K_Curve* path, K_Curve* profile, int32_t repeat)
{
    if (!profile)
        return 0.0f;
    const QV_Vector2 first = profile->GetPercentLocation(0.0f, true);
    const QV_Vector2 last = profile->GetPercentLocation(1.0f, true);
    // The chord is measured along x only. With a path of length 100, 4 repeats and a chord of 5,
    // the scale is 100 / 4 / 5 = 5, so each repeat covers 25 units. A repeat below 1 counts as 1.
    const float chord = std::fabs(last.x - first.x);
    if (!(chord > 0.0f))
        return 0.0f;
    return path->CurveLength() / static_cast<float>(std::max(repeat, 1)) / chord;
}

// The path point at the percent plus the profile's deviation from its own chord there, scaled
// and turned by angle.
QV_Vector2 OffsetPoint(K_Curve* path, K_Curve* profile, int32_t repeat, float percent, float angle)
{
    const QV_Vector2 onPath = PathPoint(path, percent);
    const float scale = ProfileScale(path, profile, repeat);
    if (scale == 0.0f)
        return onPath;
    const QV_Vector2 first = profile->GetPercentLocation(0.0f, true);
    const QV_Vector2 last = profile->GetPercentLocation(1.0f, true);
    // With 4 repeats, percent 0.3 gives k = 1.2, so the second repeat is sampled at f = 0.2. The
    // deviation from the chord is zero at both ends of the profile, so neighbouring repeats meet
    // on the path without a jump. The percent is not wrapped here, but a whole number of repeats
    // gives the same f one round later.
    const float k = static_cast<float>(std::max(repeat, 1)) * percent;
    const float f = k - std::floor(k);
    const QV_Vector2 onChord = first + (last - first) * f;
    const QV_Vector2 offset = (profile->GetPercentLocation(f, true) - onChord) * scale;
    // Turns the offset from the profile's axes into the path's, so that the profile's x runs along
    // the given angle.
    const float c = std::cos(angle), s = std::sin(angle);
    return QV_Vector2(onPath.x + offset.x * c - offset.y * s, onPath.y + offset.x * s + offset.y * c);
}

float Smoothstep(float from, float to, float s)
{
    // The change is flat at both ends, so widths of adjoining segments meet without a kink. From 2
    // to 10 at s = 0.25 the factor is 0.15625 and the result 3.25. s is not clamped, so callers
    // keep it within 0 to 1.
    return from + (to - from) * (3.0f * s * s - 2.0f * s * s * s);
}

// Sample i of n over a segment: the start, even steps, and exactly the end.
float SamplePercent(float startPercent, float endPercent, int32_t i, int32_t n)
{
    // The last sample returns endPercent itself, because the computed value could miss it by a
    // rounding error and leave a gap before the next segment. Reversed ranges simply step
    // downwards.
    return i == n ? endPercent : startPercent + static_cast<float>(i) * (endPercent - startPercent) / n;
}

} // namespace

QV_Vector2 XGraphics::ProfiledPoint(K_Curve* path, K_Curve* profile, int32_t repeat, float percent, float* angle)
{
    // Without a path the caller's angle is left unwritten.
    if (!path)
        return QV_Vector2();
    const float direction = PathAngle(path, percent);
    if (angle)
        *angle = direction;
    return OffsetPoint(path, profile, repeat, percent, direction);
}

float XGraphics::EstimateSegmentPixels(K_Curve* profile, K_Curve* path, int32_t repeat, float startPercent,
                                       float endPercent) const
{
    if (!path)
        return 0.0f;
    const float span = endPercent - startPercent;
    // A reversed range makes the length negative, which only swaps the two points measured below
    // and leaves the distance the same.
    float length = path->CurveLength() * span;
    const float scale = ProfileScale(path, profile, repeat);
    if (scale != 0.0f)
        length = profile->CurveLength() * static_cast<float>(std::max(repeat, 1)) * scale * span;
    QV_Point from, to;
    // Measuring between two transformed points cancels the view's shift and keeps its zoom. For a
    // length of 10 they lie at -7.07 and 7.07 on both axes, 20 units apart, so the result is the
    // screen size of twice the length.
    WorldToScreen(QV_Vector2(-kHalfDiagonal * length, -kHalfDiagonal * length), from);
    WorldToScreen(QV_Vector2(kHalfDiagonal * length, kHalfDiagonal * length), to);
    const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

int32_t XGraphics::FlatteningCount(float pixels) const
{
    const int32_t most = fAntialiasedShapes ? kMostAntialiasedPieces : kMostPieces;
    const double pieces = static_cast<double>(pixels) / fBezierTolerance;
    // Tested before the cast, because converting an infinite or too large double to an integer is
    // undefined. NaN gives the minimum of 2, anything too large the cap.
    if (!(pieces < most))
        return std::isnan(pieces) ? 2 : most;
    int32_t count = pieces > 0.0 ? static_cast<int32_t>(pieces) : 0;
    // Odd counts are rounded up: 15 pixels at a tolerance of 2 give 7.5, then 7, then 8. Both caps
    // are even, so the result is even and at least 2.
    if (count & 1)
        ++count;
    return std::clamp(count, 2, most);
}

void XGraphics::DrawProfiledCurve(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent,
                                  float endPercent)
{
    if (!path || !HasTarget() || EmptySegment(startPercent, endPercent))
        return;
    const int32_t pieces = FlatteningCount(EstimateSegmentPixels(profile, path, repeat, startPercent, endPercent));
    // Each line starts at the very point where the one before ended, so the pieces join exactly.
    QV_Vector2 previous = ProfiledPoint(path, profile, repeat, startPercent);
    for (int32_t i = 1; i <= pieces; ++i) {
        const QV_Vector2 point = ProfiledPoint(path, profile, repeat, SamplePercent(startPercent, endPercent, i, pieces));
        DrawLine(previous.x, previous.y, point.x, point.y);
        previous = point;
    }
}

// The outline runs forwards along the left side and back along the right one, so that it
// closes on itself; the sides' normals come from a sample a little further on.
void XGraphics::StrokeCurveSegment(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent,
                                   float endPercent, float startWidth, float endWidth, float rangeFrom, float rangeTo)
{
    if (!path || !HasTarget())
        return;
    float from = startPercent, to = endPercent;
    // Clips both ends to the range. A segment wholly outside collapses onto one limit and is
    // dropped as empty: 0.2 to 0.4 in a range from 0.5 to 1 becomes 0.5 to 0.5.
    for (float* percent : {&from, &to}) {
        if (*percent < rangeFrom)
            *percent = rangeFrom;
        if (*percent > rangeTo)
            *percent = rangeTo;
    }
    if (EmptySegment(from, to))
        return;
    const int32_t n = FlatteningCount(EstimateSegmentPixels(profile, path, repeat, from, to));
    // Holds n + 1 points for each side. With n = 2 the left side fills 0, 1, 2 and the right side
    // 5, 4, 3, so index 3 lies opposite 2 and index 5 opposite 0.
    std::vector<QV_Vector2> outline(static_cast<size_t>(2 * n + 2));
    for (int32_t i = 0; i <= n; ++i) {
        const float t = SamplePercent(from, to, i, n);
        const float angle = PathAngle(path, t);
        const QV_Vector2 point = OffsetPoint(path, profile, repeat, t, angle);
        // Past the end of an open path the sample is taken behind instead: going round to
        // its start would turn the last normal anywhere.
        QV_Vector2 along;
        if (t + kNormalStep > 1.0f && !path->fClosed)
            along = point - OffsetPoint(path, profile, repeat, t - kNormalStep, angle);
        else
            along = OffsetPoint(path, profile, repeat, t + kNormalStep > 1.0f ? t + kNormalStep - 1.0f : t + kNormalStep,
                                angle) - point;
        const float length = std::sqrt(along.x * along.x + along.y * along.y);
        // The direction turned a quarter counter-clockwise. If both samples coincide the normal is
        // zero, which avoids a division by zero and lets the two sides meet at the point.
        const QV_Vector2 normal = length > 0.0f ? QV_Vector2(-along.y / length, along.x / length) : QV_Vector2();
        // The width follows the unclipped segment, so clipping cuts the shape without squeezing
        // its taper. The divisor cannot be zero here: clipping never widens a segment, and empty
        // ones have already returned.
        const float halfWidth = Smoothstep(startWidth, endWidth, (t - startPercent) / (endPercent - startPercent)) * 0.5f;
        outline[i] = point + normal * halfWidth;
        outline[2 * n + 1 - i] = point - normal * halfWidth;
    }
    const bool antialiased = fAntialiasedShapes;
    if (antialiased) {
        // Consecutive segments overlap, and the overlaps at sharp bends stay filled.
        const size_t last = outline.size() - 1;
        // Moves both corners at the start back by one piece, so that the segment reaches under its
        // predecessor: corners at 10 and 12 put the first one at 8. The end stays where it is.
        outline[0] = outline[0] + (outline[0] - outline[1]);
        outline[last] = outline[last] + (outline[last] - outline[last - 1]);
        SetNonZeroWinding(true);
    }
    BeginShape();
    for (size_t i = 0; i < outline.size(); ++i)
        AddEdge(outline[i], outline[(i + 1) % outline.size()]);
    EndShape();
    // Switched off only after the shape has ended, and set to false whatever it was before the
    // call.
    if (antialiased)
        SetNonZeroWinding(false);
}

void XGraphics::AddCurveSegmentEdges(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent,
                                     float endPercent)
{
    if (!path || !HasTarget() || EmptySegment(startPercent, endPercent))
        return;
    if (fAntialiasedShapes && fCollectCurves) {
        ShapeEdgeRecord record;
        record.kind = SHAPE_EDGE_CURVE_SEGMENT;
        record.points[0] = record.points[1] = PathPoint(path, startPercent);
        record.points[2] = record.points[3] = PathPoint(path, endPercent);
        // The record carries the curve pointers, not copies of the curves, so path and profile
        // must outlive the use of the recorded edge. Its points are plain path points without the
        // profile's offset.
        record.curve = path;
        record.profile = profile;
        record.repeat = repeat;
        record.startPercent = startPercent;
        record.endPercent = endPercent;
        AppendShapeEdge(record);
        return;
    }
    // The ordered pair serves the estimate only. The edges still run from startPercent to
    // endPercent, so a reversed segment keeps its direction within the shape.
    const float low = std::min(startPercent, endPercent), high = std::max(startPercent, endPercent);
    const int32_t pieces = FlatteningCount(EstimateSegmentPixels(profile, path, repeat, low, high));
    QV_Vector2 previous = ProfiledPoint(path, profile, repeat, startPercent);
    for (int32_t i = 1; i <= pieces; ++i) {
        const QV_Vector2 point = ProfiledPoint(path, profile, repeat, SamplePercent(startPercent, endPercent, i, pieces));
        AddEdge(previous, point);
        previous = point;
    }
}

// XGraphics: curve segments with a profile as points, edges of shapes and their on-screen size.
#include "lib_kavo/render/xgraphics.h"

#include <algorithm>
#include <cmath>

#include "lib_kavo/geometry/k_curve.h"

namespace {

// Turns part of a curve into edges of the current shape, optionally displaced by a profile curve
// repeated along it. When antialiased shapes collect curves, the segment is stored whole as one
// record. Otherwise its size on screen is estimated, that size sets the number of straight pieces,
// and each piece's ends are computed on the displaced curve. Positions along path and profile are
// given as shares of the curve, from 0 to 1.
const float kEmptySegment = 0.000001f;
const float kHalfDiagonal = 0.707f;
const int32_t kMostPieces = 256;
const int32_t kMostAntialiasedPieces = 2048;

// World units of the profile per unit of its chord, so that one repeat spans
// path length / repeat; 0 for a profile without width, which then adds no offset.
float ProfileScale(K_Curve* path, K_Curve* profile, int32_t repeat)
{
    if (!profile)
        return 0.0f;
    const QV_Vector2 first = profile->GetPercentLocation(0.0f, true);
    const QV_Vector2 last = profile->GetPercentLocation(1.0f, true);
    const float chord = std::fabs(last.x - first.x);
    if (!(chord > 0.0f))
        return 0.0f;
    // Only the horizontal distance between the profile's ends counts as its chord. A path 300 long
    // with 3 repeats gives each repeat 100 units; over a chord of 50 the scale is 2.
    return path->CurveLength() / static_cast<float>(std::max(repeat, 1)) / chord;
}

} // namespace

QV_Vector2 XGraphics::ProfiledPoint(K_Curve* path, K_Curve* profile, int32_t repeat, float percent)
{
    const QV_Vector2 onPath = path->GetPercentLocation(percent, true);
    const float scale = ProfileScale(path, profile, repeat);
    // Also taken when there is no profile, so the code below may use it without a test.
    if (scale == 0.0f)
        return onPath;
    const QV_Vector2 first = profile->GetPercentLocation(0.0f, true);
    const QV_Vector2 last = profile->GetPercentLocation(1.0f, true);
    // The whole part of k is the number of finished repeats and f the place within the current
    // one: 3 repeats at 0.5 give k = 1.5 and f = 0.5.
    const float k = static_cast<float>(std::max(repeat, 1)) * percent;
    const float f = k - std::floor(k);
    const QV_Vector2 onProfile = profile->GetPercentLocation(f, true);
    const QV_Vector2 onChord = first + (last - first) * f;
    // Measured from the straight line between the profile's ends, the offset is zero at both, so
    // neighbouring repeats join and the wrap of f from 1 to 0 makes no jump.
    const QV_Vector2 offset = (onProfile - onChord) * scale;
    const QV_Vector2 tangent = path->GetPercentTangent(percent, true);
    // The offset is turned by the path's direction, so the profile's x axis runs along the path.
    const float angle = std::atan2(tangent.y, tangent.x);
    const float c = std::cos(angle), s = std::sin(angle);
    return QV_Vector2(onPath.x + offset.x * c - offset.y * s, onPath.y + offset.x * s + offset.y * c);
}

float XGraphics::EstimateSegmentPixels(K_Curve* profile, K_Curve* path, int32_t repeat, float startPercent,
                                       float endPercent) const
{
    if (!path)
        return 0.0f;
    const float span = endPercent - startPercent;
    float length = path->CurveLength() * span;
    const float scale = ProfileScale(path, profile, repeat);
    // The wavy line is longer than its path: a profile 60 long, 3 repeats and a scale of 2 make
    // 360 for the whole path.
    if (scale != 0.0f)
        length = profile->CurveLength() * static_cast<float>(std::max(repeat, 1)) * scale * span;
    QV_Point from, to;
    // A diagonal through the origin takes in the view's scale on both axes. Its ends each lie
    // about one length from the origin: a length of 10 runs from -7.07 to 7.07 on both axes, 20
    // units in all.
    WorldToScreen(QV_Vector2(-kHalfDiagonal * length, -kHalfDiagonal * length), from);
    WorldToScreen(QV_Vector2(kHalfDiagonal * length, kHalfDiagonal * length), to);
    const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

int32_t XGraphics::FlatteningCount(float pixels) const
{
    const int32_t most = fAntialiasedShapes ? kMostAntialiasedPieces : kMostPieces;
    const double pieces = static_cast<double>(pixels) / fBezierTolerance;
    // Decided before the cast to an integer, and negated so that infinity and NaN also give the
    // maximum.
    if (!(pieces < most))
        return most;
    int32_t count = static_cast<int32_t>(pieces);
    // The count is made even: 7.6 is cut to 7 and becomes 8. Both limits are even, so this cannot
    // exceed the maximum. Tiny sizes get 2 pieces.
    if (count & 1)
        ++count;
    return std::clamp(count, 2, most);
}

void XGraphics::AddCurveSegmentEdges(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent,
                                     float endPercent)
{
    // The negated comparison also turns away NaN. The direction does not matter here, as a segment
    // may run backwards.
    if (!path || !HasTarget() || !(std::fabs(endPercent - startPercent) >= kEmptySegment))
        return;
    if (fAntialiasedShapes && fCollectCurves) {
        ShapeEdgeRecord record;
        record.kind = SHAPE_EDGE_CURVE_SEGMENT;
        // Each end is stored twice and lies on the bare path, without the profile's offset; path
        // and profile go into the record as pointers.
        record.points[0] = record.points[1] = path->GetPercentLocation(startPercent, true);
        record.points[2] = record.points[3] = path->GetPercentLocation(endPercent, true);
        record.curve = path;
        record.profile = profile;
        record.repeat = repeat;
        record.startPercent = startPercent;
        record.endPercent = endPercent;
        AppendShapeEdge(record);
        return;
    }
    // The estimate gets the ends in rising order, while the loop keeps the caller's direction for
    // the edges.
    const float low = std::min(startPercent, endPercent), high = std::max(startPercent, endPercent);
    const int32_t pieces = FlatteningCount(EstimateSegmentPixels(profile, path, repeat, low, high));
    QV_Vector2 previous = ProfiledPoint(path, profile, repeat, startPercent);
    for (int32_t i = 1; i <= pieces; ++i) {
        // The last piece uses endPercent itself, so rounding cannot leave a gap before a segment
        // that starts there.
        const float t = i == pieces ? endPercent : startPercent + i * (endPercent - startPercent) / pieces;
        const QV_Vector2 point = ProfiledPoint(path, profile, repeat, t);
        AddEdge(previous, point);
        previous = point;
    }
}

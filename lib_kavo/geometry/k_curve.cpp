// K_Curve: access, the control-point rule, arc length, structure upkeep, profile link and record.
#include "lib_kavo/geometry/k_curve.h"

#include <algorithm>

#include "framework/core/values/curvemath.h"
#include "framework/core/application/rangeerror.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

constexpr int32_t kInitialCapacity = 16;
// Curvatures below this are corners.
constexpr float kPeakedLimit = 0.0011f;
// Handle length, in chords, of a straight segment and of an end whose neighbour is smooth.
constexpr float kThird = 0.333333f;
constexpr float kTinyHandle = 0.0001f;
// Blend divides by a side's length only when it is longer than this.
constexpr float kSmall = 0.000001f;
// Documents before this version have no profile line and no start and end blocks.
constexpr int32_t kProfileVersion = 20;
// A broken count must not allocate before the positions are really there.
constexpr int32_t kPositionsAllocatedAhead = 4096;

// Negative values have the count added, positive ones are taken modulo the count; count > 0.
int32_t WrapIndex(int32_t i, int32_t count)
{
    // The remainder takes the sign of i, so with a count of 5, 7 gives 2 and -1 gives -1, which
    // becomes 4. GatherPositions relies on this to reach the last point from segment 0. A count of
    // 0 would divide by zero, so callers rule out an empty curve first.
    int32_t wrapped = i % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// The tangent direction at b between its neighbours a and c, each side's unit direction
// weighted more by the other side's length.
QV_Vector2 Blend(const QV_Vector2& a, const QV_Vector2& b, const QV_Vector2& c)
{
    // The shorter side gets the larger weight. With lengths 1 and 3, k is 1.6, so the incoming
    // direction counts 2.2 and the outgoing one 1.8. The result is not of unit length;
    // ApplyControlRule normalises it.
    QV_Vector2 in = b - a;
    QV_Vector2 out = c - b;
    float inLength = in.Mag();
    float outLength = out.Mag();
    if (inLength > kSmall)
        in = in / inLength;
    else
        inLength = 1.0f;
    if (outLength > kSmall)
        out = out / outLength;
    else
        outLength = 1.0f;
    float k = (inLength + outLength) * 0.5f * 0.8f;
    return in * (k + 0.2f * outLength) + out * (k + 0.2f * inLength);
}

QV_Vector2 Normalised(QV_Vector2 v)
{
    v.NormMe();
    return v;
}

QV_Vector2 Bezier(const QV_Vector2 control[4], float t)
{
    return BezierPoint(control[0], control[1], control[2], control[3], t);
}

} // namespace

K_Curve::K_Curve()
    : fClosed(false),
      fProfileRepeat(16),
      fResolvedProfile(nullptr),
      fMesh(nullptr),
      fCachedLength(-1.0f),
      fNumPoints(0),
      fProfileLayerID(-1),
      fProfileCurveID(-1),
      fProfileLayer(nullptr),
      fProfileCurve(nullptr)
{
    RenewSlots(0, kInitialCapacity);
    // The defaults lie just outside 0 to 1, so the whole length of a new curve is within the
    // stroked part.
    fStartPercent.SetValue(0, -0.1f);
    fEndPercent.SetValue(0, 1.1f);
}

// Slots below `from` keep their contents. Growing the vectors moves only the owning pointers, so
// channels in use stay at their addresses, while channels in renewed slots are destroyed and
// replaced.
void K_Curve::RenewSlots(int32_t from, int32_t capacity)
{
    fPointIDs.resize(capacity, -1);
    fSegmentOn.resize(capacity, 1);
    fSegmentLengths.resize(capacity, 0.0f);
    fCurvature.resize(capacity);
    // The resize fills only slots that are new. This loop also resets spare slots that already
    // existed and may still hold a deleted position's values.
    for (int32_t k = from; k < capacity; ++k) {
        fPointIDs[k] = -1;
        fSegmentOn[k] = 1;
        fSegmentLengths[k] = 0.0f;
        fCurvature[k] = std::make_unique<AnimVal>();
    }
}

K_Point* K_Curve::PointAt(int32_t position) const
{
    if (fNumPoints <= 0 || !fMesh)
        return nullptr;
    // Wrapping applies to open curves too: with four points, -1 is the last point and 4 is the
    // first. Callers that care about open ends must check fClosed themselves.
    int32_t index = fPointIDs[WrapIndex(position, fNumPoints)];
    // Checked here because K_Mesh::GetPoint reports a range error for an index it does not hold,
    // and this lookup has to stay silent.
    if (index < 0 || index >= fMesh->GetNumPoints())
        return nullptr;
    return fMesh->GetPoint(index);
}

K_Point* K_Curve::GetPoint(int32_t i) const
{
    if (fNumPoints <= 0)
        return RangeError("K_Curve:Point", nullptr);
    // Unlike PointAt, this hands the stored index straight to the mesh, so an index the mesh does
    // not hold produces the mesh's own range message and null.
    return fMesh ? fMesh->GetPoint(fPointIDs[WrapIndex(i, fNumPoints)]) : nullptr;
}

AnimVal* K_Curve::GetCurvature(int32_t i) const
{
    if (fNumPoints <= 0)
        return RangeError("K_Curve:Curvature", nullptr);
    // The curve keeps ownership. After DeletePoint the channel of the removed position becomes a
    // spare one, which a later AddPoint clears and uses for another point.
    return fCurvature[WrapIndex(i, fNumPoints)].get();
}

float K_Curve::GetCurvature(int32_t i, int32_t frame) const
{
    if (i < 0 || i >= fNumPoints)
        return RangeError("K_Curve:GetCurvature", SMOOTH);
    return fCurvature[i]->GetValue(frame, -1.0f);
}

void K_Curve::SetCurvature(int32_t i, float value, int32_t frame)
{
    if (i < 0 || i >= fNumPoints)
        return RangeError("K_Curve:SetCurvature");
    // The cached lengths are left as they are; a length asked for afterwards follows the new
    // curvature only once InvalidateLength has been called.
    fCurvature[i]->SetValue(frame, value);
}

bool K_Curve::IsSegmentOn(int32_t i) const
{
    if (i < 0 || i >= fNumPoints)
        return RangeError("K_Curve:IsSegmentOn", false);
    return fSegmentOn[i] != 0;
}

void K_Curve::SetSegmentOn(int32_t i, bool on)
{
    if (i < 0 || i >= fNumPoints)
        return RangeError("K_Curve:SetSegmentOn");
    fSegmentOn[i] = on ? 1 : 0;
}

// pointIndex is the point's index in the mesh, not a position on the curve.
bool K_Curve::IsPointOnSegment(int32_t segment, int32_t pointIndex) const
{
    if (segment < 0 || segment >= fNumPoints)
        return false;
    if (fPointIDs[segment] == pointIndex)
        return true;
    int32_t end = (segment + 1) % fNumPoints;
    // The last position of an open curve starts no segment. With four points, index 3 has its end
    // wrapped to 0, so only the point at position 3 itself can match.
    if (end == 0 && !fClosed)
        return false;
    return fPointIDs[end] == pointIndex;
}

bool K_Curve::IsSegmentSelected(int32_t segment) const
{
    if (segment < 0 || segment >= fNumPoints)
        return RangeError("K_Curve:IsSegmentSelected", false);
    K_Point* start = PointAt(segment);
    K_Point* end = PointAt(segment + 1);
    return start && end && start->fSelected && end->fSelected;
}

bool K_Curve::IsSegmentMarked(int32_t segment) const
{
    // No range check is needed: PointAt wraps the index, and on an empty curve both ends are null,
    // which gives false.
    K_Point* start = PointAt(segment);
    K_Point* end = PointAt(segment + 1);
    return (start && start->fLoose) || (end && end->fLoose);
}

bool K_Curve::IsSelected() const
{
    // Positions whose point the mesh does not hold are skipped, so an empty curve counts as
    // selected here, while IsPartiallySelected gives false for it.
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point* point = PointAt(i);
        if (point && !point->fSelected)
            return false;
    }
    return true;
}

bool K_Curve::IsPartiallySelected() const
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point* point = PointAt(i);
        if (point && point->fSelected)
            return true;
    }
    return false;
}

void K_Curve::GetSegmentWidths(int32_t segment, float& startWidth, float& endWidth, float reference) const
{
    K_Point* ends[2] = {PointAt(segment), PointAt(segment + 1)};
    float* widths[2] = {&startWidth, &endWidth};
    for (int32_t k = 0; k < 2; ++k) {
        // The output for a missing end point is left untouched, so the caller must set both widths
        // beforehand.
        if (!ends[k])
            continue;
        AnimVal& width = ends[k]->fWidth;
        *widths[k] = width.CountKeys() > 1 ? width.GetValue(width.GetCurFrame(), reference) : width.Value();
    }
}

void K_Curve::CalcControlPoints(int32_t segment, QV_Vector2 out[4], bool renderForm) const
{
    QV_Vector2 positions[4];
    GatherPositions(segment, positions, false, 0);
    ApplyControlRule(segment, positions, out, renderForm);
}

void K_Curve::CalcControlPointsAtFrame(int32_t segment, QV_Vector2 out[4], int32_t frame, bool renderForm) const
{
    QV_Vector2 positions[4];
    // Only the positions are taken at the frame. The curvatures are still read in ApplyControlRule
    // through Value(), which is given no frame.
    GatherPositions(segment, positions, true, frame);
    ApplyControlRule(segment, positions, out, renderForm);
}

void K_Curve::GatherPositions(int32_t segment, QV_Vector2 positions[4], bool atFrame, int32_t frame) const
{
    for (int32_t k = 0; k < 4; ++k) {
        // Segment 0 of a closed curve of four points reads positions 3, 0, 1 and 2. On an open
        // curve the wrapped neighbour is gathered as well, and ApplyControlRule ignores it at an
        // open end.
        K_Point* point = PointAt(segment - 1 + k);
        if (point)
            positions[k] = atFrame ? point->fAnimPos.GetValue(frame) : point->fPos;
    }
}

// Positions are before (ip), start (i), end (i1) and after (i2), wrapped; a point the mesh
// does not hold counts as (0, 0). A segment that names none gives four times (0, 0).
void K_Curve::ApplyControlRule(int32_t segment, const QV_Vector2 positions[4], QV_Vector2 out[4],
                               bool renderForm) const
{
    int32_t n = fNumPoints;
    // This must come before the modulo below: on an empty curve every segment index is caught
    // here, so n is never 0 there.
    if (segment < 0 || segment >= n) {
        for (int32_t k = 0; k < 4; ++k)
            out[k] = QV_Vector2();
        return;
    }
    int32_t i1 = (segment + 1) % n;
    const QV_Vector2& before = positions[0];
    const QV_Vector2& p0 = positions[1];
    const QV_Vector2& p3 = positions[2];
    const QV_Vector2& after = positions[3];
    float startCurvature = fCurvature[segment]->Value();
    float endCurvature = fCurvature[i1]->Value();
    bool startPeaked = startCurvature < kPeakedLimit;
    bool endPeaked = endCurvature < kPeakedLimit;
    bool startIsOpenEnd = segment == 0 && !fClosed;
    // With four points on an open curve, segment 2 ends at position 3 and so has an open end.
    bool endIsOpenEnd = !(i1 < n - 1 || fClosed);
    int32_t interpretation = fMesh ? fMesh->CurveInterpretation() : CURVE_INTERP_V7;

    QV_Vector2 t1, t2;
    float w1, w2;
    // Two points have no outer neighbours to bend towards, so their segment is straight whatever
    // the curvatures are. Two corners are straight only in the editing form; for rendering they go
    // through the rules below with their own small weights.
    if (n == 2 || (startPeaked && endPeaked && !renderForm)) {
        t1 = Normalised(p3 - p0);
        t2 = Normalised(p0 - p3);
        w1 = w2 = kThird;
    } else if (interpretation == CURVE_INTERP_V7) {
        // An open end takes its handle length from the other end's curvature.
        if (startIsOpenEnd) {
            // An open end has no outer neighbour, so its handle aims straight at the other end of
            // the segment.
            t1 = p3 - p0;
            w1 = endPeaked ? kThird : kTinyHandle;
        } else {
            t1 = Blend(before, p0, p3);
            w1 = startCurvature;
        }
        if (endIsOpenEnd) {
            t2 = p0 - p3;
            w2 = startPeaked ? kThird : kTinyHandle;
        } else {
            t2 = Blend(after, p3, p0);
            // The arguments run backwards along the curve, so the direction points from p3 back
            // into the segment, as the second handle needs.
            w2 = endCurvature;
        }
        t1.NormMe();
        t2.NormMe();
    } else {
        // The other rule makes the tangent parallel to the line joining the two neighbours. With
        // before at (0, 0), start at (1, 1) and end at (2, 0), the start handle points along (1,
        // 0). An open end stands in for its missing neighbour but keeps its own curvature as the
        // weight.
        t1 = Normalised(p3 - (startIsOpenEnd ? p0 : before));
        t2 = Normalised(p0 - (endIsOpenEnd ? p3 : after));
        w1 = startCurvature;
        w2 = endCurvature;
    }
    // Handles scale with the distance between the end points: a curvature of 0.3 on a chord of 10
    // gives a handle of length 3.
    float chord = (p3 - p0).Mag();
    out[0] = p0;
    out[1] = p0 + t1 * (w1 * chord);
    out[2] = p3 + t2 * (w2 * chord);
    out[3] = p3;
    // Editing gives a corner a handle that can be grabbed.
    if (interpretation == CURVE_INTERP_V7 && !renderForm) {
        // At most one weight is below the limit here, since two corners took the straight case
        // above. An open end beside a smooth point has the tiny weight and is moved too. With p0
        // at (0, 0) and the other handle at (8, 4), the handle goes to (2, 1).
        if (w1 < kPeakedLimit)
            out[1] = p0 * 0.75f + out[2] * 0.25f;
        else if (w2 < kPeakedLimit)
            out[2] = p3 * 0.75f + out[1] * 0.25f;
    }
}

void K_Curve::GetControlPoints(int32_t segment, QV_Vector2& p0, QV_Vector2& c1, QV_Vector2& c2, QV_Vector2& p3,
                               bool) const
{
    if (segment < 0 || segment >= fNumPoints)
        return RangeError("K_Curve:GetControlPoints");
    QV_Vector2 control[4];
    CalcControlPoints(segment, control, false);
    p0 = control[0];
    c1 = control[1];
    c2 = control[2];
    p3 = control[3];
}

QV_Vector2 K_Curve::PointOnSegment(int32_t segment, float t, bool renderForm) const
{
    if (segment < 0 || segment >= fNumPoints)
        return RangeError("K_Curve:PointOnSegment", QV_Vector2());
    QV_Vector2 control[4];
    CalcControlPoints(segment, control, renderForm);
    return Bezier(control, t);
}

QV_Vector2 K_Curve::ClosestPointOnSegment(int32_t segment, const QV_Vector2& target, bool renderForm) const
{
    if (segment < 0 || segment >= fNumPoints)
        return RangeError("K_Curve:ClosestPointOnSegment", QV_Vector2());
    QV_Vector2 control[4];
    CalcControlPoints(segment, control, renderForm);
    QV_Vector2 closest;
    // Squared distances are compared, so this start value stands for 1000 units.
    float best = 1000000.0f;
    // The bound lies a little above 1 so that rounding in the repeated additions does not lose the
    // last sample, the segment's end.
    for (float t = 0.0f; t < 1.001f; t += 0.01f) {
        QV_Vector2 sample = Bezier(control, t);
        float distance = (sample - target).SquaredMag();
        if (distance < best) {
            best = distance;
            closest = sample;
        }
    }
    return closest;
}

// Four chords over the editing form, cached per segment until the next invalidation.
float K_Curve::SegmentLength(int32_t segment)
{
    if (segment < 0 || segment >= GetNumSegments())
        return RangeError("K_Curve:SegmentLength", 0.0f);
    // A total that is not negative means CurveLength has filled every segment's entry. Until then
    // each call computes its segment anew.
    if (fCachedLength >= 0.0f)
        return fSegmentLengths[segment];
    QV_Vector2 control[4];
    CalcControlPoints(segment, control, false);
    QV_Vector2 previous = Bezier(control, 0.0f);
    float length = 0.0f;
    // Samples fall at 0.25, 0.5 and 0.75. The bound stops short of 1 because the last chord below
    // goes to the exact end point.
    for (float t = 0.25f; t < 0.99f; t += 0.25f) {
        QV_Vector2 sample = Bezier(control, t);
        length += (sample - previous).Mag();
        previous = sample;
    }
    length += (control[3] - previous).Mag();
    fSegmentLengths[segment] = length;
    return length;
}

float K_Curve::CurveLength()
{
    if (fCachedLength >= 0.0f)
        return fCachedLength;
    float total = 0.0f;
    for (int32_t i = 0; i < GetNumSegments(); ++i)
        total += SegmentLength(i);
    // Set only after the loop: while it is negative, SegmentLength computes, but once set it would
    // hand back entries from before the invalidation. A curve without segments caches 0, which
    // also counts as cached.
    fCachedLength = total;
    return total;
}

// A target at or before a segment's start gives that start, so a segment of no length is
// never divided by.
QV_Vector2 K_Curve::GetPercentLocation(float fraction, bool renderForm)
{
    if (fNumPoints <= 0)
        return QV_Vector2();
    // Fractions at or beyond the ends, including negative ones and those above 1, give an end
    // point without measuring the curve. A closed curve ends where it starts, at position 0.
    if (fraction < 0.000001f || fraction > 0.999999f) {
        K_Point* end = PointAt(fraction < 0.000001f || fClosed ? 0 : fNumPoints - 1);
        return end ? end->fPos : QV_Vector2();
    }
    // Called before the loop so that the segment lengths below come from the cache.
    float target = CurveLength() * fraction;
    float start = 0.0f;
    for (int32_t i = 0; i < GetNumSegments(); ++i) {
        float end = start + SegmentLength(i);
        QV_Vector2 control[4];
        if (target <= start) {
            CalcControlPoints(i, control, renderForm);
            return control[0];
        }
        if (target <= end) {
            CalcControlPoints(i, control, renderForm);
            // With segments of length 2 and 6, a fraction of 0.5 gives a target of 4, which lies
            // in the second segment at t = (4 - 2) / (8 - 2), about 0.33.
            return Bezier(control, (target - start) / (end - start));
        }
        start = end;
    }
    // Reached when there is no segment to walk, as with a single point on an open curve.
    return QV_Vector2();
}

QV_Vector2 K_Curve::GetPercentTangent(float fraction, bool renderForm)
{
    // At fraction 0 or 1 of an open curve the outer sample is held at the end point, so the
    // difference becomes one-sided. The two places are at most 0.0002 of the length apart, so the
    // vector is short and mainly useful for its direction.
    return GetPercentLocation(fraction + 0.0001f, renderForm) - GetPercentLocation(fraction - 0.0001f, renderForm);
}

void K_Curve::GetSegmentRange(int32_t segment, float& start, float& end)
{
    // Measured first, so that the sums below read cached segment lengths. For segments of length 2
    // and 6, segment 1 gives 0.25 and 1.
    float length = CurveLength();
    if (segment >= 0 && segment < GetNumSegments()) {
        start = 0.0f;
        for (int32_t i = 0; i < segment; ++i)
            start += SegmentLength(i);
        end = start + SegmentLength(segment);
    }
    if (!(length > 0.0f)) {
        start = 0.0f;
        end = 0.0f;
        return;
    }
    start /= length;
    end /= length;
}

void K_Curve::AddPoint(K_Point* point, int32_t position, int32_t frame)
{
    if (position < 0 || position > fNumPoints)
        return RangeError("K_Curve:AddPoint");
    if (!point)
        return;
    // The shifts below need one free slot. Capacity doubles, from 16 to 32 for example; the
    // minimum of 1 serves a curve loaded with no points, whose capacity is 0.
    if (fNumPoints == Capacity())
        GrowArrays(std::max(Capacity(), 1));
    int32_t curveIndex = fMesh ? fMesh->GetCurveID(this) : -1;
    // From the top down, so that a membership just raised is not met again.
    for (int32_t k = fNumPoints - 1; k >= position; --k) {
        // The lookup goes by the old positions, so this loop has to finish before the point
        // indices are shifted.
        K_Point* moved = PointAt(k);
        if (!moved)
            continue;
        for (int32_t m = 0; m < moved->GetNumCurves(); ++m) {
            // A point may lie on the same curve more than once, so the curve and the position must
            // both match, and only that one membership is raised.
            if (moved->fCurveIDs[m] == curveIndex && moved->fCurvePositions[m] == k) {
                moved->fCurvePositions[m] = k + 1;
                break;
            }
        }
    }
    std::copy_backward(fPointIDs.begin() + position, fPointIDs.begin() + fNumPoints,
                       fPointIDs.begin() + fNumPoints + 1);
    std::copy_backward(fSegmentOn.begin() + position, fSegmentOn.begin() + fNumPoints,
                       fSegmentOn.begin() + fNumPoints + 1);
    // The spare channel moves down to the new position; a deleted position's actions must
    // not come back with the new point.
    AnimVal& channel = *fCurvature[fNumPoints];
    // The reference stays good through the rotation below, which moves the owning pointers and not
    // the channels.
    channel.ClearActions();
    channel.Clear(0);
    std::rotate(fCurvature.begin() + position, fCurvature.begin() + fNumPoints,
                fCurvature.begin() + fNumPoints + 1);
    fPointIDs[position] = fMesh ? fMesh->GetPointID(point) : -1;
    fSegmentOn[position] = 1;
    channel.SetValue(frame, SMOOTH);
    // At frame 0 the key just set is the one at 0, and deleting it would lose the new curvature.
    if (frame != 0)
        channel.DeleteKey(0);
    point->AddCurve(this, position);
    fNumPoints++;
    // The stored segment lengths are not shifted with the other arrays, so they must not be read
    // again before being recomputed.
    InvalidateLength();
}

void K_Curve::DeletePoint(int32_t position)
{
    if (position < 0 || position >= fNumPoints)
        return RangeError("K_Curve:DeletePoint");
    // K_Mesh::DeletePoint lowers the later points' positions and adjusts the shapes' edges before
    // calling this, because it finds those points through the indices that are overwritten here.
    std::copy(fPointIDs.begin() + position + 1, fPointIDs.begin() + fNumPoints, fPointIDs.begin() + position);
    std::copy(fSegmentOn.begin() + position + 1, fSegmentOn.begin() + fNumPoints, fSegmentOn.begin() + position);
    fCurvature[position]->Clear(0);
    // The cleared channel goes to the first spare slot, so no slot is left without one. Deleting
    // position 1 of five leaves the channels in the order 0, 2, 3, 4, 1.
    std::rotate(fCurvature.begin() + position, fCurvature.begin() + position + 1,
                fCurvature.begin() + fNumPoints);
    fNumPoints--;
    InvalidateLength();
    if (fNumPoints <= 2)
        fClosed = false;
}

void K_Curve::GrowArrays(int32_t n)
{
    if (n < 1)
        return;
    // n is the number of slots to add, not the new capacity. Used positions are kept; existing
    // spare slots are renewed along with the added ones.
    RenewSlots(fNumPoints, Capacity() + n);
}

void K_Curve::SetProfileCurve(KavoLayer* layer, K_Curve* curve)
{
    fProfileLayer = layer;
    fProfileCurve = curve;
    // The layer is held by pointer for now; Save works out its number. A curve that is not found
    // leaves the curve ID at -1, and GetProfileCurve then gives null.
    fProfileLayerID = -1;
    fProfileCurveID = -1;
    if (layer) {
        if (layer->LayerType() == LT_VECTOR)
            fProfileCurveID = static_cast<MeshLayer*>(layer)->fMesh.GetCurveID(curve);
    } else if (fMesh) {
        fProfileCurveID = fMesh->GetCurveID(curve);
    }
}

K_Curve* K_Curve::GetProfileCurve(KavoDoc* document)
{
    if (fProfileCurveID < 0)
        return nullptr;
    // After a load only the number is known, so the layer is looked up on first use and then kept.
    if (fProfileLayerID >= 0 && !fProfileLayer && document)
        fProfileLayer = document->LayerByAbsoluteID(fProfileLayerID);
    K_Mesh* mesh = fMesh;
    if (fProfileLayer) {
        // Validity is tested before the layer's type is read, because the cached pointer may
        // outlive its layer.
        if (!document || !document->IsLayerValid(fProfileLayer) || fProfileLayer->LayerType() != LT_VECTOR)
            return nullptr;
        mesh = &static_cast<MeshLayer*>(fProfileLayer)->fMesh;
    }
    if (!mesh)
        return nullptr;
    // The cached pointer is only searched for in the mesh. If found, its present index replaces
    // the stored one, which may be out of date after other curves were deleted; otherwise the
    // stored index is used if it is in range.
    int32_t cachedIndex = fProfileCurve ? mesh->GetCurveID(fProfileCurve) : -1;
    if (cachedIndex >= 0) {
        fProfileCurveID = cachedIndex;
    } else if (fProfileCurveID < mesh->GetNumCurves()) {
        fProfileCurve = mesh->GetCurve(fProfileCurveID);
    } else {
        // The cached curve is gone; it is only ever compared, never used, but is dropped
        // so that nothing can mistake it for a live curve.
        fProfileCurve = nullptr;
        return nullptr;
    }
    // Only the result is withheld for a closed profile. The link stays, so the curve is found
    // again once it is opened.
    return fProfileCurve->fClosed ? nullptr : fProfileCurve;
}

// Point indices that are negative fail the read: the mesh indexes its points with them.
// Whether they name points of the mesh is checked once the whole block is read
// (K_Mesh::BlockReferencesValid).
bool K_Curve::Load(QV_IoStream& stream, int32_t pointBase)
{
    int32_t count = 0;
    if (!KavoRecordIO::ReadCount(stream, count) || !stream.ReadBool(fClosed))
        return false;
    // Dropped so that GetProfileCurve resolves the IDs read below and not the previous link.
    fProfileLayer = nullptr;
    fProfileCurve = nullptr;
    if (stream.Version() < kProfileVersion) {
        fProfileLayerID = -1;
        fProfileCurveID = -1;
        fProfileRepeat = 16;
    } else if (!stream.ReadInt(fProfileLayerID) || !stream.ReadInt(fProfileCurveID)
               || !stream.ReadInt(fProfileRepeat)) {
        return false;
    }
    fNumPoints = 0;
    fPointIDs.clear();
    fSegmentOn.clear();
    fSegmentLengths.clear();
    fCurvature.clear();
    // A count of 10 gives 20 slots at once. A count of a million starts with 4096, and the loop
    // doubles that only as positions are really read.
    RenewSlots(0, static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(count), kPositionsAllocatedAhead)));
    InvalidateLength();
    for (int32_t i = 0; i < count; ++i) {
        if (fNumPoints == Capacity())
            GrowArrays(std::max(Capacity(), 1));
        int32_t index = 0;
        bool segmentOn = true;
        if (!stream.ReadInt(index) || !stream.ReadBool(segmentOn))
            return false;
        int32_t pointID = KavoRecordIO::ShiftedIndex(index, pointBase);
        if (pointID < 0 || !fCurvature[i]->Load(stream, false))
            return false;
        fPointIDs[i] = pointID;
        fSegmentOn[i] = segmentOn ? 1 : 0;
        // Raised one position at a time, so a read that fails halfway counts only complete
        // positions.
        fNumPoints++;
    }
    // Computed in 64 bits because doubling a large count would overflow. A count of 5000 starts at
    // 4096 slots, doubles to 8192 in the loop and ends at 10000 here.
    int64_t capacity = 2 * static_cast<int64_t>(count);
    if (capacity > Capacity() && capacity <= INT32_MAX)
        GrowArrays(static_cast<int32_t>(capacity - Capacity()));
    // An older document leaves both channels as they were, which on a new curve means -0.1 and
    // 1.1.
    if (stream.Version() >= kProfileVersion)
        return fStartPercent.Load(stream, false) && fEndPercent.Load(stream, false);
    return true;
}

// The order of the fields must match Load. The profile line and the start and end blocks are
// always written.
void K_Curve::Save(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteInt(fNumPoints);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fClosed);
    stream.WriteNewline();
    // The number is taken afresh from the layer pointer, since SetProfileCurve leaves it at -1.
    // Without a document being written, the stored number goes out unchanged.
    if (const KavoDoc* writing = KavoDoc::WritingDocument(stream); fProfileLayer && writing)
        fProfileLayerID = writing->LayerAbsoluteID(fProfileLayer);
    stream.WriteIndent();
    stream.WriteInt(fProfileLayerID);
    stream.WriteSpace();
    stream.WriteInt(fProfileCurveID);
    stream.WriteSpace();
    stream.WriteInt(fProfileRepeat);
    stream.WriteNewline();
    stream.IncreaseIndent();
    for (int32_t i = 0; i < fNumPoints; ++i) {
        stream.WriteIndent();
        stream.WriteInt(fPointIDs[i]);
        stream.WriteSpace();
        KavoRecordIO::WriteFlag(stream, fSegmentOn[i] != 0);
        stream.WriteNewline();
        fCurvature[i]->Save(stream, true);
    }
    fStartPercent.Save(stream, true);
    fEndPercent.Save(stream, true);
    stream.DecreaseIndent();
}

K_Curve::~K_Curve()
{
    // Called before the members are destroyed, while the curve's arrays still exist.
    KavoObjectDestroyed(this, "K_Curve");
}

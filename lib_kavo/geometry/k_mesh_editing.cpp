// K_Mesh: adding, appending, welding and removing points and segments while every reference stays whole.
#include <algorithm>
#include <cmath>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/rangeerror.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

QV_Vector2 PositionAt(const K_Curve& curve, int32_t position)
{
    const K_Point* point = curve.GetPoint(position);
    return point ? point->fPos : QV_Vector2();
}

// Removes the point's membership (curve, position) when it has it.
void RemoveMembership(K_Point& point, int32_t curveIndex, int32_t position)
{
    for (int32_t m = 0; m < point.GetNumCurves(); ++m) {
        if (point.fCurveIDs[m] == curveIndex && point.fCurvePositions[m] == position) {
            point.DeleteCurve(m);
            return;
        }
    }
}

bool HasEdgeOn(const K_Shape& shape, int32_t curveIndex)
{
    return std::find(shape.fEdgeCurveIDs.begin(), shape.fEdgeCurveIDs.end(), curveIndex) != shape.fEdgeCurveIDs.end();
}

} // namespace

void K_Mesh::AddPoint(const QV_Vector2& position, int32_t attachIndex, int32_t frame)
{
    // Any other index would make the new curve start at a point the mesh does not hold.
    if (attachIndex != -1 && !PointOrNull(attachIndex))
        return RangeError("K_Mesh:AddPoint");
    K_Point* attached = attachIndex == -1 ? nullptr : PointOrNull(attachIndex);
    K_Point* added = NewPoint(position, frame);
    if (attached && attached->GetNumCurves() > 0) {
        ExtendFrom(*attached, *added, position, frame);
    } else {
        // A new two-point curve, from the attached point when it lies on no curve.
        K_Point* first = added;
        QV_Vector2 at = position;
        if (attached) {
            DropLastPoint();
            first = attached;
            at = attached->fPos;
        }
        first->fSelected = false;
        K_Point* second = NewPoint(at, frame);
        K_Curve* curve = AddCurve();
        curve->AddPoint(first, 0, frame);
        curve->AddPoint(second, 1, frame);
    }
    RemoveInvalidElements();
}

// Each curve through the attached point offers two candidates, forwards and backwards; the one
// whose direction best matches the direction to the position wins. Extending an open end scores
// 100 so that later candidates cannot beat it, except a later open start, which resets the score.
void K_Mesh::ExtendFrom(K_Point& attached, K_Point& added, const QV_Vector2& position, int32_t frame)
{
    added.fParent = attached.fParent;
    QV_Vector2 direction = (position - attached.fPos).Norm();
    float best = -10.0f;
    int32_t chosen = -1;
    int32_t insertAt = -1;
    bool endFlag = false;
    for (int32_t m = 0; m < attached.GetNumCurves(); ++m) {
        int32_t curveIndex = attached.fCurveIDs[m];
        int32_t k = attached.fCurvePositions[m];
        const K_Curve* curve = CurveOrNull(curveIndex);
        if (!curve || curve->GetNumPoints() == 0)
            continue;
        QV_Vector2 here = attached.fPos;
        QV_Vector2 along;
        if (k == curve->GetNumPoints() - 1 && !curve->fClosed) {
            along = here - PositionAt(*curve, k - 1);
            endFlag = true;
        } else {
            along = PositionAt(*curve, k + 1) - here;
        }
        float score = along.Norm().Dot(direction);
        if (score > best) {
            best = endFlag ? 100.0f : score;
            chosen = curveIndex;
            insertAt = k + 1;
        }
        if (k > 0 || curve->fClosed) {
            along = PositionAt(*curve, k - 1) - here;
        } else {
            along = here - PositionAt(*curve, k + 1);
            endFlag = true;
            best = -10.0f;
        }
        score = along.Norm().Dot(direction);
        if (score > best) {
            best = endFlag ? 100.0f : score;
            chosen = curveIndex;
            insertAt = k;
        }
    }
    if (chosen < 0)
        return;
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[j]->AdjustEdgesForInsert(chosen, insertAt);
    fCurves[chosen]->AddPoint(&added, insertAt, frame);
}

// A curve index or segment that names nothing makes nothing: a point without a curve would only
// be cleaned up again, and the shapes' edges must not move for a point that never comes.
void K_Mesh::AddPoint(const QV_Vector2& position, int32_t curveIndex, int32_t segment, int32_t frame)
{
    K_Curve* curve = GetCurve(curveIndex);
    if (!curve)
        return;
    // Segment -1 wraps to the last one: the new point goes in at position 0, after the curve's
    // last point.
    int32_t count = curve->GetNumPoints();
    if (segment < -1 || segment >= count)
        return RangeError("K_Curve:AddPoint");
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[j]->AdjustEdgesForInsert(curveIndex, segment + 1);
    K_Point* added = NewPoint(position, frame);
    int32_t previousIndex = count > 0 ? curve->fPointIDs[(segment + count) % count] : -1;
    int32_t nextIndex = count > 0 ? curve->fPointIDs[(segment + 1) % count] : -1;
    K_Point* previous = PointOrNull(previousIndex);
    K_Point* next = PointOrNull(nextIndex);
    if (previous)
        added->fParent = previous->fParent;
    curve->AddPoint(added, segment + 1, frame);
    if (previous && next) {
        float width = (previous->fWidth.Value() + next->fWidth.Value()) * 0.5f;
        added->fWidth.SetValue(frame, width < 0.0f ? -1.0f : width);
        if (frame != 0)
            added->fWidth.DeleteKey(0);
    }
    int32_t addedIndex = fNumPoints - 1;
    for (int32_t g = 0; g < fNumGroups; ++g) {
        K_PointGroup& group = *fGroups[g];
        if (group.ContainsPointID(previousIndex) && group.ContainsPointID(nextIndex))
            group.AddPointID(addedIndex);
    }
    RemoveInvalidElements();
}

// Appending at the end of a closed curve splits its closing segment, so the shapes' edges are
// kept in step as for any other insertion.
void K_Mesh::AppendPoint(const QV_Vector2& position, int32_t frame)
{
    if (fLonePointPending) {
        fLonePointPending = false;
        AddPoint(fLonePointPos, -1, frame);
        K_Point& last = *fPoints[fNumPoints - 1];
        last.fAnimPos.SetValue(frame, position);
        if (frame == last.fAnimPos.GetCurFrame())
            last.fPos = position;
        return;
    }
    if (fNumCurves == 0)
        return;
    int32_t curveIndex = fNumCurves - 1;
    K_Curve& curve = *fCurves[curveIndex];
    K_Point* added = NewPoint(position, frame);
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[j]->AdjustEdgesForInsert(curveIndex, curve.GetNumPoints());
    curve.AddPoint(added, curve.GetNumPoints(), frame);
    RemoveInvalidElements();
}

void K_Mesh::AddLonePoint(const QV_Vector2& position, int32_t)
{
    fLonePointPending = true;
    fLonePointPos = position;
}

void K_Mesh::MoveMembership(K_Point& a, int32_t k, int32_t b)
{
    int32_t curveIndex = a.fCurveIDs[k];
    int32_t position = a.fCurvePositions[k];
    K_Curve* curve = CurveOrNull(curveIndex);
    if (curve && position >= 0 && position < curve->GetNumPoints())
        curve->fPointIDs[position] = b;
    fPoints[b]->fCurveIDs.push_back(curveIndex);
    fPoints[b]->fCurvePositions.push_back(position);
    a.DeleteCurve(k);
}

bool K_Mesh::FindOpenEnd(const K_Point& point, int32_t& curveIndex, int32_t& position) const
{
    for (int32_t m = 0; m < point.GetNumCurves(); ++m) {
        const K_Curve* curve = CurveOrNull(point.fCurveIDs[m]);
        int32_t p = point.fCurvePositions[m];
        if (curve && !curve->fClosed && (p == 0 || p == curve->GetNumPoints() - 1)) {
            curveIndex = point.fCurveIDs[m];
            position = p;
            return true;
        }
    }
    return false;
}

bool K_Mesh::WeldPoints(int32_t a, int32_t b, int32_t frame)
{
    if (a < 0 || a >= fNumPoints || b < 0 || b >= fNumPoints)
        return RangeError("K_Mesh:WeldPoints", false);
    if (a == b) {
        PrintScriptError("K_Mesh:WeldPoints - can't weld a point to itself");
        return false;
    }
    int32_t curveA = -1, positionA = -1, curveB = -1, positionB = -1;
    bool endA = FindOpenEnd(*fPoints[a], curveA, positionA);
    bool endB = FindOpenEnd(*fPoints[b], curveB, positionB);
    if (endA && endB && curveA == curveB) {
        if (fCurves[curveA]->GetNumPoints() == 2)
            return false;
        WeldEndsOfOneCurve(a, b, curveA, positionA);
    } else if (endA && endB) {
        JoinCurves(a, b, curveA, positionA, curveB, positionB, frame);
    } else {
        K_Point& moving = *fPoints[a];
        while (moving.GetNumCurves() > 0)
            MoveMembership(moving, 0, b);
        DeletePoint(a);
    }
    RemoveInvalidElements();
    return true;
}

// The curve closes and a goes; the segments at a become the closing segment. When a is the first
// point, the first segment is renamed first so that it becomes that closing segment.
void K_Mesh::WeldEndsOfOneCurve(int32_t a, int32_t b, int32_t curveIndex, int32_t positionA)
{
    K_Curve& curve = *fCurves[curveIndex];
    if (positionA == 0) {
        for (int32_t j = 0; j < fNumShapes; ++j)
            fShapes[j]->ReplaceEdge(curveIndex, 0, curveIndex, curve.GetNumPoints() - 1);
    }
    K_Point& moving = *fPoints[a];
    for (int32_t k = 0; k < moving.GetNumCurves();) {
        if (moving.fCurveIDs[k] == curveIndex && moving.fCurvePositions[k] == positionA)
            ++k;
        else
            MoveMembership(moving, k, b);
    }
    curve.fClosed = true;
    DeletePoint(a);
}

// One new curve takes b's curve ordered so that b comes last, then a's curve going away from a;
// the shapes' edges follow. The joined points keep their curvature at the frame only.
void K_Mesh::JoinCurves(int32_t a, int32_t b, int32_t curveA, int32_t positionA, int32_t curveB, int32_t positionB,
                        int32_t frame)
{
    K_Point& moving = *fPoints[a];
    while (moving.GetNumCurves() > 0)
        MoveMembership(moving, 0, b);
    const K_Curve& first = *fCurves[curveB];
    const K_Curve& second = *fCurves[curveA];
    K_Curve& joined = *AddCurve();
    int32_t joinedIndex = fNumCurves - 1;
    auto moveEdges = [this, joinedIndex](int32_t curveIndex, int32_t segment, int32_t joinedSegment) {
        for (int32_t s = 0; s < fNumShapes; ++s) {
            K_Shape& shape = *fShapes[s];
            for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
                if (shape.fEdgeCurveIDs[e] == curveIndex && shape.fEdgeSegmentIDs[e] == segment) {
                    shape.fEdgeCurveIDs[e] = joinedIndex;
                    shape.fEdgeSegmentIDs[e] = joinedSegment;
                }
            }
        }
    };
    int32_t countB = first.GetNumPoints();
    int32_t countA = second.GetNumPoints();
    bool upward = positionB != 0;
    for (int32_t v = 0; v < countB; ++v) {
        int32_t j = upward ? v : countB - 1 - v;
        moveEdges(curveB, upward ? j : j - 1, v);
        AppendJoinedPoint(joined, first, j, frame);
    }
    bool downward = positionA != 0;
    for (int32_t v = countB; v < countB + countA - 1; ++v) {
        int32_t j = downward ? countA - 2 - (v - countB) : 1 + (v - countB);
        moveEdges(curveA, downward ? j : j - 1, v - 1);
        AppendJoinedPoint(joined, second, j, frame);
    }
    DeletePoint(a);
    DeleteCurve(std::max(curveA, curveB));
    DeleteCurve(std::min(curveA, curveB));
}

void K_Mesh::AppendJoinedPoint(K_Curve& joined, const K_Curve& source, int32_t sourcePosition, int32_t frame)
{
    float curvature = source.fCurvature[sourcePosition]->GetValue(frame);
    int32_t position = joined.GetNumPoints();
    joined.AddPoint(PointOrNull(source.fPointIDs[sourcePosition]), position, frame);
    joined.SetCurvature(position, curvature, frame);
}

void K_Mesh::DeleteEdge(int32_t curveIndex, int32_t segment, int32_t frame)
{
    K_Curve* curve = CurveOrNull(curveIndex);
    if (!curve || segment < 0 || segment >= curve->GetNumPoints())
        return RangeError("K_Mesh:DeleteEdge");
    for (int32_t j = fNumShapes - 1; j >= 0; --j) {
        if (fShapes[j]->ContainsEdge(curveIndex, segment))
            DeleteShape(j);
    }
    int32_t count = curve->GetNumPoints();
    if (segment + 1 == count) {
        curve->fClosed = false;
        return;
    }
    for (int32_t j = fNumShapes - 1; j >= 0; --j) {
        if (HasEdgeOn(*fShapes[j], curveIndex))
            DeleteShape(j);
    }
    if (curve->fClosed) {
        RotateClosedCurve(curveIndex, segment + 1);
        curve->fClosed = false;
        RemoveInvalidElements();
        return;
    }
    // On a two-point curve the only segment is both the first and the last: both points
    // leave and the curve goes.
    bool endDropped = false;
    if (count == segment + 2) {
        if (K_Point* last = PointOrNull(curve->fPointIDs[count - 1]))
            RemoveMembership(*last, curveIndex, count - 1);
        curve->DeletePoint(count - 1);
        endDropped = true;
    }
    if (segment == 0) {
        if (K_Point* first = PointOrNull(curve->fPointIDs[0]))
            RemoveMembership(*first, curveIndex, 0);
        curve->DeletePoint(0);
        LowerPositionsAbove(curveIndex, 0);
        if (curve->GetNumPoints() < 2)
            DeleteCurve(curveIndex);
        endDropped = true;
    }
    if (!endDropped)
        SplitOpenCurve(curveIndex, segment, frame);
    RemoveInvalidElements();
}

void K_Mesh::RotateClosedCurve(int32_t curveIndex, int32_t newStart)
{
    K_Curve& curve = *fCurves[curveIndex];
    int32_t count = curve.GetNumPoints();
    int32_t shift = newStart % count;
    std::rotate(curve.fPointIDs.begin(), curve.fPointIDs.begin() + shift, curve.fPointIDs.begin() + count);
    std::rotate(curve.fSegmentOn.begin(), curve.fSegmentOn.begin() + shift, curve.fSegmentOn.begin() + count);
    std::rotate(curve.fCurvature.begin(), curve.fCurvature.begin() + shift, curve.fCurvature.begin() + count);
    for (int32_t k = 0; k < fNumPoints; ++k) {
        K_Point& point = *fPoints[k];
        for (int32_t m = 0; m < point.GetNumCurves(); ++m) {
            if (point.fCurveIDs[m] == curveIndex)
                point.fCurvePositions[m] = (point.fCurvePositions[m] - shift + count) % count;
        }
    }
    curve.InvalidateLength();
}

// The positions after the segment move to a new curve. Their curvatures keep the value at the
// frame, keyed there alone, as the points of joined curves do: a key at the frame over a reset
// channel would otherwise leave the value 0 at frame 0.
void K_Mesh::SplitOpenCurve(int32_t curveIndex, int32_t segment, int32_t frame)
{
    K_Curve& curve = *fCurves[curveIndex];
    K_Curve& split = *AddCurve();
    int32_t splitIndex = fNumCurves - 1;
    int32_t count = curve.GetNumPoints();
    for (int32_t p = segment + 1; p < count; ++p) {
        int32_t v = split.GetNumPoints();
        if (v == split.Capacity())
            split.GrowArrays(std::max(split.Capacity(), 1));
        split.fPointIDs[v] = curve.fPointIDs[p];
        split.fSegmentOn[v] = curve.fSegmentOn[p];
        AnimVal& channel = *split.fCurvature[v];
        channel.Clear(0);
        channel.SetValue(frame, curve.fCurvature[p]->GetValue(frame));
        if (frame != 0)
            channel.DeleteKey(0);
        split.fNumPoints++;
        if (K_Point* point = PointOrNull(curve.fPointIDs[p])) {
            for (int32_t m = 0; m < point->GetNumCurves(); ++m) {
                if (point->fCurveIDs[m] == curveIndex && point->fCurvePositions[m] == p) {
                    point->fCurveIDs[m] = splitIndex;
                    point->fCurvePositions[m] = v;
                }
            }
        }
    }
    split.InvalidateLength();
    for (int32_t p = count - 1; p > segment; --p)
        curve.DeletePoint(p);
}

// The first position and the last two are never removed. Which points go is decided in one
// pass as the curve would shrink (the test looks at the three points before the next one kept);
// they then go together when nothing but this curve refers to them, since deleting one at a
// time renumbers every later point and made a long curve's simplification quadratic.
void K_Mesh::SimplifyCurve(int32_t curveIndex, float angle)
{
    K_Curve* curve = CurveOrNull(curveIndex);
    if (!curve)
        return RangeError("K_Mesh:SimplifyCurve");
    if (curve->GetNumPoints() < 4)
        return;
    const std::vector<int32_t> kept = SimplifiedPositions(*curve, std::cos(angle));
    if (static_cast<int32_t>(kept.size()) == curve->GetNumPoints())
        return;
    if (RemoveCurvePositions(curveIndex, kept))
        return;
    // Junctions, shapes or groups take part: one deletion after the other, in the same order.
    std::vector<int32_t> doomed;
    for (int32_t p = 0, k = 0; p < curve->GetNumPoints(); ++p) {
        if (k < static_cast<int32_t>(kept.size()) && kept[static_cast<size_t>(k)] == p)
            ++k;
        else
            doomed.push_back(p);
    }
    int32_t removed = 0;
    for (int32_t p : doomed) {
        DeletePoint(curve->fPointIDs[static_cast<size_t>(p - removed)]);
        ++removed;
        // Deleting a junction can take the curve's neighbours along, never this curve,
        // which keeps three points or more.
        if (GetCurveID(curve) < 0)
            return;
    }
}

std::vector<int32_t> K_Mesh::SimplifiedPositions(const K_Curve& curve, float threshold) const
{
    const int32_t count = curve.GetNumPoints();
    std::vector<int32_t> kept = {0, 1, 2};
    kept.reserve(static_cast<size_t>(count));
    auto position = [&curve](int32_t p) { return PositionAt(curve, p); };
    QV_Vector2 a = (position(1) - position(0)).Norm();
    QV_Vector2 b = (position(2) - position(1)).Norm();
    for (int32_t next = 3; next < count; ++next) {
        const size_t size = kept.size();
        const int32_t middle = kept[size - 2];
        const QV_Vector2 c = (position(next) - position(kept[size - 1])).Norm();
        if (curve.GetCurvature(middle)->Value() > 0.002f && a.Dot(b) > threshold && b.Dot(c) > threshold
            && curve.IsSegmentSelected(next)) {
            a = (position(kept[size - 1]) - position(kept[size - 3])).Norm();
            b = c;
            kept.erase(kept.end() - 2);
        } else {
            a = b;
            b = c;
        }
        kept.push_back(next);
    }
    return kept;
}

bool K_Mesh::RemoveCurvePositions(int32_t curveIndex, const std::vector<int32_t>& kept)
{
    K_Curve& curve = *fCurves[static_cast<size_t>(curveIndex)];
    const int32_t count = curve.GetNumPoints();
    std::vector<uint8_t> keep(static_cast<size_t>(count), 0);
    for (int32_t p : kept)
        keep[static_cast<size_t>(p)] = 1;
    // The marks cover the points from the first that goes on: a curve just built lies at the
    // end of the mesh, and marks over the whole mesh would cost its size for every curve.
    int32_t firstDoomed = fNumPoints;
    for (int32_t p = 0; p < count; ++p) {
        const int32_t id = curve.fPointIDs[static_cast<size_t>(p)];
        if (keep[static_cast<size_t>(p)])
            continue;
        if (id < 0 || id >= fNumPoints || fPoints[static_cast<size_t>(id)]->GetNumCurves() != 1)
            return false;
        firstDoomed = std::min(firstDoomed, id);
    }
    std::vector<uint8_t> marks(static_cast<size_t>(fNumPoints - firstDoomed), 0);
    auto doomed = [&marks, firstDoomed](int32_t id) -> uint8_t& {
        return marks[static_cast<size_t>(id - firstDoomed)];
    };
    for (int32_t p = 0; p < count; ++p) {
        if (!keep[static_cast<size_t>(p)])
            doomed(curve.fPointIDs[static_cast<size_t>(p)]) = 1;
    }
    for (int32_t j = 0; j < fNumShapes; ++j) {
        const std::vector<int32_t>& curves = fShapes[static_cast<size_t>(j)]->fEdgeCurveIDs;
        if (std::find(curves.begin(), curves.end(), curveIndex) != curves.end())
            return false;
    }
    for (int32_t g = 0; g < fNumGroups; ++g) {
        for (int32_t id : fGroups[static_cast<size_t>(g)]->fPointIDs) {
            if (id >= firstDoomed && id < fNumPoints && doomed(id))
                return false;
        }
    }

    // The curve closes its gaps; the channels of the points that go move past the count.
    int32_t to = 0;
    for (int32_t p = 0; p < count; ++p) {
        const size_t from = static_cast<size_t>(p);
        K_Point& point = *fPoints[static_cast<size_t>(curve.fPointIDs[from])];
        if (!keep[from]) {
            point.DeleteCurve(0);
            curve.fCurvature[from]->Clear(0);
            continue;
        }
        for (size_t m = 0; m < point.fCurveIDs.size(); ++m) {
            if (point.fCurveIDs[m] == curveIndex && point.fCurvePositions[m] == p)
                point.fCurvePositions[m] = to;
        }
        curve.fPointIDs[static_cast<size_t>(to)] = curve.fPointIDs[from];
        curve.fSegmentOn[static_cast<size_t>(to)] = curve.fSegmentOn[from];
        std::swap(curve.fCurvature[static_cast<size_t>(to)], curve.fCurvature[from]);
        ++to;
    }
    curve.fNumPoints = to;
    curve.InvalidateLength();
    if (curve.fNumPoints <= 2)
        curve.fClosed = false;

    // The points close their gaps too, and every reference to a later point follows it.
    const int32_t oldCount = fNumPoints;
    std::vector<int32_t> renumbered(static_cast<size_t>(fNumPoints - firstDoomed), -1);
    int32_t next = firstDoomed;
    for (int32_t i = firstDoomed; i < fNumPoints; ++i) {
        if (doomed(i)) {
            fPoints[static_cast<size_t>(i)].reset();
            continue;
        }
        renumbered[static_cast<size_t>(i - firstDoomed)] = next;
        if (next != i)
            fPoints[static_cast<size_t>(next)] = std::move(fPoints[static_cast<size_t>(i)]);
        ++next;
    }
    fNumPoints = next;
    for (int32_t k = firstDoomed; k < fNumPoints; ++k) {
        const K_Point& moved = *fPoints[static_cast<size_t>(k)];
        for (int32_t m = 0; m < moved.GetNumCurves(); ++m) {
            K_Curve* owner = CurveOrNull(moved.fCurveIDs[static_cast<size_t>(m)]);
            const int32_t position = moved.fCurvePositions[static_cast<size_t>(m)];
            if (owner && position >= 0 && position < owner->GetNumPoints())
                owner->fPointIDs[static_cast<size_t>(position)] = k;
        }
    }
    for (int32_t g = 0; g < fNumGroups; ++g) {
        for (int32_t& id : fGroups[static_cast<size_t>(g)]->fPointIDs) {
            if (id >= firstDoomed && id < oldCount)
                id = renumbered[static_cast<size_t>(id - firstDoomed)];
        }
    }
    RemoveInvalidElements();
    return true;
}

bool K_Mesh::ArePointsAdjacent(int32_t a, int32_t b) const
{
    if (a < 0 || a >= fNumPoints || b < 0 || b >= fNumPoints)
        return RangeError("K_Mesh:ArePointsAdjacent", false);
    const K_Point& first = *fPoints[a];
    const K_Point& second = *fPoints[b];
    for (int32_t m = 0; m < first.GetNumCurves(); ++m) {
        const K_Curve* curve = CurveOrNull(first.fCurveIDs[m]);
        if (!curve || curve->GetNumPoints() == 0)
            continue;
        int32_t count = curve->GetNumPoints();
        int32_t p = first.fCurvePositions[m];
        for (int32_t n = 0; n < second.GetNumCurves(); ++n) {
            if (second.fCurveIDs[n] != first.fCurveIDs[m])
                continue;
            int32_t q = second.fCurvePositions[n];
            if (curve->fClosed ? ((p + 1) % count == q || (q + 1) % count == p) : (p + 1 == q || q + 1 == p))
                return true;
        }
    }
    return false;
}

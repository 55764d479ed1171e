// K_Mesh: selections, moves from remembered positions, shape order and named point groups.
#include <algorithm>
#include <cmath>

#include "framework/core/application/rangeerror.h"
#include "framework/core/values/qv_boundingbox.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// Distances beyond this (squared) never count as close.
constexpr float kClosestLimit = 1000000.0f;

// Turns v about the origin by an angle in radians, so callers subtract their center first and add
// it back afterwards. With angle pi/2, (1, 0) becomes (0, 1).
QV_Vector2 Rotated(const QV_Vector2& v, float angle)
{
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    return QV_Vector2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Group names are stored without quotes, and AddGroup and DeleteGroup both look names up in this
// form. A null name becomes the empty name.
QV_String WithoutQuotes(const char* name)
{
    QV_String text(name ? name : "");
    text.RemoveChar('"');
    return text;
}

} // namespace

void K_Mesh::SelectNone()
{
    for (int32_t i = 0; i < fNumPoints; ++i)
        fPoints[i]->fSelected = false;
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[j]->fSelected = false;
}

void K_Mesh::SelectAll()
{
    for (int32_t i = 0; i < fNumPoints; ++i)
        fPoints[i]->fSelected = true;
}

void K_Mesh::SelectInverse()
{
    for (int32_t i = 0; i < fNumPoints; ++i)
        fPoints[i]->fSelected = !fPoints[i]->fSelected;
}

// Spreads the selection along curves that share points, pass by pass. If curve 1 is partly
// selected and shares a point with curve 0, the first pass skips curve 0 and fills curve 1, and
// the second pass reaches curve 0 through the shared point. Points are never deselected here, so
// the passes must end.
void K_Mesh::SelectConnected()
{
    bool selectedMore = true;
    while (selectedMore) {
        selectedMore = false;
        for (int32_t c = 0; c < fNumCurves; ++c) {
            K_Curve& curve = *fCurves[c];
            if (!curve.IsPartiallySelected())
                continue;
            for (int32_t p = 0; p < curve.GetNumPoints(); ++p) {
                K_Point* point = PointOrNull(curve.fPointIDs[p]);
                if (point && !point->fSelected) {
                    point->fSelected = true;
                    selectedMore = true;
                }
            }
        }
    }
}

void K_Mesh::SelectedBounds(QV_Vector2& lower, QV_Vector2& upper) const
{
    QV_BoundingBox box;
    for (int32_t i = 0; i < fNumPoints; ++i) {
        if (fPoints[i]->fSelected)
            box.Include(fPoints[i]->fPos);
    }
    lower = QV_Vector2(box.fMin.x, box.fMin.y);
    upper = QV_Vector2(box.fMax.x, box.fMax.y);
}

// The middle of the bounds, not the average of the points: selected points at x = 0, 0 and 10 give
// 5. The selection is tested first because the bounds of an empty selection have no useful middle.
QV_Vector2 K_Mesh::SelectedCenter() const
{
    bool any = false;
    for (int32_t i = 0; i < fNumPoints && !any; ++i)
        any = fPoints[i]->fSelected;
    if (!any)
        return QV_Vector2(0.0f, 0.0f);
    QV_Vector2 lower, upper;
    SelectedBounds(lower, upper);
    return (lower + upper) * 0.5f;
}

// Returns -1 when no point lies nearer than 1000 units, the root of kClosestLimit. The comparison
// is strict, so of two equally near points the lower index wins.
int32_t K_Mesh::ClosestPoint(const QV_Vector2& position, int32_t excludedIndex, int32_t lastIndex) const
{
    // lastIndex is inclusive. In a mesh of 5 points both -1 and 9 give an end of 4; in an empty
    // mesh the end is -1 and the loop does not run.
    int32_t end = lastIndex == -1 || lastIndex >= fNumPoints ? fNumPoints - 1 : lastIndex;
    int32_t closest = -1;
    float best = kClosestLimit;
    for (int32_t i = 0; i <= end; ++i) {
        if (i == excludedIndex)
            continue;
        float distance = (fPoints[i]->fPos - position).SquaredMag();
        if (distance < best) {
            best = distance;
            closest = i;
        }
    }
    return closest;
}

// Must run before a move begins. The transform methods compute from fTempPos, so repeated calls
// during one drag replace each other's result instead of adding up.
void K_Mesh::PrepMovePoints()
{
    for (int32_t i = 0; i < fNumPoints; ++i)
        fPoints[i]->fTempPos = fPoints[i]->fPos;
}

void K_Mesh::TranslatePoints(const QV_Vector2& offset)
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        if (point.fSelected)
            point.fPos = point.fTempPos + offset;
    }
}

void K_Mesh::ScalePoints(float scaleX, float scaleY, const QV_Vector2& center)
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        if (point.fSelected)
            point.fPos = QV_Vector2(scaleX * (point.fTempPos.x - center.x) + center.x,
                                    scaleY * (point.fTempPos.y - center.y) + center.y);
    }
}

void K_Mesh::RotatePoints(float angle, const QV_Vector2& center)
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        if (point.fSelected)
            point.fPos = Rotated(point.fTempPos - center, angle) + center;
    }
}

// Scales and rotates about the center, then moves. Point (2, 0) with center (1, 0), scaleX 2,
// angle pi/2 and offset (0, 3) goes through (2, 0) and (0, 2) to (1, 5).
void K_Mesh::TransformPoints(const QV_Vector2& offset, float scaleX, float scaleY, float angle,
                             const QV_Vector2& center)
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        if (!point.fSelected)
            continue;
        QV_Vector2 scaled(scaleX * (point.fTempPos.x - center.x), scaleY * (point.fTempPos.y - center.y));
        point.fPos = Rotated(scaled, angle) + center + offset;
    }
}

void K_Mesh::LowerShape(int32_t i, bool toBottom)
{
    if (i < 0 || i >= fNumShapes)
        return RangeError("K_Mesh:LowerShape");
    if (i == 0)
        return;
    // Rotating keeps the order of the shapes passed over: A B C D with i = 2 becomes C A B D. A
    // swap with index 0 would also move A.
    if (toBottom)
        std::rotate(fShapes.begin(), fShapes.begin() + i, fShapes.begin() + i + 1);
    else
        std::swap(fShapes[i], fShapes[i - 1]);
}

void K_Mesh::RaiseShape(int32_t i, bool toTop)
{
    if (i < 0 || i >= fNumShapes)
        return RangeError("K_Mesh:RaiseShape");
    if (i == fNumShapes - 1)
        return;
    // The range ends at fNumShapes rather than at the end of the array. A B C D with i = 1 becomes
    // A C D B.
    if (toTop)
        std::rotate(fShapes.begin() + i, fShapes.begin() + i + 1, fShapes.begin() + fNumShapes);
    else
        std::swap(fShapes[i], fShapes[i + 1]);
}

void K_Mesh::AddGroup(const char* name)
{
    // The slot must exist before the assignment by index at the end. Taking the maximum covers a
    // capacity of 0, where doubling alone would give no room.
    if (fNumGroups >= GroupCapacity())
        SetGroupCapacity(std::max(2 * GroupCapacity(), fNumGroups + 1));
    QV_String groupName = WithoutQuotes(name);
    auto group = std::make_unique<K_PointGroup>();
    group->fMesh = this;
    group->fName = groupName;
    for (int32_t i = 0; i < fNumPoints; ++i) {
        if (fPoints[i]->fSelected)
            group->AddPointID(i);
    }
    // An empty selection leaves an existing group of the same name as it was.
    if (group->GetNumPoints() == 0)
        return;
    // A group of the same name is replaced in its slot, so the group count and the other groups'
    // indices stay the same.
    for (int32_t g = 0; g < fNumGroups; ++g) {
        if (fGroups[g]->fName == groupName) {
            fGroups[g] = std::move(group);
            return;
        }
    }
    fGroups[fNumGroups++] = std::move(group);
}

void K_Mesh::SelectGroup(const char* name)
{
    for (int32_t g = 0; g < fNumGroups; ++g) {
        if (fGroups[g]->fName == (name ? name : "")) {
            SelectGroupAt(g);
            return;
        }
    }
}

// Adds to the current selection; a caller that wants just this group calls SelectNone first.
// Stored indices that yield no point are skipped.
void K_Mesh::SelectGroupAt(int32_t i)
{
    if (i < 0 || i >= fNumGroups)
        return RangeError("K_Mesh:SelectGroup");
    for (int32_t id : fGroups[i]->fPointIDs) {
        if (K_Point* point = PointOrNull(id))
            point->fSelected = true;
    }
}

void K_Mesh::DeleteGroup(const char* name)
{
    QV_String groupName = WithoutQuotes(name);
    for (int32_t g = 0; g < fNumGroups; ++g) {
        if (fGroups[g]->fName == groupName) {
            DeleteGroupAt(g);
            return;
        }
    }
}

void K_Mesh::DeleteGroupAt(int32_t i)
{
    if (i < 0 || i >= fNumGroups)
        return RangeError("K_Mesh:DeleteGroup");
    RemoveGroup(i);
}

// K_Mesh: element storage, lookups and capacities, deletion with renumbering, and clean-up.
#include "lib_kavo/geometry/k_mesh.h"

#include <algorithm>
#include <array>
#include <functional>

#include "framework/core/application/rangeerror.h"
#include "framework/core/application/velmoassert.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

constexpr int32_t kInitialPointCapacity = 16;
constexpr int32_t kInitialCurveCapacity = 2;
constexpr int32_t kInitialShapeCapacity = 2;
constexpr int32_t kInitialGroupCapacity = 2;

// From the last element down: the element asked for is most often the one just added, and a
// search from the front made building a mesh point by point quadratic in its size.
template <typename T>
int32_t IndexOf(const std::vector<std::unique_ptr<T>>& slots, int32_t count, const T* element)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        if (slots[i].get() == element)
            return i;
    }
    return -1;
}

template <typename T>
T* ElementAt(const std::vector<std::unique_ptr<T>>& slots, int32_t count, int32_t i, const char* where)
{
    VELMO_ASSERT(count <= static_cast<int32_t>(slots.size()));
    if (i < 0 || i >= count)
        return RangeError<T*>(where, nullptr);
    return slots[i].get();
}

template <typename T>
void Resize(std::vector<std::unique_ptr<T>>& slots, int32_t count, int32_t n)
{
    n = std::max(n, count);
    for (size_t i = count; i < slots.size(); ++i)
        slots[i].reset();
    slots.resize(n);
}

// Destroys the element at the index and moves the later ones down; the count is the caller's.
template <typename T>
void RemoveSlot(std::vector<std::unique_ptr<T>>& slots, int32_t count, int32_t i)
{
    VELMO_ASSERT(i >= 0 && i < count && count <= static_cast<int32_t>(slots.size()));
    slots[i].reset();
    for (int32_t k = i; k + 1 < count; ++k)
        slots[k] = std::move(slots[k + 1]);
}

// Destroys every element the test picks and closes the gaps in one pass, keeping the order of
// the rest; returns how many went. The count is the caller's.
template <typename T, typename Doomed>
int32_t RemoveSlotsWhere(std::vector<std::unique_ptr<T>>& slots, int32_t count, Doomed doomed)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (doomed(*slots[i]))
            slots[i].reset();
        else if (kept++ != i)
            slots[kept - 1] = std::move(slots[i]);
    }
    return count - kept;
}

// Removes the shape's edges whose curve index the test picks, keeping the order of the rest.
template <typename Doomed>
void RemoveEdgesOnCurves(K_Shape& shape, Doomed doomed)
{
    int32_t kept = 0;
    for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
        if (doomed(shape.fEdgeCurveIDs[e]))
            continue;
        shape.fEdgeCurveIDs[kept] = shape.fEdgeCurveIDs[e];
        shape.fEdgeSegmentIDs[kept] = shape.fEdgeSegmentIDs[e];
        shape.fEdgeFlags[kept] = shape.fEdgeFlags[e];
        kept++;
    }
    shape.fEdgeCurveIDs.resize(kept);
    shape.fEdgeSegmentIDs.resize(kept);
    shape.fEdgeFlags.resize(kept);
}

} // namespace

K_Mesh::K_Mesh()
    : fAutoCleanup(true),
      fLonePointPending(false),
      fCurveInterp(KavoGlobals::CurveInterpretation),
      fNumPoints(0),
      fNumCurves(0),
      fNumShapes(0),
      fNumGroups(0),
      fPoints(kInitialPointCapacity),
      fCurves(kInitialCurveCapacity),
      fShapes(kInitialShapeCapacity),
      fGroups(kInitialGroupCapacity),
      fCleaningUp(false)
{
}

K_Mesh::~K_Mesh()
{
    KavoObjectDestroyed(this, "K_Mesh");
    Empty();
}

void K_Mesh::Empty()
{
    for (std::unique_ptr<K_Shape>& shape : fShapes) {
        if (shape && KavoGlobals::NewShapeProperties == shape.get())
            KavoGlobals::NewShapeProperties = nullptr;
        shape.reset();
    }
    for (std::unique_ptr<K_PointGroup>& group : fGroups)
        group.reset();
    for (std::unique_ptr<K_Curve>& curve : fCurves)
        curve.reset();
    for (std::unique_ptr<K_Point>& point : fPoints)
        point.reset();
    fNumShapes = 0;
    fNumGroups = 0;
    fNumCurves = 0;
    fNumPoints = 0;
}

K_Point* K_Mesh::GetPoint(int32_t i) const { return ElementAt(fPoints, fNumPoints, i, "K_Mesh:Point"); }

K_Curve* K_Mesh::GetCurve(int32_t i) const { return ElementAt(fCurves, fNumCurves, i, "K_Mesh:Curve"); }

K_Shape* K_Mesh::GetShape(int32_t i) const { return ElementAt(fShapes, fNumShapes, i, "K_Mesh:Shape"); }

K_PointGroup* K_Mesh::GetGroup(int32_t i) const
{
    return ElementAt(fGroups, fNumGroups, i, "K_Mesh:Group");
}

K_Point* K_Mesh::PointOrNull(int32_t i) const { return i >= 0 && i < fNumPoints ? fPoints[i].get() : nullptr; }

K_Curve* K_Mesh::CurveOrNull(int32_t i) const { return i >= 0 && i < fNumCurves ? fCurves[i].get() : nullptr; }

int32_t K_Mesh::GetPointID(const K_Point* point) const { return IndexOf(fPoints, fNumPoints, point); }

int32_t K_Mesh::GetCurveID(const K_Curve* curve) const { return IndexOf(fCurves, fNumCurves, curve); }

int32_t K_Mesh::GetShapeID(const K_Shape* shape) const { return IndexOf(fShapes, fNumShapes, shape); }

int32_t K_Mesh::GetGroupID(const K_PointGroup* group) const { return IndexOf(fGroups, fNumGroups, group); }

void K_Mesh::SetPointCapacity(int32_t n)
{
    if (n != PointCapacity())
        Resize(fPoints, fNumPoints, n);
}

void K_Mesh::SetCurveCapacity(int32_t n)
{
    if (n != CurveCapacity())
        Resize(fCurves, fNumCurves, n);
}

void K_Mesh::ReserveShapes(int32_t n)
{
    if (n != ShapeCapacity())
        Resize(fShapes, fNumShapes, n);
}

void K_Mesh::SetGroupCapacity(int32_t n)
{
    if (n != GroupCapacity())
        Resize(fGroups, fNumGroups, n);
}

K_Curve* K_Mesh::AddCurve()
{
    if (fNumCurves >= CurveCapacity())
        SetCurveCapacity(std::max(2 * CurveCapacity(), fNumCurves + 1));
    fCurves[fNumCurves] = std::make_unique<K_Curve>();
    K_Curve* curve = fCurves[fNumCurves++].get();
    curve->fMesh = this;
    return curve;
}

K_Point* K_Mesh::NewPoint(const QV_Vector2& position, int32_t frame)
{
    if (fNumPoints > PointCapacity() - 4)
        SetPointCapacity(std::max(2 * PointCapacity(), fNumPoints + 1));
    fPoints[fNumPoints] = std::make_unique<K_Point>(frame);
    K_Point* point = fPoints[fNumPoints++].get();
    point->fMesh = this;
    point->fSelected = true;
    point->fPos = position;
    point->fAnimPos.SetValue(frame, position);
    if (frame != 0)
        point->fAnimPos.DeleteKey(0);
    return point;
}

void K_Mesh::DropLastPoint()
{
    fPoints[--fNumPoints].reset();
}

void K_Mesh::AddShape(K_Shape* shape)
{
    if (!shape)
        return;
    if (fNumShapes >= ShapeCapacity())
        ReserveShapes(std::max(2 * ShapeCapacity(), fNumShapes + 1));
    if (KavoGlobals::AutoNaming && shape->fName.IsEmpty())
        shape->fName.SetInt(fNumShapes + 1);
    shape->fMesh = this;
    fShapes[fNumShapes++].reset(shape);
}

void K_Mesh::DeleteShape(int32_t i)
{
    if (i < 0 || i >= fNumShapes)
        return RangeError("K_Mesh:DeleteShape");
    if (KavoGlobals::NewShapeProperties == fShapes[i].get())
        KavoGlobals::NewShapeProperties = nullptr;
    RemoveSlot(fShapes, fNumShapes, i);
    fNumShapes--;
}

void K_Mesh::DeletePoint(int32_t i)
{
    if (i < 0 || i >= fNumPoints)
        return RangeError("K_Mesh:DeletePoint");
    K_Point* point = fPoints[i].get();
    // Deleting a junction removes the filled regions around it.
    if (point->GetNumCurves() > 1) {
        for (int32_t m = 0; m < point->GetNumCurves(); ++m) {
            int32_t curveIndex = point->fCurveIDs[m];
            int32_t position = point->fCurvePositions[m];
            const K_Curve* curve = CurveOrNull(curveIndex);
            int64_t count = curve ? curve->GetNumPoints() : 0;
            for (int32_t j = fNumShapes - 1; j >= 0; --j) {
                const K_Shape* shape = fShapes[j].get();
                if (!shape->fFillAllowed)
                    continue;
                for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
                    int64_t segment = shape->fEdgeSegmentIDs[e];
                    if (shape->fEdgeCurveIDs[e] == curveIndex
                        && (position == segment || (count > 0 && position == (segment + 1) % count))) {
                        DeleteShape(j);
                        break;
                    }
                }
            }
        }
    }
    while (point->GetNumCurves() > 0) {
        int32_t curveIndex = point->fCurveIDs[0];
        int32_t position = point->fCurvePositions[0];
        K_Curve* curve = CurveOrNull(curveIndex);
        if (curve) {
            LowerPositionsAlong(curveIndex, position);
            for (int32_t j = 0; j < fNumShapes; ++j)
                fShapes[j]->AdjustEdgesForDelete(position, curveIndex);
            curve->DeletePoint(position);
        }
        point->DeleteCurve(0);
        if (curve && curve->GetNumPoints() <= 1)
            DeleteCurve(curveIndex);
    }
    for (int32_t g = 0; g < fNumGroups; ++g) {
        std::vector<int32_t>& ids = fGroups[g]->fPointIDs;
        auto first = std::find(ids.begin(), ids.end(), i);
        if (first != ids.end())
            ids.erase(first);
        for (int32_t& id : ids) {
            if (id > i)
                id--;
        }
    }
    RemoveSlot(fPoints, fNumPoints, i);
    fNumPoints--;
    for (int32_t k = i; k < fNumPoints; ++k) {
        const K_Point* moved = fPoints[k].get();
        for (int32_t m = 0; m < moved->GetNumCurves(); ++m) {
            K_Curve* curve = CurveOrNull(moved->fCurveIDs[m]);
            int32_t position = moved->fCurvePositions[m];
            if (curve && position >= 0 && position < curve->GetNumPoints())
                curve->fPointIDs[position] = k;
        }
    }
    RemoveInvalidElements();
}

void K_Mesh::LowerPositionsAlong(int32_t curveIndex, int32_t position)
{
    const K_Curve* curve = CurveOrNull(curveIndex);
    if (!curve)
        return;
    for (int32_t q = position + 1; q < curve->GetNumPoints(); ++q) {
        K_Point* later = PointOrNull(curve->fPointIDs[static_cast<size_t>(q)]);
        if (!later)
            continue;
        for (size_t m = 0; m < later->fCurveIDs.size(); ++m) {
            if (later->fCurveIDs[m] == curveIndex && later->fCurvePositions[m] == q) {
                later->fCurvePositions[m]--;
                break;
            }
        }
    }
}

void K_Mesh::LowerPositionsAbove(int32_t curveIndex, int32_t position)
{
    for (int32_t k = 0; k < fNumPoints; ++k) {
        K_Point& point = *fPoints[k];
        for (int32_t m = 0; m < point.GetNumCurves(); ++m) {
            if (point.fCurveIDs[m] == curveIndex && point.fCurvePositions[m] > position)
                point.fCurvePositions[m]--;
        }
    }
}

void K_Mesh::DeleteCurve(int32_t c)
{
    if (c < 0 || c >= fNumCurves)
        return RangeError("K_Mesh:DeleteCurve");
    for (int32_t j = 0; j < fNumShapes;) {
        K_Shape* shape = fShapes[j].get();
        for (int32_t e = shape->GetNumEdges() - 1; e >= 0; --e) {
            if (shape->fEdgeCurveIDs[e] == c)
                shape->DeleteEdge(e);
        }
        if (shape->GetNumEdges() == 0) {
            DeleteShape(j);
            continue;
        }
        ++j;
    }
    for (int32_t k = 0; k < fNumPoints; ++k) {
        K_Point& point = *fPoints[k];
        for (int32_t m = point.GetNumCurves() - 1; m >= 0; --m) {
            if (point.fCurveIDs[m] == c)
                point.DeleteCurve(m);
        }
    }
    const K_Curve* deleted = fCurves[c].get();
    for (int32_t k = 0; k < fNumCurves; ++k) {
        K_Curve& curve = *fCurves[k];
        // Nothing may keep pointing at the curve once it is gone.
        if (curve.fResolvedProfile == deleted)
            curve.fResolvedProfile = nullptr;
        if (curve.fProfileCurve == deleted)
            curve.fProfileCurve = nullptr;
    }
    RemoveSlot(fCurves, fNumCurves, c);
    fNumCurves--;
    for (int32_t j = 0; j < fNumShapes; ++j) {
        for (int32_t& curveIndex : fShapes[j]->fEdgeCurveIDs) {
            if (curveIndex > c)
                curveIndex--;
        }
    }
    for (int32_t k = 0; k < fNumPoints; ++k) {
        for (int32_t& curveIndex : fPoints[k]->fCurveIDs) {
            if (curveIndex > c)
                curveIndex--;
        }
    }
    for (int32_t k = 0; k < fNumCurves; ++k) {
        K_Curve& curve = *fCurves[k];
        if (curve.fProfileLayerID != -1)
            continue;
        if (curve.fProfileCurveID == c)
            curve.fProfileCurveID = -1;
        else if (curve.fProfileCurveID > c)
            curve.fProfileCurveID--;
    }
}

void K_Mesh::RemoveGroup(int32_t i)
{
    RemoveSlot(fGroups, fNumGroups, i);
    fNumGroups--;
}

// The steps repeat until a whole pass finds nothing, so that what one step leaves behind (a
// point whose last curve another step deleted) goes too. Deletions made meanwhile do not start
// a clean-up of their own: a long run of broken elements must not nest one call per element.
void K_Mesh::RemoveInvalidElements()
{
    if (!fAutoCleanup || fCleaningUp)
        return;
    fCleaningUp = true;
    bool changed;
    do {
        changed = false;
        while (RemovePointsWithoutCurves())
            changed = true;
        while (RemoveShortCurves())
            changed = true;
        while (RemoveEmptyShapes())
            changed = true;
        while (RemoveBrokenGroups())
            changed = true;
    } while (changed);
    fCleaningUp = false;
}

// Points on no curve are usually removed all at once: nothing else refers to them unless a group
// does, so the indices above each only fall by the number removed below them, exactly as when
// they are deleted one after the other. A group holding one of them keeps the one-by-one way,
// whose first-occurrence rule it depends on.
bool K_Mesh::RemovePointsWithoutCurves()
{
    std::vector<int32_t> removedBelow(fNumPoints + 1, 0);
    int32_t first = -1;
    for (int32_t i = 0; i < fNumPoints; ++i) {
        bool orphan = fPoints[i]->GetNumCurves() == 0;
        if (orphan && first < 0)
            first = i;
        removedBelow[i + 1] = removedBelow[i] + (orphan ? 1 : 0);
    }
    if (first < 0)
        return false;
    auto isOrphan = [&](int32_t id) { return id >= 0 && id < fNumPoints && removedBelow[id + 1] > removedBelow[id]; };
    for (int32_t g = 0; g < fNumGroups; ++g) {
        const std::vector<int32_t>& ids = fGroups[g]->fPointIDs;
        if (std::any_of(ids.begin(), ids.end(), isOrphan)) {
            DeletePoint(first);
            return true;
        }
    }
    auto renumber = [&](int32_t& id) {
        if (id >= 0)
            id -= removedBelow[std::min(id, fNumPoints)];
    };
    for (int32_t c = 0; c < fNumCurves; ++c) {
        K_Curve& curve = *fCurves[c];
        for (int32_t p = 0; p < curve.GetNumPoints(); ++p)
            renumber(curve.fPointIDs[p]);
    }
    for (int32_t g = 0; g < fNumGroups; ++g) {
        for (int32_t& id : fGroups[g]->fPointIDs)
            renumber(id);
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < fNumPoints; ++i) {
        if (fPoints[i]->GetNumCurves() == 0)
            fPoints[i].reset();
        else if (kept++ != i)
            fPoints[kept - 1] = std::move(fPoints[i]);
    }
    fNumPoints = kept;
    return true;
}

// The short curves all go in one pass, which leaves what deleting them one after the other
// (DeleteCurve, lowest first) leaves: their edges, memberships and profile links go, shapes left
// without edges go, and every index above one of them falls by the number removed below it. A
// read block may hold a long run of them, and each deletion on its own walks the whole mesh.
bool K_Mesh::RemoveShortCurves()
{
    std::vector<int32_t> removedBelow(fNumCurves + 1, 0);
    for (int32_t c = 0; c < fNumCurves; ++c)
        removedBelow[c + 1] = removedBelow[c] + (fCurves[c]->GetNumPoints() <= 1 ? 1 : 0);
    if (removedBelow[fNumCurves] == 0)
        return false;
    auto isShort = [&](int32_t c) { return c >= 0 && c < fNumCurves && removedBelow[c + 1] > removedBelow[c]; };
    auto renumber = [&](int32_t& c) {
        if (c >= 0)
            c -= removedBelow[std::min(c, fNumCurves)];
    };
    for (int32_t j = 0; j < fNumShapes; ++j) {
        RemoveEdgesOnCurves(*fShapes[j], isShort);
        for (int32_t& curveIndex : fShapes[j]->fEdgeCurveIDs)
            renumber(curveIndex);
    }
    fNumShapes -= RemoveSlotsWhere(fShapes, fNumShapes, [](K_Shape& shape) {
        if (shape.GetNumEdges() > 0)
            return false;
        if (KavoGlobals::NewShapeProperties == &shape)
            KavoGlobals::NewShapeProperties = nullptr;
        return true;
    });
    for (int32_t k = 0; k < fNumPoints; ++k) {
        K_Point& point = *fPoints[k];
        for (int32_t m = point.GetNumCurves() - 1; m >= 0; --m) {
            if (isShort(point.fCurveIDs[m]))
                point.DeleteCurve(m);
        }
        for (int32_t& curveIndex : point.fCurveIDs)
            renumber(curveIndex);
    }
    std::vector<const K_Curve*> doomed;
    for (int32_t c = 0; c < fNumCurves; ++c) {
        if (isShort(c))
            doomed.push_back(fCurves[c].get());
    }
    std::sort(doomed.begin(), doomed.end(), std::less<const K_Curve*>());
    auto isDoomed = [&doomed](const K_Curve* curve) {
        return std::binary_search(doomed.begin(), doomed.end(), curve, std::less<const K_Curve*>());
    };
    for (int32_t c = 0; c < fNumCurves; ++c) {
        K_Curve& curve = *fCurves[c];
        // Nothing may keep pointing at a curve once it is gone.
        if (isDoomed(curve.fResolvedProfile))
            curve.fResolvedProfile = nullptr;
        if (isDoomed(curve.fProfileCurve))
            curve.fProfileCurve = nullptr;
        if (curve.fProfileLayerID != -1)
            continue;
        if (isShort(curve.fProfileCurveID))
            curve.fProfileCurveID = -1;
        else
            renumber(curve.fProfileCurveID);
    }
    fNumCurves -= RemoveSlotsWhere(fCurves, fNumCurves, [](K_Curve& curve) { return curve.GetNumPoints() <= 1; });
    return true;
}

// Whether a shape goes depends on the shape alone, so the empty ones all go in one pass, as one
// after the other they would.
bool K_Mesh::RemoveEmptyShapes()
{
    int32_t removed = RemoveSlotsWhere(fShapes, fNumShapes, [](K_Shape& shape) {
        if (shape.GetNumEdges() > 0 && !(shape.fHasFill && shape.GetNumEdges() == 1))
            return false;
        if (KavoGlobals::NewShapeProperties == &shape)
            KavoGlobals::NewShapeProperties = nullptr;
        return true;
    });
    fNumShapes -= removed;
    return removed > 0;
}

// Likewise for groups: whether one is broken depends on it and the point count alone.
bool K_Mesh::RemoveBrokenGroups()
{
    int32_t removed = RemoveSlotsWhere(fGroups, fNumGroups, [this](K_PointGroup& group) {
        const std::vector<int32_t>& ids = group.fPointIDs;
        return ids.empty()
            || std::any_of(ids.begin(), ids.end(), [this](int32_t id) { return id < 0 || id >= fNumPoints; });
    });
    fNumGroups -= removed;
    return removed > 0;
}

void K_Mesh::ResolveProfileCurves(KavoDoc* document)
{
    for (int32_t c = 0; c < fNumCurves; ++c)
        fCurves[c]->fResolvedProfile = fCurves[c]->GetProfileCurve(document);
}

bool K_Mesh::BlockReferencesValid(int32_t pointBase, int32_t pointEnd, int32_t curveBase, int32_t curveEnd) const
{
    if (pointBase < 0 || curveBase < 0 || pointEnd > PointCapacity() || curveEnd > CurveCapacity())
        return false;
    for (int32_t i = pointBase; i < pointEnd; ++i) {
        const K_Point* point = fPoints[i].get();
        if (!point)
            return false;
        for (int32_t m = 0; m < point->GetNumCurves(); ++m) {
            int32_t c = point->fCurveIDs[m];
            int32_t p = point->fCurvePositions[m];
            if (c < 0 || c >= curveEnd || !fCurves[c] || p < 0 || p >= fCurves[c]->fNumPoints
                || fCurves[c]->fPointIDs[p] != i)
                return false;
        }
    }
    // The memberships in the curves checked, sorted once: a point may lie on thousands of curves,
    // and searching its list for every position of every curve would cost their product.
    std::vector<std::array<int32_t, 3>> memberships;
    for (int32_t i = 0; i < pointEnd; ++i) {
        const K_Point* point = fPoints[i].get();
        for (int32_t m = 0; point && m < point->GetNumCurves(); ++m) {
            int32_t c = point->fCurveIDs[m];
            if (c >= curveBase && c < curveEnd)
                memberships.push_back({i, c, point->fCurvePositions[m]});
        }
    }
    std::sort(memberships.begin(), memberships.end());
    for (int32_t c = curveBase; c < curveEnd; ++c) {
        const K_Curve* curve = fCurves[c].get();
        if (!curve)
            return false;
        for (int32_t p = 0; p < curve->fNumPoints; ++p) {
            int32_t i = curve->fPointIDs[p];
            if (i < 0 || i >= pointEnd || !fPoints[i]
                || !std::binary_search(memberships.begin(), memberships.end(), std::array<int32_t, 3>{i, c, p}))
                return false;
        }
    }
    return true;
}

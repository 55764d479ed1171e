// kavo_v4::K_Mesh: the clean-up after reading and before writing, and the deletion of one point
// or curve. The clean-up deletes in passes, each over the whole mesh, with the result of
// deleting the first offending record again and again.
#include <algorithm>

#include "legacy/mesh/k_mesh.h"

namespace kavo_v4 {

namespace {

// Keeps the records whose newIndex is 0 or more, in order, and frees the others.
template <typename T>
void Compact(std::vector<std::unique_ptr<T>>& records, int32_t& count, const std::vector<int32_t>& newIndex)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (newIndex[static_cast<size_t>(i)] >= 0)
            records[static_cast<size_t>(kept++)] = std::move(records[static_cast<size_t>(i)]);
    }
    for (int32_t i = kept; i < count; ++i)
        records[static_cast<size_t>(i)].reset();
    count = kept;
}

// The index each kept record moves to, -1 for a deleted one; false when nothing is deleted.
template <typename Deleted>
bool Renumbering(int32_t count, Deleted deleted, std::vector<int32_t>& newIndex)
{
    newIndex.assign(static_cast<size_t>(count), -1);
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!deleted(i))
            newIndex[static_cast<size_t>(i)] = next++;
    }
    return next < count;
}

} // namespace

void K_Mesh::CleanUp()
{
    RemovePointsWithoutCurves();
    // Curves taken away can leave points on no curve; points taken away leave every curve whole.
    if (RemoveShortCurves())
        RemovePointsWithoutCurves();
    RemoveBrokenShapes();
    RemoveBrokenGroups();
}

bool K_Mesh::RemovePointsWithoutCurves()
{
    std::vector<int32_t> newIndex;
    if (!Renumbering(fNumPoints, [this](int32_t p) { return fPoints[static_cast<size_t>(p)]->NumMemberships() == 0; },
                     newIndex))
        return false;
    RenumberPoints(newIndex);
    Compact(fPoints, fNumPoints, newIndex);
    return true;
}

bool K_Mesh::RemoveShortCurves()
{
    std::vector<int32_t> newIndex;
    if (!Renumbering(fNumCurves, [this](int32_t c) { return fCurves[static_cast<size_t>(c)]->NumPoints() < 2; },
                     newIndex))
        return false;
    std::vector<int32_t> shapeIndex;
    Renumbering(
        fNumShapes,
        [this, &newIndex](int32_t s) {
            for (int32_t curve : fShapes[static_cast<size_t>(s)]->fEdgeCurves) {
                if (newIndex[static_cast<size_t>(curve)] < 0)
                    return true;
            }
            return false;
        },
        shapeIndex);
    Compact(fShapes, fNumShapes, shapeIndex);
    RenumberCurves(newIndex);
    Compact(fCurves, fNumCurves, newIndex);
    return true;
}

void K_Mesh::RemoveBrokenShapes()
{
    std::vector<int32_t> newIndex;
    Renumbering(
        fNumShapes,
        [this](int32_t s) {
            const K_Shape& shape = *fShapes[static_cast<size_t>(s)];
            return shape.NumEdges() == 0 || (shape.fHasFill && shape.NumEdges() < 2);
        },
        newIndex);
    Compact(fShapes, fNumShapes, newIndex);
}

void K_Mesh::RemoveBrokenGroups()
{
    std::vector<int32_t> newIndex;
    Renumbering(
        fNumGroups,
        [this](int32_t g) {
            const std::vector<int32_t>& ids = fGroups[static_cast<size_t>(g)]->fPointIDs;
            return ids.empty() ||
                   std::any_of(ids.begin(), ids.end(), [this](int32_t id) { return id < 0 || id >= fNumPoints; });
        },
        newIndex);
    Compact(fGroups, fNumGroups, newIndex);
}

// The deleted points lie on no curve, so only the curves' own indices and the groups change. A
// group loses the first occurrence of each deleted point; its other indices move down past the
// deleted points below them.
void K_Mesh::RenumberPoints(const std::vector<int32_t>& newIndex)
{
    for (int32_t c = 0; c < fNumCurves; ++c) {
        for (int32_t& id : fCurves[static_cast<size_t>(c)]->fPointIDs)
            id = newIndex[static_cast<size_t>(id)];
    }
    std::vector<int32_t> below(newIndex.size() + 1, 0);
    for (size_t p = 0; p < newIndex.size(); ++p)
        below[p + 1] = below[p] + (newIndex[p] < 0 ? 1 : 0);
    // Marks of the deleted points a group has lost, cleared after each group.
    std::vector<bool> removed(newIndex.size(), false);
    for (int32_t g = 0; g < fNumGroups; ++g) {
        std::vector<int32_t>& ids = fGroups[static_cast<size_t>(g)]->fPointIDs;
        std::vector<int32_t> kept;
        std::vector<int32_t> lost;
        for (int32_t id : ids) {
            const bool inside = id >= 0 && id < static_cast<int32_t>(newIndex.size());
            if (inside && newIndex[static_cast<size_t>(id)] < 0 && !removed[static_cast<size_t>(id)]) {
                removed[static_cast<size_t>(id)] = true;
                lost.push_back(id);
                continue;
            }
            if (id >= 0)
                id -= below[std::min(static_cast<size_t>(id), newIndex.size())];
            kept.push_back(id);
        }
        ids = kept;
        for (int32_t id : lost)
            removed[static_cast<size_t>(id)] = false;
    }
}

// Memberships of deleted curves go; the shapes that used them are gone already.
void K_Mesh::RenumberCurves(const std::vector<int32_t>& newIndex)
{
    for (int32_t p = 0; p < fNumPoints; ++p) {
        K_Point& point = *fPoints[static_cast<size_t>(p)];
        size_t kept = 0;
        for (size_t m = 0; m < point.fCurveIDs.size(); ++m) {
            const int32_t curve = newIndex[static_cast<size_t>(point.fCurveIDs[m])];
            if (curve < 0)
                continue;
            point.fCurveIDs[kept] = curve;
            point.fCurvePositions[kept] = point.fCurvePositions[m];
            ++kept;
        }
        point.fCurveIDs.resize(kept);
        point.fCurvePositions.resize(kept);
    }
    for (int32_t s = 0; s < fNumShapes; ++s) {
        for (int32_t& curve : fShapes[static_cast<size_t>(s)]->fEdgeCurves)
            curve = newIndex[static_cast<size_t>(curve)];
    }
}

void K_Mesh::DeletePoint(int32_t index)
{
    if (index < 0 || index >= fNumPoints)
        return;
    K_Point& point = *fPoints[static_cast<size_t>(index)];
    while (point.NumMemberships() > 0) {
        const int32_t c = point.fCurveIDs[0];
        const int32_t k = point.fCurvePositions[0];
        for (int32_t p = 0; p < fNumPoints; ++p) {
            K_Point& other = *fPoints[static_cast<size_t>(p)];
            for (size_t m = 0; m < other.fCurveIDs.size(); ++m) {
                if (other.fCurveIDs[m] == c && other.fCurvePositions[m] > k)
                    --other.fCurvePositions[m];
            }
        }
        for (int32_t s = 0; s < fNumShapes; ++s)
            fShapes[static_cast<size_t>(s)]->RemovePointEdges(c, k);
        fCurves[static_cast<size_t>(c)]->RemovePoint(k);
        point.fCurveIDs.erase(point.fCurveIDs.begin());
        point.fCurvePositions.erase(point.fCurvePositions.begin());
        if (fCurves[static_cast<size_t>(c)]->NumPoints() < 2)
            DeleteCurve(c);
    }
    std::vector<int32_t> newIndex;
    Renumbering(fNumPoints, [index](int32_t p) { return p == index; }, newIndex);
    RenumberPoints(newIndex);
    Compact(fPoints, fNumPoints, newIndex);
}

void K_Mesh::DeleteCurve(int32_t index)
{
    if (index < 0 || index >= fNumCurves)
        return;
    std::vector<int32_t> shapeIndex;
    Renumbering(fNumShapes, [this, index](int32_t s) { return fShapes[static_cast<size_t>(s)]->UsesCurve(index); },
                shapeIndex);
    Compact(fShapes, fNumShapes, shapeIndex);
    std::vector<int32_t> newIndex;
    Renumbering(fNumCurves, [index](int32_t c) { return c == index; }, newIndex);
    RenumberCurves(newIndex);
    Compact(fCurves, fNumCurves, newIndex);
}

} // namespace kavo_v4

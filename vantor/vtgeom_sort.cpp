// The drawing batches of VTGeom: polygons sorted by drawing state into quads, triangles, larger
// polygons, lines and point sets, each cut into runs of equal state.
//
// The sort records live in storage of each call, so geometries may be sorted on several threads
// at once; each geometry's own batches and cursor are its alone.
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"
#include "vantor/vtelemrec.h"
#include "vantor/vtmaterial.h"

#include <algorithm>
#include <cstring>

namespace {

// Sort key ascending, then material key descending.
bool DrawnBefore(const VTElemRec& a, const VTElemRec& b)
{
    return a.fSortKey < b.fSortKey || (a.fSortKey == b.fSortKey && a.fMaterialKey > b.fMaterialKey);
}

int32_t Shifted(int value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << 16);
}

// Corners per polygon kept in the batch's vertex index list.
int CornersKept(VTGeom::BatchKind kind)
{
    return kind == VTGeom::kQuadBatch ? 4 : kind == VTGeom::kTriangleBatch ? 3 : 0;
}

} // namespace

const int32_t* VTGeom::BatchPolygons(BatchKind kind) const
{
    const int32_t* lists[kBatchKinds] = {fQuadPolygons, fTrianglePolygons, fPolygonList, fLineList, fPointList};
    return lists[kind];
}

const int32_t* VTGeom::BatchVertexIndices(BatchKind kind) const
{
    return kind == kQuadBatch ? fQuadIndices : kind == kTriangleBatch ? fTriangleIndices : nullptr;
}

// The batch polygon p belongs in, or -1 for none.
int VTGeom::BatchKindOf(int p) const
{
    const ELEMENT* e = fGeom->Element(p);
    int kind = ELEM_Kind(e), count = ELEM_Count(e);
    if (kind < ELEM_FACE || kind > ELEM_POINTS || count < 2)
        return -1;
    if (kind == ELEM_LINE)
        return kLineBatch;
    if (kind == ELEM_POINTS)
        return kPointBatch;
    return count == 4 ? kQuadBatch : count == 3 ? kTriangleBatch : count > 4 ? kPolygonBatch : -1;
}

void VTGeom::ClearBatches()
{
    for (int32_t** list : {&fQuadIndices, &fTriangleIndices, &fPolygonList, &fLineList, &fPointList, &fQuadPolygons,
                           &fTrianglePolygons}) {
        MEM_Free(*list);
        *list = nullptr;
    }
    for (int kind = 0; kind < kBatchKinds; ++kind) {
        fBatchCounts[kind] = 0;
        fBatchRuns[kind].RemoveAll();
    }
    SetDataSorted(false);
}

void VTGeom::SortGeomData()
{
    ClearBatches();
    if (!fGeom)
        return;
    SetIncludesLines(false);
    SetIncludesPoints(false);
    SetTransparentParts(false);
    int counts[kBatchKinds] = {};
    for (int p = 0; p < fGeom->numElements; ++p) {
        int kind = BatchKindOf(p);
        if (kind >= 0)
            ++counts[kind];
    }
    BArray<VTElemRec> records[kBatchKinds];
    for (int kind = 0; kind < kBatchKinds; ++kind)
        if (!records[kind].Reserve(counts[kind]))
            return;
    for (int p = 0; p < fGeom->numElements; ++p) {
        int kind = BatchKindOf(p);
        if (kind < 0)
            continue;
        int material = ELEM_Material(fGeom->Element(p));
        auto* drawn = static_cast<VTMaterial*>(MaterialPointer(material));
        VTElemRec record;
        record.fPolygon = p;
        record.fMaterialKey = material;
        if (drawn && drawn->TextureIndex() > 1)
            record.fMaterialKey |= Shifted(drawn->TextureIndex());
        if (drawn && drawn->TMax() > 0.01f) {
            record.fSortKey = Shifted(drawn->TransparencyIndex());
            SetTransparentParts(true);
        }
        SetIncludesLines(IncludesLines() || kind == kLineBatch);
        SetIncludesPoints(IncludesPoints() || kind == kPointBatch);
        records[kind].Append(record);
    }
    bool built = true;
    for (int kind = 0; kind < kBatchKinds && built; ++kind) {
        std::stable_sort(records[kind].begin(), records[kind].end(), DrawnBefore);
        built = BuildBatch(static_cast<BatchKind>(kind), records[kind].GetData(), records[kind].GetCount());
    }
    ClearCursor();
    SetDataSorted(built);
}

// The batch's lists from its sorted records, and one run per stretch of equal state. A batch
// whose lists cannot be had keeps a count of 0.
bool VTGeom::BuildBatch(BatchKind kind, const VTElemRec* records, int count)
{
    int corners = CornersKept(kind);
    int32_t* polygons = static_cast<int32_t*>(MEM_Alloc(sizeof(int32_t) * std::size_t(count)));
    int32_t* indices = corners ? static_cast<int32_t*>(MEM_Alloc(sizeof(int32_t) * std::size_t(corners) * count))
                               : nullptr;
    if (!polygons || (corners && !indices)) {
        MEM_Free(polygons);
        MEM_Free(indices);
        return false;
    }
    BArray<SetState>& runs = fBatchRuns[kind];
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const VTElemRec& record = records[i];
        polygons[i] = record.fPolygon;
        if (corners) {
            SetCurrentPoly(record.fPolygon);
            std::memcpy(indices + std::size_t(corners) * i, PolySetStart(), sizeof(int32_t) * std::size_t(corners));
        }
        bool sameState = i > 0 && record.fMaterialKey == records[i - 1].fMaterialKey
                         && record.fSortKey == records[i - 1].fSortKey;
        if (sameState) {
            ++runs[runs.GetCount() - 1].fLength;
            continue;
        }
        SetState run;
        run.fLength = 1;
        run.fMaterialKey = record.fMaterialKey;
        run.fSortKey = record.fSortKey;
        if (!runs.Append(run)) {
            ok = false;
            break;
        }
    }
    int32_t** polygonLists[kBatchKinds] = {&fQuadPolygons, &fTrianglePolygons, &fPolygonList, &fLineList, &fPointList};
    *polygonLists[kind] = polygons;
    if (kind == kQuadBatch)
        fQuadIndices = indices;
    else if (kind == kTriangleBatch)
        fTriangleIndices = indices;
    if (!ok) {
        runs.RemoveAll();
        return false;
    }
    fBatchCounts[kind] = count;
    return true;
}

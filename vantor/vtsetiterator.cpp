// Merging the quad, triangle and larger-polygon runs of a sorted geometry in drawing order.
//
// Each kind's runs are in drawing order already and hold every state once; after a run, the
// runs of the same state in the next kinds follow before any other state, so the back end sets
// each state once.
#include "vantor/vtsetiterator.h"

#include "vantor/vtgeom.h"

namespace {

constexpr int kKinds = 3; // quads, triangles, larger polygons: sorted-set kinds 1 to 3

VTGeom::BatchKind BatchOf(int kind)
{
    return kind == 1 ? VTGeom::kQuadBatch : kind == 2 ? VTGeom::kTriangleBatch : VTGeom::kPolygonBatch;
}

bool DrawnBefore(const VTGeom::SetState& a, const VTGeom::SetState& b)
{
    return a.fSortKey < b.fSortKey || (a.fSortKey == b.fSortKey && a.fMaterialKey > b.fMaterialKey);
}

} // namespace

int32_t& VTSetIterator::Cursor(int kind)
{
    return kind == 1 ? fQuadCursor : kind == 2 ? fTriangleCursor : fPolygonCursor;
}

VTSetIterator::VTSortedSet* VTSetIterator::Become(int kind, int run)
{
    const VTGeom::SetState& state = fGeom->BatchRuns(BatchOf(kind))[run];
    Cursor(kind) = run;
    fCurrent.fKind = kind;
    fCurrent.fRunIndex = run;
    fCurrent.fMaterialKey = state.fMaterialKey;
    fCurrent.fSortKey = state.fSortKey;
    return &fCurrent;
}

VTSetIterator::VTSortedSet* VTSetIterator::Next()
{
    if (!fGeom)
        return nullptr;
    // The same state in the next kind: triangles after quads, polygons after triangles, quads
    // after polygons.
    if (fCurrent.fKind >= 1 && fCurrent.fKind <= kKinds) {
        int kind = fCurrent.fKind % kKinds + 1;
        const BArray<VTGeom::SetState>& runs = fGeom->BatchRuns(BatchOf(kind));
        for (int run = Cursor(kind) + 1; run < runs.GetCount(); ++run) {
            if (runs[run].fMaterialKey == fCurrent.fMaterialKey && runs[run].fSortKey == fCurrent.fSortKey)
                return Become(kind, run);
        }
    }
    // Otherwise the next run of whichever kind is drawn first; on equal states the later kind.
    int chosen = 0;
    for (int kind = 1; kind <= kKinds; ++kind) {
        const BArray<VTGeom::SetState>& runs = fGeom->BatchRuns(BatchOf(kind));
        int next = Cursor(kind) + 1;
        if (next >= runs.GetCount())
            continue;
        if (chosen == 0
            || !DrawnBefore(fGeom->BatchRuns(BatchOf(chosen))[Cursor(chosen) + 1], runs[next]))
            chosen = kind;
    }
    return chosen ? Become(chosen, Cursor(chosen) + 1) : nullptr;
}

// Scene objects: geometry ownership, subdivision levels, display-list slots, the drawing
// brackets, silhouettes and the crease split into a host's display list.
#include "vantor/vtobject.h"

#include "vantor/vtgeom.h"
#include "vantor/vtscene.h"

VTObject::VTObject()
{
    MAT_Identity(fTransform);
    MAT_Identity(fBBoxTransform);
    fDefaultMaterial.SetSmoothLinedMode();
    fDefaultMaterial.SetFlagInheritStyleFromScene(true);
}

// A borrowed control geometry outlives the object; the subdivided one is owned in every case.
VTObject::~VTObject()
{
    if (!fGeomBorrowed)
        delete fGeom;
    delete fSubdivGeom;
}

int VTObject::SetGeom(VTGeom* g, bool copy, bool /*unused*/)
{
    // Giving the geometry already held must stop here: going on would delete it and then clone or
    // store a dead pointer. Ownership stays as it was, even when a copy is asked for.
    if (g && g == fGeom)
        return 0;
    if (!fGeomBorrowed)
        delete fGeom;
    fGeom = nullptr;
    fGeomBorrowed = !(copy && g);
    int result = 0;
    if (copy && g) {
        fGeom = g->Clone(true);
        result = fGeom ? 0 : -1;
    } else {
        fGeom = g;
    }
    // Runs after a failed clone too: the old geometry is already gone by then, so lists and
    // silhouette are stale either way.
    SetChanged(true);
    return result;
}

// Takes ownership of g and deletes the one it replaces. Passing the geometry already held changes
// nothing.
int VTObject::SetSubdivGeom(VTGeom* g)
{
    if (g == fSubdivGeom)
        return 0;
    delete fSubdivGeom;
    fSubdivGeom = g;
    VTMarkCurrentSceneChanged();
    return 0;
}

// Each level is computed from the one before it, which goes when the new one replaces it.
int VTObject::RebuildSubDiv()
{
    if (fSubDivLevels <= 0)
        return SetSubdivGeom(nullptr);
    if (!fGeom)
        return -1;
    // A subdivided geometry left from an earlier build is reused as the target of the first level;
    // a clone is made only when there is none.
    if (!fSubdivGeom)
        SetSubdivGeom(fGeom->Clone(true));
    if (!fSubdivGeom)
        return -1;
    fGeom->SubdivideCatmullClark(fSubdivGeom);
    // The first level is done above, so 3 levels pass here twice. A failed clone returns -1 and
    // keeps the levels reached so far.
    for (int level = 1; level < fSubDivLevels; ++level) {
        VTGeom* next = fSubdivGeom->Clone(true);
        if (!next)
            return -1;
        fSubdivGeom->SubdivideCatmullClark(next);
        // Deletes the coarser level, which is why it must follow the subdivision that reads it.
        SetSubdivGeom(next);
    }
    return 0;
}

void VTObject::Idle()
{
    if (!Changed())
        return;
    SetChanged(false);
    RebuildSubDiv();
}

// Index 0 is the surface and 1 the control cage, each null when hidden or when no scene is
// current; another index gives the control geometry regardless of visibility.
VTGeom* VTObject::DrawGeom(int i) const
{
    VTScene* scene = VTScene::mCurrentScene;
    if (i == 0)
        return scene && scene->SurfaceVisible() ? fSubdivGeom : nullptr;
    if (i == 1)
        return scene && scene->ControlMeshVisible() ? fGeom : nullptr;
    return fGeom;
}

// The control cage over a drawn surface is drawn as lines, unless only the cage is shown.
bool VTObject::ForceLinesOnly(int i) const
{
    VTScene* scene = VTScene::mCurrentScene;
    if (scene && scene->ControlMeshVisible() && !scene->SurfaceVisible())
        return false;
    return fSubdivGeom && i == 1;
}

void VTObject::SetNumSubDivLevels(int levels)
{
    if (levels == fSubDivLevels)
        return;
    fSubDivLevels = levels;
    SetChanged(true);
}

void VTObject::SetChanged(bool on)
{
    if (!on) {
        SetFlag(kChanged, false);
        return;
    }
    // The silhouette bit outlives a later SetChanged(false); ComputeSilhouette clears it once it
    // has collected the edges.
    SetFlag(kChanged | kSilhouetteDirty, true);
    VTMarkCurrentSceneChanged();
    for (int slot = 0; slot < 2; ++slot)
        fPolyListReady[slot] = fLineListReady[slot] = false;
}

bool VTObject::GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centerX,
                         float* centerY, float* centerZ) const
{
    return fGeom && fGeom->GetBounds(minX, minY, minZ, maxX, maxY, maxZ, centerX, centerY, centerZ);
}

void VTObject::Weld(float tolerance)
{
    if (fGeom)
        fGeom->Weld(tolerance);
}

void VTObject::SetBBoxTransform(const float m[4][4])
{
    MAT_Copy(m, fBBoxTransform);
}

void VTObject::SetTransform(const float m[4][4])
{
    MAT_Copy(m, fTransform);
}

namespace {

// Guards the two-entry arrays below against an index outside them.
bool IsSlot(int slot)
{
    return slot == 0 || slot == 1;
}

} // namespace

unsigned VTObject::PolyDisplayListID(int slot) const
{
    return IsSlot(slot) ? fPolyListIDs[slot] : 0;
}

void VTObject::SetPolyDisplayListID(unsigned id, int slot)
{
    if (IsSlot(slot))
        fPolyListIDs[slot] = id;
}

bool VTObject::PolyDisplayListReady(int slot) const
{
    return IsSlot(slot) && fPolyListReady[slot];
}

void VTObject::SetPolyDisplayListReady(bool ready, int slot)
{
    if (IsSlot(slot))
        fPolyListReady[slot] = ready;
}

unsigned VTObject::LineDisplayListID(int slot) const
{
    return IsSlot(slot) ? fLineListIDs[slot] : 0;
}

void VTObject::SetLineDisplayListID(unsigned id, int slot)
{
    if (IsSlot(slot))
        fLineListIDs[slot] = id;
}

bool VTObject::LineDisplayListReady(int slot) const
{
    return IsSlot(slot) && fLineListReady[slot];
}

void VTObject::SetLineDisplayListReady(bool ready, int slot)
{
    if (IsSlot(slot))
        fLineListReady[slot] = ready;
}

void VTObject::SetPrepareProc(PrepareProc proc, void* data)
{
    fPrepareProc = proc;
    fPrepareData = data;
}

void VTObject::SetEndProc(EndProc proc, void* data)
{
    fEndProc = proc;
    fEndData = data;
}

int VTObject::PrepareForDrawing()
{
    // Only the step from 0 to 1 calls the procedure; nested calls return 0. The count rises even
    // when the procedure refuses, so the caller owes an EndDrawing in that case too.
    if (fDrawReferenceCount++ == 0 && fPrepareProc)
        return fPrepareProc(this, fPrepareData);
    return 0;
}

// An end without a preparation leaves the count at 0, so the next preparation still runs the proc.
void VTObject::EndDrawing()
{
    if (fDrawReferenceCount <= 0)
        return;
    if (--fDrawReferenceCount == 0 && fEndProc)
        fEndProc(this, fEndData);
}

void VTObject::ComputeSilhouette(float view[4][4])
{
    if (!fGeom)
        return;
    float toEye[4][4], inverse[4][4];
    // The inverse of object-to-eye carries the eye's origin into object space: with an identity
    // transform and a view that shifts z by -5, the eye lands at (0, 0, 5).
    MAT_Concat4x4(fTransform, view, toEye);
    MAT_Identity(inverse);
    MAT_Inverse(toEye, inverse, 4);
    VERTEX eye{0, 0, 0};
    MAT_VertTransform(&eye, &eye, 1, inverse);
    VTScene* scene = VTScene::mCurrentScene;
    // Edges are collected only when the cage is shown with no surface over it. Otherwise the
    // previous list and the dirty bit stay as they are.
    if (scene && scene->ControlMeshVisible() && (!scene->SurfaceVisible() || !fSubdivGeom)) {
        fGeom->ComputeBackfacingToVertex(&eye);
        fSilhouetteEdges.RemoveAll();
        VTEdgeList& edges = *fGeom->EdgeList();
        for (int i = 0; i < edges.GetEdgeCount(); ++i) {
            const VTEdge& edge = edges.GetEdge(static_cast<unsigned>(i));
            if ((edge.IsOpenEdge() || edge.IsBoundaryEdge()) && edge.IsFacingForward())
                fSilhouetteEdges.Append(i);
        }
        SetSilhouetteDirty(false);
    }
    if (fSubdivGeom && scene && scene->SurfaceVisible())
        fSubdivGeom->ComputeBackfacingToVertex(&eye);
}

// The crease split into the host's list, bracketed by the drawing procs unless a drawing holds
// them already; a refusing prepare proc skips it.
bool VTObject::PrepareCreaseEdgesFromDisplayList(EDGELIST* list)
{
    if (!fGeom)
        return true;
    fGeom->ClearEdgeSmoothing();
    bool holds = false;
    if (fDrawReferenceCount == 0) {
        if (PrepareForDrawing() != 0) {
            // Balances the count that the refused preparation raised. The skip is reported as
            // success.
            EndDrawing();
            return true;
        }
        holds = true;
    }
    // GenerateCreaseData returns true on failure, the reverse of this method's result.
    bool failed = fGeom->GenerateCreaseData(list);
    if (holds)
        EndDrawing();
    return !failed;
}

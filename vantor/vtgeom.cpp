// Construction, ownership, the polygon cursor and the accessors of VTGeom.
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"

#include <new>

// Manages a GEOM, either owned or borrowed, with the normals and edge data derived from it, and a
// cursor for reading its polygons. Replacing the GEOM clears the cursor and runs Rebuild, which
// refreshes the edge list and normals. SetCurrentPoly caches pointers into the GEOM's arrays, and
// the CurPoly accessors read through them at the corner chosen by NextPolyVert. Those pointers
// hold only while the arrays stay in place.
bool VTGeom::mObeyNormals = false;

VTGeom::VTGeom() = default;

// Works on its own copy, so the caller keeps geom. A null geom or a failed copy leaves the object
// without a GEOM.
VTGeom::VTGeom(GEOM* geom)
{
    if (!geom)
        return;
    fGeom = GEOM_Copy(geom, 0);
    if (!fGeom)
        return;
    GEOM_VerifyAndFix(fGeom);
    Rebuild();
}

VTGeom::VTGeom(VTGeom* /*unused*/) {}

VTGeom::~VTGeom()
{
    ClearPolyCenters();
    ClearEdgeSmoothing();
    if (fSavedVerts)
        RestoreOrigVertArray();
    // A borrowed GEOM belongs to someone else and is left alone, as are external normals below.
    if (!fBorrowed)
        GEOM_Free(fGeom);
    if (!UseExternalNormals()) {
        MEM_Free(fVertNormals);
        MEM_Free(fPolyNormals);
    }
    MEM_Free(fTransformedVerts);
    MEM_Free(fVertTangents);
    MEM_Free(fVertBinormals);
    ClearBatches();
}

// Carries over the flags and crease angle, less the two bits that describe finished edge and
// sorting work. Without copy the clone borrows this object's GEOM, which must then outlive the
// clone's use of it. The caller owns the result.
VTGeom* VTGeom::Clone(bool copy)
{
    VTGeom* clone = new (std::nothrow) VTGeom;
    if (!clone)
        return nullptr;
    clone->fFlags = fFlags & ~(kEdgesClassified | kDataSorted);
    clone->fCreaseAngle = fCreaseAngle;
    clone->SetGeom(fGeom, copy);
    if (clone->fGeom)
        GEOM_VerifyAndFix(clone->fGeom);
    return clone;
}

int VTGeom::SetGeom(GEOM* geom, bool copy)
{
    if (!copy && geom == fGeom)
        return 0;
    ClearEdgeSmoothing();
    ClearCursor();
    GEOM* installed = geom;
    // The copy is made before the old GEOM is freed, so an object can be given a copy of its own
    // GEOM. If copying fails, the old one stays installed, but the cursor and edge smoothing are
    // already cleared.
    if (copy && geom) {
        installed = GEOM_Copy(geom, 0);
        if (!installed)
            return -1;
        GEOM_VerifyAndFix(installed);
    }
    if (fSavedVerts)
        RestoreOrigVertArray();
    if (!fBorrowed)
        GEOM_Free(fGeom);
    fGeom = installed;
    fBorrowed = geom && !copy;
    return Rebuild() ? 0 : -1;
}

// The steps after the GEOM was replaced or reshaped.
bool VTGeom::Rebuild()
{
    SetDataSorted(false);
    SetTransparentParts(false);
    BuildEdgeList();
    if (!fGeom)
        return ComputeAllNormals();
    bool ok = GEOM_VerifyAndFix(fGeom) == 0;
    // The call comes before ok so that normals are computed even when the first check failed.
    ok = ComputeAllNormals() && ok;
    return GEOM_VerifyAndFix(fGeom) == 0 && ok;
}

bool VTGeom::RebuildLists()
{
    return Rebuild();
}

void VTGeom::Empty()
{
    ClearCursor();
    ClearEdgeSmoothing();
    if (fGeom)
        fGeom->Empty();
    MEM_Empty(fSavedVerts);
    MEM_Empty(fTransformedVerts);
    if (!UseExternalNormals()) {
        MEM_Empty(fVertNormals);
        MEM_Empty(fPolyNormals);
    }
}

// Leaves fCursor alone: the null pointers and zero length already make the accessors refuse, and
// BeginPolyVertexLoop resets it.
void VTGeom::ClearCursor()
{
    fCurPoly = nullptr;
    fCurPolyUVEntry = nullptr;
    fCurPolyVertIndices = nullptr;
    fCurPolyNormalIndices = nullptr;
    fCurPolyUVIndices = nullptr;
    fCurPolyIndex = 0;
    fCurPolyLength = 0;
}

void VTGeom::SetCurrentPoly(int p)
{
    if (!fGeom || p < 0 || p >= fGeom->numElements) {
        ClearCursor();
        return;
    }
    fCurPoly = fGeom->Element(p);
    int32_t first = ELEM_FirstIndex(fCurPoly);
    // The crease set is read at the same offsets as the plain indices, so it must match their
    // layout.
    fCurPolyVertIndices = (HasCreaseVerts() ? fCreaseSets : fGeom->indices) + first;
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    if (tex && tex->uvIndices && tex->uvIndexCount > 0 && tex->pairs && p < tex->pairCount) {
        fCurPolyUVEntry = tex->pairs + 2 * static_cast<std::size_t>(p);
        // Each pair holds a first index and a count. The start is clamped to the array: with 10
        // indices, a pair of 12 and 4 starts at 10, and CurPolyUVIndex then answers -1.
        int32_t uvFirst = fCurPolyUVEntry[1] > 0 ? fCurPolyUVEntry[0] : 0;
        if (uvFirst < 0)
            uvFirst = 0;
        if (uvFirst > tex->uvIndexCount)
            uvFirst = tex->uvIndexCount;
        fCurPolyUVIndices = tex->uvIndices + uvFirst;
    } else {
        fCurPolyUVEntry = nullptr;
        fCurPolyUVIndices = nullptr;
    }
    fCurPolyNormalIndices = fGeom->normalIndices ? fGeom->normalIndices + first : nullptr;
    fCurPolyIndex = p;
    fCurPolyLength = ELEM_Count(fCurPoly);
}

int VTGeom::BeginPolyVertexLoop(int p)
{
    fCursor = -1;
    SetCurrentPoly(p);
    return fCurPolyLength;
}

// On a triangle the calls give corners 0, 1 and 2, then null. The reset to -1 means a further call
// starts again at corner 0.
VERTEX* VTGeom::NextPolyVert()
{
    if (!fCurPoly || fCursor + 1 >= fCurPolyLength) {
        fCursor = -1;
        return nullptr;
    }
    ++fCursor;
    return CurPolyVert();
}

int VTGeom::CurPolyVertIndex() const
{
    if (!fCurPolyVertIndices || fCursor < 0 || fCursor >= fCurPolyLength)
        return -1;
    return fCurPolyVertIndices[fCursor];
}

VERTEX* VTGeom::CurPolyVert() const
{
    return Vertex(CurPolyVertIndex());
}

VERTEX* VTGeom::CurPolyVertNormalPerVert() const
{
    return VertNormal(CurPolyVertIndex());
}

VERTEX* VTGeom::CurPolyVertexColorPerVert() const
{
    int i = CurPolyVertIndex();
    if (!fVertexColors || i < 0 || i >= TotalVerts())
        return nullptr;
    return fVertexColors + i;
}

// Gives the polygon's first corner, wherever the cursor stands.
VERTEX* VTGeom::CurPolyVertCoords() const
{
    if (!fCurPolyVertIndices || fCurPolyLength <= 0)
        return nullptr;
    return Vertex(fCurPolyVertIndices[0]);
}

VERTEX* VTGeom::CurPolyNormal() const
{
    return fCurPoly ? PolyNormal(fCurPolyIndex) : nullptr;
}

int VTGeom::CurPolyUVIndex() const
{
    // The limit is the polygon's texture index count, which may differ from its vertex count.
    if (!fCurPolyUVIndices || !fCurPolyUVEntry || fCursor < 0 || fCursor >= fCurPolyUVEntry[1])
        return -1;
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    if (fCurPolyUVIndices + fCursor >= tex->uvIndices + tex->uvIndexCount)
        return -1;
    return fCurPolyUVIndices[fCursor];
}

void* VTGeom::CurrentPolyMaterial() const
{
    return fCurPoly ? MaterialPointer(ELEM_Material(fCurPoly)) : nullptr;
}

bool VTGeom::CurPolyIsFace() const
{
    return fCurPoly && (ELEM_Kind(fCurPoly) == ELEM_FACE || ELEM_Kind(fCurPoly) == ELEM_FACE2);
}

bool VTGeom::CurPolyIsLine() const
{
    return fCurPoly && ELEM_Kind(fCurPoly) == ELEM_LINE;
}

bool VTGeom::CurPolyIsPoint() const
{
    return fCurPoly && ELEM_Kind(fCurPoly) == ELEM_POINTS;
}

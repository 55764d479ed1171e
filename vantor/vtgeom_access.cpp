// Texture coordinates under the cursor, the accessors and the material table of VTGeom.
#include "vantor/vtgeom.h"

namespace {

// Rejects negative indices too, so the -1 used below for "no entry" fails this test without a
// check of its own.
bool Below(int i, int count)
{
    return i >= 0 && i < count;
}

} // namespace

// The pair of the current polygon when its texture coordinates can be read.
static const int32_t* ReadablePair(const GEOM* geom, const ELEMENT* poly, int p)
{
    if (!geom || !poly || !geom->texCoords || !geom->texCoords->pairs)
        return nullptr;
    const GEOM_TEXCOORDS* tex = geom->texCoords;
    if (!Below(p, tex->pairCount))
        return nullptr;
    // Each polygon has two integers here, the start of its run in uvIndices and its corner count,
    // so polygon 3 reads pairs[6] and pairs[7].
    return tex->pairs + 2 * static_cast<std::size_t>(p);
}

// False means the polygon has no readable pair, and u and v are left untouched. True with 0, 0
// also covers a cursor past the run or an index out of range.
bool VTGeom::CurPolyVertTexCoord(float& u, float& v) const
{
    const int32_t* pair = ReadablePair(fGeom, fCurPoly, fCurPolyIndex);
    if (!pair)
        return false;
    u = v = 0;
    if (!Below(fCursor, pair[1]))
        return true;
    // With crease vertices the coordinate comes from the vertex the corner was redirected to.
    // Crease sets run parallel to the GEOM's index array, so the lookup starts at the element's
    // first index, not at pair[0].
    if (HasCreaseVerts()) {
        int32_t i = ELEM_FirstIndex(fCurPoly) + fCursor;
        int32_t vert = Below(i, fGeom->numIndices) ? fCreaseSets[i] : -1;
        if (fUvsPerVertex && Below(vert, TotalVerts())) {
            u = fUvsPerVertex[vert].u;
            v = fUvsPerVertex[vert].v;
        }
        return true;
    }
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    // With a pair of (12, 4) and the cursor at 2, entry 14 of uvIndices names the coordinate.
    int32_t entry = pair[0] + fCursor;
    int32_t uv = tex->uvIndices && Below(entry, tex->uvIndexCount) ? tex->uvIndices[entry] : -1;
    if (tex->coords && Below(uv, tex->coordCount)) {
        u = tex->coords[uv].u;
        v = tex->coords[uv].v;
    }
    return true;
}

// Fills u and v only when n equals the polygon's stored corner count; otherwise both arrays stay
// as they were.
bool VTGeom::CurPolyTexCoords(float* u, float* v, int n) const
{
    const int32_t* pair = ReadablePair(fGeom, fCurPoly, fCurPolyIndex);
    if (!pair || !u || !v || n != pair[1])
        return false;
    // The single-corner lookup reads the cursor, so this const method moves it and puts it back;
    // the object must not be walked from another thread meanwhile.
    VTGeom* self = const_cast<VTGeom*>(this);
    int saved = fCursor;
    for (int k = 0; k < n; ++k) {
        self->fCursor = k;
        CurPolyVertTexCoord(u[k], v[k]);
    }
    self->fCursor = saved;
    return true;
}

int VTGeom::NumPolys() const
{
    return fGeom ? fGeom->numElements : 0;
}

int VTGeom::PolyLength(int p) const
{
    return fGeom && Below(p, fGeom->numElements) ? ELEM_Count(fGeom->Element(p)) : 0;
}

uint32_t VTGeom::PolySmoothingGroup(int p) const
{
    return fGeom && Below(p, fGeom->numElements) ? ELEM_SmoothingGroup(fGeom->Element(p)) : 0;
}

ELEMENT* VTGeom::Polygon(int p) const
{
    return fGeom && Below(p, fGeom->numElements) ? fGeom->Element(p) : nullptr;
}

int VTGeom::NumVerts(bool withCreaseVerts) const
{
    if (!fGeom)
        return 0;
    return fGeom->numVerts + (withCreaseVerts ? fNumCreaseVerts : 0);
}

int VTGeom::TotalVerts() const
{
    return NumVerts(true);
}

// Crease vertices count as valid indices, which relies on the GEOM's vertex array having been
// enlarged to hold them.
VERTEX* VTGeom::Vertex(int i) const
{
    return fGeom && fGeom->verts && Below(i, TotalVerts()) ? fGeom->verts + i : nullptr;
}

VERTEX* VTGeom::VertNormal(int i) const
{
    return fGeom && fVertNormals && Below(i, TotalVerts()) ? fVertNormals + i : nullptr;
}

VERTEX* VTGeom::Verts() const
{
    return fGeom ? fGeom->verts : nullptr;
}

VERTEX* VTGeom::VertNormals() const
{
    return fGeom ? fVertNormals : nullptr;
}

VERTEX* VTGeom::VertTangents() const
{
    return fGeom ? fVertTangents : nullptr;
}

VERTEX* VTGeom::VertBinormals() const
{
    return fGeom ? fVertBinormals : nullptr;
}

// Needs no GEOM test, since NumPolys is 0 without one.
VERTEX* VTGeom::PolyNormal(int p) const
{
    return fPolyNormals && Below(p, NumPolys()) ? fPolyNormals + p : nullptr;
}

// Here i counts crease vertices from 0, not from the start of the vertex array: with 100 GEOM
// vertices, vertex 103 is i = 3.
int VTGeom::OrigCreaseIndex(int i) const
{
    return fCreaseSources && Below(i, fNumCreaseVerts) ? fCreaseSources[i] : -1;
}

// Counted afresh by walking every polygon, so keep the result rather than calling this in a loop.
int VTGeom::NumQuads() const
{
    int quads = 0;
    for (int p = 0; p < NumPolys(); ++p)
        if (PolyLength(p) == 4)
            ++quads;
    return quads;
}

int VTGeom::NumGeomMaterials() const
{
    return fGeom ? fGeom->MaterialCount() : 0;
}

const char* VTGeom::MaterialName(int i) const
{
    return Below(i, NumGeomMaterials()) ? fGeom->MaterialTable()[i].name : nullptr;
}

void* VTGeom::MaterialPointer(int i) const
{
    return Below(i, NumGeomMaterials()) ? fGeom->MaterialTable()[i].userPointer : nullptr;
}

void VTGeom::SetMaterialPointer(int i, void* pointer)
{
    if (Below(i, NumGeomMaterials()))
        fGeom->SetMaterialUserPointer(i, pointer);
}

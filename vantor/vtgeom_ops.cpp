// Reading, welding, reshaping, normals, centres and group transfer of VTGeom.
#include "vantor/vtgeom.h"

#include "platform/brevik/bfile.h"
#include "platform/brevik/bmem.h"
#include "vantor/vtmemblock.h"
#include "vantor/vtscene.h"

#include <initializer_list>

// Loads, resizes, welds and moves the GEOM, and manages the arrays derived from it: transformed
// vertices, normals and polygon centres. Weld, Scale and Center end in Reshaped, which marks both
// the geometry and the current scene as changed. Polygon centres last from ComputePolyCenters to
// ClearPolyCenters, and matching by proximity makes and drops them for both geometries. Both ways
// of transferring groups go through AddGroupsOf, which relies on its callers having checked both
// GEOMs or polygon indices.
bool VTGeom::SizeVertBlock(VERTEX*& block, int count)
{
    return vtmem::Resize(block, count);
}

// Gives -1 without a GEOM or when a resize fails. Steps already done are not undone then, so a
// caller should give up on the contents, as SubdivideCatmullClark does.
int VTGeom::SetSizeFor(int vertexCount, int polygonCount, int indexCount)
{
    if (!fGeom)
        return -1;
    ClearCursor();
    // Crease vertices and the crease sets describe the old shape and would be read beyond it.
    ClearEdgeSmoothing();
    // The polygon count goes before the vertex count here, the reverse of this method's own order.
    if (GEOM_ReallocMembers(fGeom, polygonCount, vertexCount, indexCount, 0) != 0)
        return -1;
    GEOM_TexFree(fGeom);
    if (!SizeVertBlock(fTransformedVerts, vertexCount))
        return -1;
    if (UseExternalNormals())
        return 0;
    if (!SizeVertBlock(fVertNormals, vertexCount) || !SizeVertBlock(fPolyNormals, vertexCount))
        return -1;
    return 0;
}

int VTGeom::ReadWavefront(const char* path, int (*progress)(float))
{
    BFile* file = path ? BFile::OpenFile(path, BFile::msRead, BFile::msUseCompression) : nullptr;
    if (!file || !file->IsOpen()) {
        delete file;
        return -1;
    }
    GEOM* read = GEOM_ReadObjFile(file, progress);
    file->Close();
    delete file;
    if (!read)
        return -1;
    // A default material is made only if the file brought none. The record is not yet handed to
    // SetGeom, so the failure path has to free it.
    bool ok = read->MaterialCount() > 0 || GEOM_MakeDefaultMaterial(read) == 0;
    if (!ok || GEOM_PurgeUnusedMaterials(read) != 0) {
        GEOM_Free(read);
        return -1;
    }
    // The record read is ours: held borrowed, nobody would ever free it.
    int result = SetGeom(read, false);
    fBorrowed = false;
    return result;
}

// What follows a change of the GEOM's shape.
void VTGeom::Reshaped()
{
    SetGeomChanged(true);
    VTMarkCurrentSceneChanged();
}

void VTGeom::Weld(float tolerance)
{
    if (!fGeom)
        return;
    ClearCursor();
    // GEOM_Weld takes no tolerance argument, so it has to be set beforehand.
    GEOM_SetWeldTolerance(tolerance);
    GEOM_Weld(fGeom, nullptr, nullptr, nullptr);
    Rebuild();
    Reshaped();
}

void VTGeom::Scale(float factor)
{
    if (!fGeom)
        return;
    GEOM_Scale(fGeom, factor);
    Reshaped();
}

void VTGeom::Center()
{
    if (!fGeom)
        return;
    GEOM_Center(fGeom);
    Reshaped();
}

// TotalVerts counts the crease vertices as well, and Transform writes that many entries.
int VTGeom::AllocTransformedVerts()
{
    return SizeVertBlock(fTransformedVerts, TotalVerts()) ? 0 : -1;
}

void VTGeom::Transform(const float m[4][4])
{
    if (!fGeom || !fGeom->verts || AllocTransformedVerts() != 0)
        return;
    MAT_VertTransform(fGeom->verts, fTransformedVerts, TotalVerts(), m);
}

void VTGeom::SetTemporaryVertArray(VERTEX* verts)
{
    if (!fGeom)
        return;
    // Only the first swap saves the pointer. With own array A, setting B and then C still keeps A,
    // and RestoreOrigVertArray brings A back without freeing B or C.
    if (!fSavedVerts)
        fSavedVerts = fGeom->verts;
    fGeom->verts = verts;
}

void VTGeom::RestoreOrigVertArray()
{
    if (!fGeom || !fSavedVerts)
        return;
    fGeom->verts = fSavedVerts;
    fSavedVerts = nullptr;
}

bool VTGeom::GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centerX,
                       float* centerY, float* centerZ) const
{
    if (fGeom) {
        GEOM_Bounds(fGeom, minX, minY, minZ, maxX, maxY, maxZ, centerX, centerY, centerZ, true);
        return true;
    }
    for (float* out : {minX, minY, minZ, maxX, maxY, maxZ, centerX, centerY, centerZ})
        if (out)
            *out = 0;
    return false;
}

void VTGeom::ComputePolyCenters()
{
    ClearPolyCenters();
    if (NumPolys() == 0)
        return;
    fPolyCenters = static_cast<VERTEX*>(MEM_Calloc(static_cast<std::size_t>(NumPolys()), sizeof(VERTEX)));
    if (fPolyCenters)
        GEOM_CalcPolyCentroids(fGeom, fPolyCenters);
}

void VTGeom::ClearPolyCenters()
{
    MEM_Free(fPolyCenters);
    fPolyCenters = nullptr;
}

// Gives the origin when there are no centres or p is out of range, which a caller cannot tell from
// a real centre there.
VERTEX VTGeom::PolyCenter(int p) const
{
    if (!fPolyCenters || p < 0 || p >= NumPolys())
        return VERTEX{0, 0, 0};
    return fPolyCenters[p];
}

void VTGeom::ComputePolyCentroids(VERTEX* out) const
{
    if (out && NumPolys() > 0)
        GEOM_CalcPolyCentroids(fGeom, out);
}

bool VTGeom::PolyIncludesVertex(long p, long v) const
{
    if (p < 0 || p >= NumPolys() || !fGeom->indices)
        return false;
    const ELEMENT* e = fGeom->Element(static_cast<int>(p));
    int32_t first = ELEM_FirstIndex(e);
    for (int32_t k = 0; k < ELEM_Count(e); ++k)
        if (fGeom->indices[first + k] == v)
            return true;
    return false;
}

bool VTGeom::ComputeAllNormals()
{
    if (!fGeom || fGeom->numElements == 0 || UseExternalNormals())
        return true;
    if (!SizeVertBlock(fPolyNormals, fGeom->numElements))
        return false;
    if (GEOM_CalcPolyNormals(fGeom, fPolyNormals) == -1)
        return false;
    // Vertex normals are built from fPolyNormals, so the polygon normals have to be ready first.
    MakeVertexNormals(nullptr);
    return true;
}

void VTGeom::SetUseExternalNormals(bool on)
{
    // Own arrays are freed just on the change from off to on. If the flag is already on, the
    // pointers are the host's and must stay.
    if (on && !UseExternalNormals()) {
        MEM_Free(fVertNormals);
        MEM_Free(fPolyNormals);
        fVertNormals = nullptr;
        fPolyNormals = nullptr;
    }
    SetFlag(kExternalNormals, on);
}

// Adds polygon p to every named group of the source's polygon sourcePoly.
void VTGeom::AddGroupsOf(const VTGeom& source, int sourcePoly, int p)
{
    const GEOM* from = source.fGeom;
    for (int group = 0; group < from->groupBits; ++group) {
        if (!ELEM_InGroup(from, sourcePoly, group))
            continue;
        // Groups are carried over by name, so a group's bit number may differ between the two
        // GEOMs. Unnamed groups are left behind.
        const char* name = from->GroupName(group);
        if (name && *name)
            GEOM_GroupAddElem(fGeom, name, p, nullptr);
    }
}

int VTGeom::CopyGroupsAndMaterials(VTGeom* source)
{
    // Polygon p takes its groups and material from the source's polygon p, so the counts must
    // match.
    if (!source || !fGeom || !source->fGeom || source->NumPolys() != NumPolys())
        return -1;
    if (!fGeom->AssignMaterials(*source->fGeom))
        return -1;
    for (int i = 0; i < fGeom->MaterialCount(); ++i)
        fGeom->SetMaterialUserPointer(i, nullptr);
    ClearCursor();
    for (int p = 0; p < NumPolys(); ++p) {
        AddGroupsOf(*source, p, p);
        // The material index can be copied unchanged only because AssignMaterials has already
        // replaced the material list with the source's.
        ELEM_SetMaterial(fGeom->Element(p), ELEM_Material(source->fGeom->Element(p)));
    }
    return 0;
}

int VTGeom::CreateGroupsByProximity(VTGeom* source)
{
    if (!source || !source->fGeom)
        return -1;
    ComputePolyCenters();
    source->ComputePolyCenters();
    ClearCursor();
    for (int p = 0; p < NumPolys() && source->NumPolys() > 0; ++p) {
        VERTEX c = PolyCenter(p);
        // The limit is on the squared distance, so it stands for 10,000 units; if every source
        // centre is farther, polygon 0 is used. From a centre at the origin, source centres at x =
        // 3 and x = -2 give 9 and then 4, so the second wins. Ties keep the lower index.
        float best = 1.0e8f;
        int nearest = 0;
        for (int s = 0; s < source->NumPolys(); ++s) {
            VERTEX d = source->PolyCenter(s);
            float dx = d.x - c.x, dy = d.y - c.y, dz = d.z - c.z;
            float distance = dx * dx + dy * dy + dz * dz;
            if (distance < best) {
                best = distance;
                nearest = s;
            }
        }
        AddGroupsOf(*source, nearest, p);
    }
    // This also drops centres that a caller had computed on either geometry before the call.
    ClearPolyCenters();
    source->ClearPolyCenters();
    return 0;
}

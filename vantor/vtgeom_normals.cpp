// Vertex normals of VTGeom: summed per edge corner across the crease split, or per polygon
// corner without it, then scaled to unit length.
//
// Every index read from the edge table or the polygon records is checked against the arrays it
// addresses: the host may hand in crease counts and lists of its own.
#include "vantor/vtgeom.h"

#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bmem.h"
#include "vantor/vtmemblock.h"
#include "vantor/vttangentthread.h"

#include <initializer_list>
#include <memory>
#include <new>

namespace {

bool Below(int i, int count)
{
    return i >= 0 && i < count;
}

void Add(VERTEX& sum, const VERTEX& v)
{
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

VERTEX Cross(const VERTEX& a, const VERTEX& b)
{
    return VERTEX{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VERTEX Scaled(const VERTEX& v)
{
    float scale = MATH_FastSqrtInv(v.x * v.x + v.y * v.y + v.z * v.z);
    return VERTEX{v.x * scale, v.y * scale, v.z * scale};
}

} // namespace

int VTGeom::MakeVertexNormals(EDGELIST* /*unused*/)
{
    if (!fGeom)
        return -1;
    if (UseExternalNormals())
        return 0;
    // A generation that did its work made the normals; one that could not have its lists still
    // leaves normals that cover every vertex, without the new split.
    if (GenerateCreases() && !EdgesClassified() && !GenerateCreaseData(nullptr))
        return 0;
    if (fNumCreaseVerts > 0)
        ComputeCreasedNormals(nullptr, nullptr, false);
    else
        ComputeNonCreasedNormals();
    return 0;
}

// Own normal arrays are resized or made; a host's (external normals) only resized when it is a
// memory block, and never made.
bool VTGeom::SizeVertNormals(int count)
{
    if (UseExternalNormals())
        return fVertNormals && vtmem::ResizeIfBlock(fVertNormals, count);
    return vtmem::Resize(fVertNormals, count);
}

// After a failure: an own array is freed, a host's is left to the host.
void VTGeom::DropVertNormals()
{
    if (UseExternalNormals())
        return;
    MEM_Free(fVertNormals);
    fVertNormals = nullptr;
}

// How many polygons have a normal to read: all of them, or what an own array holds.
int VTGeom::UsablePolyNormals() const
{
    if (!fGeom || !fPolyNormals)
        return 0;
    if (UseExternalNormals())
        return fGeom->numElements;
    long held = long(MEM_Size(fPolyNormals) / sizeof(VERTEX));
    return held < fGeom->numElements ? int(held) : fGeom->numElements;
}

VERTEX* VTGeom::ComputeCreasedNormals(VERTEX* /*unused1*/, VERTEX* /*unused2*/, bool withTangents)
{
    if (UseExternalNormals() && !fVertNormals)
        return nullptr;
    if (fNumCreaseVerts <= 0)
        return ComputeNonCreasedNormals();
    if (!fGeom)
        return fVertNormals;
    int count = TotalVerts();
    // The counters come first, so a failure leaves a host's normal array where it was.
    int32_t* counters = static_cast<int32_t*>(MEM_Calloc(static_cast<std::size_t>(count), sizeof(int32_t)));
    if (!counters || !SizeVertNormals(count)) {
        MEM_Free(counters);
        DropVertNormals();
        gMemAllocFailed = true;
        return nullptr;
    }
    // The worker touches only the tangent arrays and reads the GEOM; the normals below touch
    // neither.
    std::unique_ptr<VTTangentThread> worker;
    if (withTangents) {
        worker.reset(new (std::nothrow) VTTangentThread(this));
        if (worker && !worker->Run())
            worker.reset();
    }
    AddCreasedEdgeNormals(counters, count);
    NormaliseVertNormals(counters, count);
    CopySeamNormals(count);
    MEM_Free(counters);
    if (worker)
        worker->Join();
    else if (withTangents)
        ComputeTangents(); // no thread to be had: the same work here
    return fVertNormals;
}

// Each edge adds its polygons' normals at the vertices their corners use; a texture seam's
// corners count at the unsplit vertices.
void VTGeom::AddCreasedEdgeNormals(int32_t* counters, int count)
{
    for (int i = 0; i < count; ++i)
        fVertNormals[i] = VERTEX{0, 0, 0};
    int polyNormals = UsablePolyNormals();
    auto add = [this, counters, count](int vertex, const VERTEX& normal) {
        if (!Below(vertex, count))
            return;
        Add(fVertNormals[vertex], normal);
        ++counters[vertex];
    };
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i) {
        const VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        int p1 = edge.PolyIndex1(), p2 = edge.PolyIndex2();
        if (!Below(p1, polyNormals))
            continue;
        add(edge.CreaseVertexP1V1(true), fPolyNormals[p1]);
        add(edge.CreaseVertexP1V2(true), fPolyNormals[p1]);
        if (edge.IsOpenEdge() || !Below(p2, polyNormals))
            continue;
        add(edge.CreaseVertexP2V1(true), fPolyNormals[p2]);
        add(edge.CreaseVertexP2V2(true), fPolyNormals[p2]);
    }
}

// Unit length where something was added, else (0, 0, 1).
void VTGeom::NormaliseVertNormals(const int32_t* counters, int count)
{
    for (int i = 0; i < count; ++i)
        fVertNormals[i] = counters[i] < 1 ? VERTEX{0, 0, 1} : Scaled(fVertNormals[i]);
}

// The split vertices of a texture seam shade as the vertices they copy.
void VTGeom::CopySeamNormals(int count)
{
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i) {
        const VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        int v1 = edge.VertIndex1(), v2 = edge.VertIndex2();
        if (!edge.IsCreaseEdge() || !edge.IsSmoothEdge() || !Below(v1, count) || !Below(v2, count))
            continue;
        for (int split : {edge.CreaseVertexP1V1(false), edge.CreaseVertexP2V1(false)})
            if (Below(split, count))
                fVertNormals[split] = fVertNormals[v1];
        for (int split : {edge.CreaseVertexP1V2(false), edge.CreaseVertexP2V2(false)})
            if (Below(split, count))
                fVertNormals[split] = fVertNormals[v2];
    }
}

// Polygon by polygon over the GEOM's own corners. The array covers the crease vertices too
// (they end as (0, 0, 1)), so corners redirected to them never read past it.
VERTEX* VTGeom::ComputeNonCreasedNormals()
{
    if (!fGeom)
        return fVertNormals;
    int count = TotalVerts();
    if (!SizeVertNormals(count)) {
        DropVertNormals();
        return nullptr;
    }
    int32_t* counters = static_cast<int32_t*>(MEM_Calloc(static_cast<std::size_t>(count), sizeof(int32_t)));
    if (!counters) {
        DropVertNormals();
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        fVertNormals[i] = VERTEX{0, 0, 0};
    int polyNormals = UsablePolyNormals();
    int n = fGeom->numVerts;
    for (int p = 0; p < polyNormals; ++p) {
        const ELEMENT* e = fGeom->Element(p);
        int first = ELEM_FirstIndex(e), length = ELEM_Count(e), kind = ELEM_Kind(e);
        if (first < 0 || length < 0 || long(first) + length > fGeom->numIndices)
            continue;
        const int32_t* corners = fGeom->indices + first;
        if (kind == ELEM_LINE) {
            AddLineNormals(corners, length, fPolyNormals[p], counters);
        } else if ((kind == ELEM_FACE || kind == ELEM_FACE2) && length > 2) {
            for (int k = 0; k < length; ++k) {
                if (Below(corners[k], n)) {
                    Add(fVertNormals[corners[k]], fPolyNormals[p]);
                    ++counters[corners[k]];
                }
            }
        }
    }
    NormaliseVertNormals(counters, count);
    MEM_Free(counters);
    return fVertNormals;
}

// An open polyline: each vertex's normal lies across its segment to the next in the line's
// plane; the last copies the one before it, and each inner vertex also takes the previous
// segment's.
void VTGeom::AddLineNormals(const int32_t* corners, int length, const VERTEX& polyNormal, int32_t* counters)
{
    int n = fGeom->numVerts;
    for (int k = 0; k < length; ++k) {
        if (!Below(corners[k], n))
            return;
    }
    if (length < 2) {
        if (length == 1) {
            fVertNormals[corners[0]] = VERTEX{0, 0, 1};
            counters[corners[0]] = 0;
        }
        return;
    }
    const VERTEX* verts = fGeom->verts;
    for (int k = 0; k + 1 < length; ++k) {
        const VERTEX& v = verts[corners[k]];
        const VERTEX& w = verts[corners[k + 1]];
        fVertNormals[corners[k]] = Cross(polyNormal, Scaled(VERTEX{v.x - w.x, v.y - w.y, v.z - w.z}));
        counters[corners[k]] = 1;
    }
    fVertNormals[corners[length - 1]] = fVertNormals[corners[length - 2]];
    counters[corners[length - 1]] = 1;
    VERTEX previous = fVertNormals[corners[0]];
    for (int k = 1; k + 1 < length; ++k) {
        VERTEX own = fVertNormals[corners[k]];
        Add(fVertNormals[corners[k]], previous);
        previous = own;
    }
}

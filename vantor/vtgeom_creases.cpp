// Crease generation of VTGeom: the edges are classified into smooth edges, hard creases and
// texture seams, the vertices along creases are split into crease vertices behind the GEOM's
// own, the crease sets redirect polygon corners to them, and every vertex gets one texture
// coordinate.
//
// Splitting walks around each end of a crease edge from polygon to polygon; every corner met
// until the next crease edge takes the same crease vertex, so a fan of polygons between two
// creases shares one. The crease edge that ends the walk records the vertex for the corner of
// the polygon the walk reached it from, and does not split that side again.
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"
#include "vantor/vertlinkedgewalker.h"
#include "vantor/vtmemblock.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kSameValue = 1e-6f;
constexpr float kDegreesToRadians = 0.017453292f;
// Nearly parallel polygon normals still meet at this angle, so a crease angle of 0 makes every
// shared edge a crease.
constexpr float kMostParallel = 0.9999f;
constexpr float kMostOpposite = -0.99999f;

bool Below(int i, int count)
{
    return i >= 0 && i < count;
}

bool Differ(float a, float b)
{
    return std::fabs(a - b) > kSameValue;
}

} // namespace

bool VTGeom::GenerateCreaseData(EDGELIST* target)
{
    if (!fGeom) {
        fNumCreaseVerts = 0;
        return false;
    }
    if (!GenerateCreases())
        return false;
    int creaseEdges = ClassifyEdges();
    VERTEX* receiving = nullptr;
    if (!StoreCreaseLists(target, creaseEdges, receiving)) {
        gMemAllocFailed = true;
        return true;
    }
    SplitCreaseEdges(receiving, 2 * creaseEdges);
    StoreUvsPerVertex();
    SetEdgesClassified(true);
    if (UseExternalNormals() && target && target->normalSource)
        target->normalOutput = ComputeCreasedNormals(nullptr, nullptr, false);
    MakeVertexNormals(target);
    return false;
}

// Step 1: the class of every edge; the number of crease edges (hard or seam).
int VTGeom::ClassifyEdges()
{
    bool obeyNormals = mObeyNormals && fGeom->normalIndices && fGeom->normals && fGeom->numNormals > 1;
    int angleNormals = UseCreaseAngle() ? UsablePolyNormals() : 0;
    int creaseEdges = 0;
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i) {
        VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        edge.SetCreaseEdge(false);
        edge.SetP1V1Classified(false);
        edge.SetP1V2Classified(false);
        edge.SetP2V1Classified(false);
        edge.SetP2V2Classified(false);
        edge.SetSmoothEdge(true);
        // Open edges, and edges naming a polygon that is gone, stay smooth.
        if (edge.PolyIndex2() < 0 || !Below(edge.PolyIndex1(), NumPolys()) || !Below(edge.PolyIndex2(), NumPolys()))
            continue;
        if (IsHardCrease(edge, obeyNormals, angleNormals)) {
            edge.SetCreaseEdge(true);
            edge.SetSmoothEdge(false);
        } else if (IsTextureSeam(edge)) {
            edge.SetCreaseEdge(true);
        }
        if (edge.IsCreaseEdge())
            ++creaseEdges;
    }
    return creaseEdges;
}

// The crease angle is tested only where both polygons have a normal (angleNormals of them do).
bool VTGeom::IsHardCrease(const VTEdge& edge, bool obeyNormals, int angleNormals) const
{
    int p1 = edge.PolyIndex1(), p2 = edge.PolyIndex2();
    if (PolySmoothingGroup(p1) != PolySmoothingGroup(p2))
        return true;
    if (obeyNormals && StoredNormalsDiffer(edge))
        return true;
    if (!Below(p1, angleNormals) || !Below(p2, angleNormals))
        return false;
    const VERTEX& n1 = fPolyNormals[p1];
    const VERTEX& n2 = fPolyNormals[p2];
    float c = n1.x * n2.x + n1.y * n2.y + n1.z * n2.z;
    c = c < kMostOpposite ? kMostOpposite : c > kMostParallel ? kMostParallel : c;
    return std::acos(c) >= fCreaseAngle * kDegreesToRadians;
}

// Whether the stored normals of the edge's corners differ across it. A corner without a stored
// normal compares as the zero vector.
bool VTGeom::StoredNormalsDiffer(const VTEdge& edge) const
{
    auto stored = [this](int p, int position) {
        const ELEMENT* e = fGeom->Element(p);
        int corner = ELEM_FirstIndex(e) + position;
        int n = Below(position, ELEM_Count(e)) && Below(corner, fGeom->numIndices) ? fGeom->normalIndices[corner] : -1;
        return Below(n, fGeom->numNormals) ? fGeom->normals[n] : VERTEX{0, 0, 0};
    };
    int p1 = edge.PolyIndex1(), p2 = edge.PolyIndex2();
    const VERTEX pairs[2][2] = {{stored(p1, edge.RelIndexP1V1()), stored(p2, edge.RelIndexP2V1())},
                                {stored(p1, edge.RelIndexP1V2()), stored(p2, edge.RelIndexP2V2())}};
    for (const auto& pair : pairs) {
        if (Differ(pair[0].x, pair[1].x) || Differ(pair[0].y, pair[1].y) || Differ(pair[0].z, pair[1].z))
            return true;
    }
    return false;
}

bool VTGeom::IsTextureSeam(const VTEdge& edge) const
{
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    int p1 = edge.PolyIndex1(), p2 = edge.PolyIndex2();
    if (!tex || !Below(p1, tex->pairCount))
        return false;
    T_VERTEX a1 = CornerTexCoord(p1, edge.RelIndexP1V1()), a2 = CornerTexCoord(p2, edge.RelIndexP2V1());
    T_VERTEX b1 = CornerTexCoord(p1, edge.RelIndexP1V2()), b2 = CornerTexCoord(p2, edge.RelIndexP2V2());
    return Differ(a1.u, a2.u) || Differ(a1.v, a2.v) || Differ(b1.u, b2.u) || Differ(b1.v, b2.v);
}

// The UV index of corner `position` of polygon p, or -1 where the polygon has none.
int VTGeom::CornerUvIndex(int p, int position) const
{
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    if (!tex || !tex->pairs || !tex->uvIndices || !Below(p, tex->pairCount))
        return -1;
    const int32_t* pair = tex->pairs + 2 * static_cast<std::size_t>(p);
    if (!Below(position, pair[1]))
        return -1;
    long entry = long(pair[0]) + position;
    return entry >= 0 && entry < tex->uvIndexCount ? tex->uvIndices[entry] : -1;
}

T_VERTEX VTGeom::CornerTexCoord(int p, int position) const
{
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    int uv = CornerUvIndex(p, position);
    return tex && tex->coords && Below(uv, tex->coordCount) ? tex->coords[uv] : T_VERTEX{0, 0};
}

// Step 2: room for two crease vertices per crease edge and the crease lists. Nothing of the
// earlier split is given up until everything is had, so a failure leaves it whole; the host's
// lists of external crease information are replaced by lists of our own, never resized.
bool VTGeom::StoreCreaseLists(EDGELIST* target, int creaseEdges, VERTEX*& receiving)
{
    long room = long(fGeom->numVerts) + 2L * creaseEdges;
    // The GEOM's own array holds the crease vertices even when a target receives them, since
    // Vertex and Transform read them there.
    VERTEX* verts = fGeom->verts;
    if (!vtmem::ResizeIfBlock(verts, room))
        return false;
    if (fSavedVerts == fGeom->verts)
        fSavedVerts = verts;
    fGeom->verts = verts;
    receiving = verts;
    if (target) {
        if (!vtmem::ResizeIfBlock(target->verts, room))
            return false;
        receiving = target->verts;
    }
    bool external = UseExternalCreaseInfo();
    T_VERTEX* uvs = external ? nullptr : fUvsPerVertex;
    int32_t* sets = external ? nullptr : fCreaseSets;
    int32_t* sources = external ? nullptr : fCreaseSources;
    bool had = vtmem::Resize(uvs, room) && vtmem::Resize(sets, fGeom->numIndices)
               && vtmem::Resize(sources, 2L * creaseEdges);
    if (!had && external) {
        MEM_Free(uvs);
        MEM_Free(sets);
        MEM_Free(sources);
        return false;
    }
    // Blocks of our own that were resized may have moved: keep them, had or not.
    fUvsPerVertex = uvs;
    fCreaseSets = sets;
    fCreaseSources = sources;
    if (!had)
        return false;
    SetUseExternalCreaseInfo(false);
    fNumCreaseVerts = 0;
    std::memset(fUvsPerVertex, 0, static_cast<std::size_t>(room) * sizeof(T_VERTEX));
    if (fGeom->numIndices > 0)
        std::memcpy(fCreaseSets, fGeom->indices, static_cast<std::size_t>(fGeom->numIndices) * sizeof(int32_t));
    return true;
}

// Step 3. Crease records of an earlier split would name crease vertices that are gone.
// At most limit crease vertices, two per crease edge, fit the lists.
void VTGeom::SplitCreaseEdges(VERTEX* receiving, int limit)
{
    int count = fEdgeList.GetEdgeCount();
    for (int i = 0; i < count; ++i)
        fEdgeList.GetEdge(static_cast<unsigned>(i)).ClearCreaseData();
    for (int i = 0; i < count; ++i) {
        VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        if (!edge.IsCreaseEdge())
            continue;
        SplitCreaseSide(edge, true, receiving, limit);
        SplitCreaseSide(edge, false, receiving, limit);
    }
}

// One end of a crease edge: unless a walk from a neighbouring crease reached it, a new crease
// vertex for the first polygon's corner, shared by the fan of polygons up to the next crease.
void VTGeom::SplitCreaseSide(VTEdge& edge, bool firstVertex, VERTEX* receiving, int limit)
{
    if (firstVertex ? edge.IsP1V1Classified() : edge.IsP1V2Classified())
        return;
    int n = fGeom->numVerts;
    int p1 = edge.PolyIndex1();
    int v = firstVertex ? edge.VertIndex1() : edge.VertIndex2();
    if (!Below(v, n) || !Below(p1, NumPolys()) || fNumCreaseVerts >= limit)
        return;
    int split = n + fNumCreaseVerts;
    fCreaseSources[fNumCreaseVerts++] = v;
    receiving[split] = receiving[v];
    if (receiving != fGeom->verts)
        fGeom->verts[split] = fGeom->verts[v];
    UseCreaseVertex(edge, false, firstVertex, split);
    // The second polygon keeps the unsplit vertex on this side.
    if (firstVertex)
        edge.SetP2V1Classified(true);
    else
        edge.SetP2V2Classified(true);

    VertLinkEdgeWalker walker(v, fEdgeList, &edge, p1);
    int from = p1;
    for (int index = walker.NextEdgeIndex(); index != -1; index = walker.NextEdgeIndex()) {
        VTEdge& next = fEdgeList.GetEdge(static_cast<unsigned>(index));
        bool atFirst = next.VertIndex1() == v;
        if (next.IsCreaseEdge()) {
            if (next.PolyIndex1() == from)
                UseCreaseVertex(next, false, atFirst, split);
            else if (next.PolyIndex2() == from)
                UseCreaseVertex(next, true, atFirst, split);
            return;
        }
        UseCreaseVertex(next, false, atFirst, split);
        if (next.PolyIndex2() >= 0)
            UseCreaseVertex(next, true, atFirst, split);
        from = next.PolyIndex1() == from ? next.PolyIndex2() : next.PolyIndex1();
    }
}

// The corner of one of the edge's polygons at one of its ends takes the crease vertex: in the
// crease sets, in the edge's crease record and as classified.
void VTGeom::UseCreaseVertex(VTEdge& edge, bool secondPolygon, bool atFirstVertex, int vertex)
{
    int p = secondPolygon ? edge.PolyIndex2() : edge.PolyIndex1();
    int position = secondPolygon ? (atFirstVertex ? edge.RelIndexP2V1() : edge.RelIndexP2V2())
                                 : (atFirstVertex ? edge.RelIndexP1V1() : edge.RelIndexP1V2());
    if (!Below(p, NumPolys()))
        return;
    const ELEMENT* e = fGeom->Element(p);
    int corner = ELEM_FirstIndex(e) + position;
    if (Below(position, ELEM_Count(e)) && Below(corner, fGeom->numIndices))
        fCreaseSets[corner] = vertex;
    if (secondPolygon && atFirstVertex) {
        edge.SetCreaseDataP2V1(vertex);
        edge.SetP2V1Classified(true);
    } else if (secondPolygon) {
        edge.SetCreaseDataP2V2(vertex);
        edge.SetP2V2Classified(true);
    } else if (atFirstVertex) {
        edge.SetCreaseDataP1V1(vertex);
        edge.SetP1V1Classified(true);
    } else {
        edge.SetCreaseDataP1V2(vertex);
        edge.SetP1V2Classified(true);
    }
}

// Step 4: each corner's texture coordinate at the vertex the corner now uses.
void VTGeom::StoreUvsPerVertex()
{
    const GEOM_TEXCOORDS* tex = fGeom->texCoords;
    if (!tex || tex->pairCount == 0 || tex->uvIndexCount <= 0)
        return;
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i) {
        const VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        const VTCreaseVertexData* data = edge.CreaseData();
        StoreCornerUv(edge.PolyIndex1(), edge.RelIndexP1V1(), data ? data->fP1V1 : edge.VertIndex1());
        StoreCornerUv(edge.PolyIndex1(), edge.RelIndexP1V2(), data ? data->fP1V2 : edge.VertIndex2());
        if (edge.PolyIndex2() < 0)
            continue;
        StoreCornerUv(edge.PolyIndex2(), edge.RelIndexP2V1(), data ? data->fP2V1 : edge.VertIndex1());
        StoreCornerUv(edge.PolyIndex2(), edge.RelIndexP2V2(), data ? data->fP2V2 : edge.VertIndex2());
    }
}

void VTGeom::StoreCornerUv(int p, int position, int vertex)
{
    if (Below(vertex, TotalVerts()))
        fUvsPerVertex[vertex] = CornerTexCoord(p, position);
}

void VTGeom::ClearEdgeSmoothing()
{
    if (!UseExternalCreaseInfo()) {
        MEM_Free(fUvsPerVertex);
        MEM_Free(fCreaseSets);
        MEM_Free(fCreaseSources);
    }
    fUvsPerVertex = nullptr;
    fCreaseSets = nullptr;
    fCreaseSources = nullptr;
    fNumCreaseVerts = 0;
    SetEdgesClassified(false);
}

void VTGeom::UpdateCreaseVerts()
{
    if (!fGeom || !fGeom->verts || !fCreaseSources)
        return;
    int n = fGeom->numVerts;
    long count = fNumCreaseVerts;
    // Host-supplied counts may exceed the room the vertex array has.
    if (MEM_IsMemBlock(fGeom->verts) && count > long(MEM_Size(fGeom->verts) / sizeof(VERTEX)) - n)
        count = long(MEM_Size(fGeom->verts) / sizeof(VERTEX)) - n;
    for (long k = 0; k < count; ++k) {
        int source = fCreaseSources[k];
        if (Below(source, n))
            fGeom->verts[n + k] = fGeom->verts[source];
    }
}

VERTEX* VTGeom::UpdateArbVertArrayForCreases(VERTEX* a)
{
    if (!a)
        return nullptr;
    if (!fGeom || fGeom->numVerts <= 0 || fNumCreaseVerts <= 0 || !fCreaseSources)
        return a;
    int n = fGeom->numVerts;
    if (!vtmem::ResizeIfBlock(a, long(n) + fNumCreaseVerts))
        return nullptr;
    for (int k = 0; k < fNumCreaseVerts; ++k) {
        int source = fCreaseSources[k];
        if (Below(source, n))
            a[n + k] = a[source];
    }
    return a;
}

int VTGeom::OrigVertIndex(int i) const
{
    if (!fGeom || i < 0)
        return 0;
    if (i < fGeom->numVerts)
        return i;
    int k = i - fGeom->numVerts;
    return fCreaseSources && k < fNumCreaseVerts ? fCreaseSources[k] : 0;
}

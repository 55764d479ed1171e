// Building the edge table of VTGeom, its queries and the back-facing pass.
#include "vantor/vtgeom.h"

namespace {

// Collects the polygons' edges into fEdgeList, answers lookups on that table, and marks edges as
// facing an eye point or lying on the outline seen from it. BuildEdgeList has to run first, since
// the lookups and ComputeBackfacingToVertex read whatever the table holds. The facing pass refills
// fPolyNormals unless external normals are in use, then tests each edge against its one or two
// polygons. Building moves the shared cursor, so it must not interrupt another polygon walk.
VERTEX Newell(const VERTEX* verts, const int32_t* corners, int count, int vertexCount)
{
    VERTEX n{0, 0, 0};
    for (int i = 0, prev = count - 1; i < count; prev = i++) {
        if (corners[prev] < 0 || corners[prev] >= vertexCount || corners[i] < 0 || corners[i] >= vertexCount)
            continue;
        const VERTEX& a = verts[corners[prev]];
        const VERTEX& b = verts[corners[i]];
        // The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) sums to (0, 0, 2): twice its area,
        // towards the side from which the corners run counterclockwise.
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

float Dot(const VERTEX& a, const VERTEX& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

int VTGeom::BuildEdgeList()
{
    ClearEdgeSmoothing();
    if (!fGeom) {
        fEdgeList.Clear(); // no stale edges naming vertices that are gone
        return -1;
    }
    fEdgeList.Begin(static_cast<unsigned>(fGeom->numVerts > 0 ? fGeom->numVerts : 0));
    if (fGeom->numVerts >= 2 && fGeom->numElements >= 1) {
        // AddPolyEdges only raises these two flags, so they have to start lowered.
        SetIncludesLines(false);
        SetIncludesPoints(false);
        for (int p = 0; p < fGeom->numElements; ++p)
            AddPolyEdges(p);
        ClearCursor();
    }
    fEdgeList.End();
    return 0;
}

// The edges of polygon p: one per change of vertex along its corners, closed for faces only.
void VTGeom::AddPolyEdges(int p)
{
    fCursor = -1;
    SetCurrentPoly(p);
    if (fCurPolyLength < 2)
        return;
    if (CurPolyIsLine())
        SetIncludesLines(true);
    if (CurPolyIsPoint())
        SetIncludesPoints(true);
    bool face = CurPolyIsFace();
    fCursor = 0;
    int first = CurPolyVertIndex();
    int firstUV = CurPolyUVIndex();
    int prev = first;
    int prevUV = firstUV;
    int position = 0;
    // position advances over skipped corners too, so it stays at fCursor - 1. A face with corners
    // 5, 5, 7, 9 gives 5-7 at positions 1 and 2, 7-9 at 2 and 3, then the closing 9-5 at 3 and 0.
    for (fCursor = 1; fCursor < fCurPolyLength; ++fCursor, ++position) {
        int w = CurPolyVertIndex();
        if (w == prev)
            continue;
        int uv = CurPolyUVIndex();
        fEdgeList.AddEdge(static_cast<unsigned>(prev), static_cast<unsigned>(w), static_cast<unsigned>(p), prevUV, uv,
                          position, position + 1, face);
        prev = w;
        prevUV = uv;
    }
    fCursor = -1;
    if (face)
        fEdgeList.AddEdge(static_cast<unsigned>(prev), static_cast<unsigned>(first), static_cast<unsigned>(p), prevUV,
                          firstUV, position, 0, true);
}

bool VTGeom::EdgeIncludesVertex(long edge, long v) const
{
    if (edge < 0 || edge >= fEdgeList.GetEdgeCount())
        return false;
    const VTEdge& e = fEdgeList.GetEdge(static_cast<unsigned>(edge));
    return e.VertIndex1() == v || e.VertIndex2() == v;
}

int VTGeom::FindClosestUnflaggedEdge(VERTEX* point) const
{
    if (!point)
        return -1;
    const VTEdgeList& list = fEdgeList;
    // Distances are squared and run to the edge's midpoint. The starting value is also a limit: an
    // edge more than about 1,054,000 units away is not found. Ties keep the lower index.
    float best = 1.1111111e12f;
    int found = -1;
    for (int i = 0; i < list.GetEdgeCount(); ++i) {
        const VTEdge& edge = list.GetEdge(static_cast<unsigned>(i));
        const VERTEX* a = Vertex(edge.VertIndex1());
        const VERTEX* b = Vertex(edge.VertIndex2());
        if (edge.IsAppFlagged() || !a || !b)
            continue;
        VERTEX d{(a->x + b->x) * 0.5f - point->x, (a->y + b->y) * 0.5f - point->y, (a->z + b->z) * 0.5f - point->z};
        float distance = Dot(d, d);
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

void VTGeom::ComputeBackfacingToVertex(const VERTEX* eye)
{
    if (!fGeom || !fGeom->verts || !eye)
        return;
    if (!UseExternalNormals())
        ComputeNewellNormals();
    if (!fPolyNormals)
        return;
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i)
        ClassifyFacing(fEdgeList.GetEdge(static_cast<unsigned>(i)), *eye);
}

// Unnormalised polygon normals; points and polygons without area face +z.
void VTGeom::ComputeNewellNormals()
{
    if (!SizeVertBlock(fPolyNormals, fGeom->numElements))
        return;
    for (int p = 0; p < fGeom->numElements; ++p) {
        const ELEMENT* e = fGeom->Element(p);
        int count = ELEM_Count(e);
        int first = ELEM_FirstIndex(e);
        // The range is tested before the corners are read: first 10 and count 4 with 12 indices
        // would end at 14, so that polygon gets +z.
        bool flat = ELEM_Kind(e) == ELEM_POINTS || count < 3 || first < 0 || first + count > fGeom->numIndices;
        fPolyNormals[p] = flat ? VERTEX{0, 0, 1} : Newell(fGeom->verts, fGeom->indices + first, count, fGeom->numVerts);
    }
}

void VTGeom::ClassifyFacing(VTEdge& edge, const VERTEX& eye)
{
    // Lowered before the early returns, so an edge without a usable vertex or first polygon ends
    // with neither flag.
    edge.SetFacingForward(false);
    edge.SetBoundaryEdge(false);
    const VERTEX* p = Vertex(edge.VertIndex1());
    int p1 = edge.PolyIndex1();
    if (!p || p1 < 0 || p1 >= NumPolys())
        return;
    // d runs from the eye to the edge, so a polygon facing the eye gives a negative dot product:
    // normal (0,0,1), vertex at the origin and eye (0,0,5) give -5. Only the sign counts, so
    // unnormalised normals will do.
    VERTEX d{p->x - eye.x, p->y - eye.y, p->z - eye.z};
    float s1 = Dot(fPolyNormals[p1], d);
    if (s1 <= 0)
        edge.SetFacingForward(true);
    int p2 = edge.PolyIndex2();
    if (edge.IsOpenEdge() || p2 < 0 || p2 >= NumPolys())
        return;
    float s2 = Dot(fPolyNormals[p2], d);
    if (s2 <= 0)
        edge.SetFacingForward(true);
    // The two polygons must fall on different sides, with zero grouped with the positive values: 0
    // and -3 make a boundary, 0 and 4 do not.
    bool boundary = (s1 >= 0 && s2 < 0) || (s1 < 0 && s2 >= 0);
    edge.SetBoundaryEdge(boundary);
    if (!boundary && ELEM_Material(fGeom->Element(p1)) != ELEM_Material(fGeom->Element(p2)))
        edge.SetMtlBoundaryEdge(true);
}

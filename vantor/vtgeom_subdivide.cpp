// One Catmull-Clark step of VTGeom into a target geometry.
//
// Output vertices: the source's vertices moved by the vertex rule (crease vertices included, at
// the same indices), then one face point per polygon, then one edge point per edge. Every polygon
// of n corners becomes n quads (corner, edge point, face point, previous edge point), found by
// walking the polygon's edges through the edge table.
//
// The vertex rule is applied on open boundaries too, with only the faces that exist: a lone
// quad's corners (two edges each) collapse onto its face point. A boundary rule would change
// every subdivided open mesh the library shows, so this stays.
#include "vantor/vtgeom.h"

#include "platform/brevik/bmem.h"

#include <initializer_list>

namespace {

VERTEX Sum(const VERTEX& a, const VERTEX& b)
{
    return VERTEX{a.x + b.x, a.y + b.y, a.z + b.z};
}

VERTEX Times(const VERTEX& v, float s)
{
    return VERTEX{v.x * s, v.y * s, v.z * s};
}

} // namespace

void VTGeom::SubdivideCatmullClark(VTGeom* target)
{
    if (!target || target == this || !fGeom)
        return;
    int sourceVerts = NumVerts(true);
    int polygons = fGeom->numElements;
    int edges = fEdgeList.GetEdgeCount();
    long corners = 0;
    for (int p = 0; p < polygons; ++p)
        corners += PolyLength(p);
    long outVerts = long(sourceVerts) + polygons + edges;
    if (outVerts > 0x7fffffffL || 4 * corners > 0x7fffffffL)
        return;
    target->Empty();
    if (target->SetSizeFor(int(outVerts), int(corners), int(4 * corners)) != 0)
        return;
    GEOM* out = target->fGeom;
    if (polygons > 0)
        GEOM_CalcPolyCentroids(fGeom, out->verts + sourceVerts);
    AddEdgePoints(out->verts, sourceVerts);
    MoveVertexPoints(out->verts, sourceVerts);
    int quads = WriteSubdividedQuads(*out, sourceVerts);
    // Source polygons that gave fewer quads than corners leave records unused: they are cut off.
    out->numElements = quads;
    out->numIndices = 4 * quads;
    target->FinishSubdivision();
}

// The edge point of edge i at out[face points + i].
void VTGeom::AddEdgePoints(VERTEX* out, int sourceVerts) const
{
    const VERTEX* facePoints = out + sourceVerts;
    VERTEX* edgePoints = out + sourceVerts + fGeom->numElements;
    for (int i = 0; i < fEdgeList.GetEdgeCount(); ++i) {
        const VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(i));
        const VERTEX* a = Vertex(edge.VertIndex1());
        const VERTEX* b = Vertex(edge.VertIndex2());
        int p1 = edge.PolyIndex1(), p2 = edge.PolyIndex2();
        if (!a || !b || p1 < 0 || p1 >= NumPolys()) {
            edgePoints[i] = VERTEX{0, 0, 0};
            continue;
        }
        VERTEX sum = Sum(Sum(*a, *b), facePoints[p1]);
        if (p2 >= 0 && p2 < NumPolys())
            edgePoints[i] = Times(Sum(sum, facePoints[p2]), 0.25f);
        else
            edgePoints[i] = Times(sum, 0.333333333f);
    }
}

// Each own vertex moves to (Q + 2R + (n - 3) P) / n over the n edges of its link chain: Q the
// mean of the faces met (once per edge), R the mean of the edges' ends. Crease vertices take the
// moved position of the vertex they copy, since bounds and transforms read them.
void VTGeom::MoveVertexPoints(VERTEX* out, int sourceVerts) const
{
    const VERTEX* facePoints = out + sourceVerts;
    int n = fGeom->numVerts;
    for (int v = 0; v < n; ++v) {
        VERTEX faces{0, 0, 0}, ends{0, 0, 0};
        int faceCount = 0, endCount = 0, edgeCount = 0;
        int link = v < fEdgeList.GetVertexLinkCount() ? fEdgeList.GetFirstVertexLink(static_cast<unsigned>(v)) : -1;
        for (; link != -1; link = fEdgeList.GetNextVertexLink(link)) {
            const VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(fEdgeList.GetEdgefromVertexLink(link)));
            ++edgeCount;
            for (int p : {edge.PolyIndex1(), edge.PolyIndex2()}) {
                if (p >= 0 && p < NumPolys()) {
                    faces = Sum(faces, facePoints[p]);
                    ++faceCount;
                }
            }
            for (int end : {edge.VertIndex1(), edge.VertIndex2()}) {
                if (const VERTEX* at = Vertex(end)) {
                    ends = Sum(ends, *at);
                    ++endCount;
                }
            }
        }
        const VERTEX& position = fGeom->verts[v];
        if (edgeCount == 0 || faceCount == 0 || endCount == 0) {
            out[v] = position;
            continue;
        }
        VERTEX q = Times(faces, 1.0f / float(faceCount));
        VERTEX r = Times(ends, 1.0f / float(endCount));
        VERTEX moved = Sum(Sum(q, Times(r, 2.0f)), Times(position, float(edgeCount - 3)));
        out[v] = Times(moved, 1.0f / float(edgeCount));
    }
    for (int k = 0; k < fNumCreaseVerts; ++k) {
        int source = OrigCreaseIndex(k);
        out[n + k] = source >= 0 && source < n ? out[source] : fGeom->verts[n + k];
    }
}

// The quads of every polygon; the number written.
int VTGeom::WriteSubdividedQuads(GEOM& out, int sourceVerts)
{
    int facePoints = sourceVerts, edgePoints = sourceVerts + fGeom->numElements;
    int written = 0;
    for (int p = 0; p < fGeom->numElements; ++p) {
        const ELEMENT* e = fGeom->Element(p);
        int length = ELEM_Count(e), first = ELEM_FirstIndex(e);
        if (length < 2 || first < 0 || first + 1 >= fGeom->numIndices)
            continue;
        int start = fEdgeList.FindEdge(static_cast<unsigned>(fGeom->indices[first]),
                                       static_cast<unsigned>(fGeom->indices[first + 1]), p);
        for (int edgeIndex = start, k = 0; edgeIndex != -1; ++k) {
            VTEdge& edge = fEdgeList.GetEdge(static_cast<unsigned>(edgeIndex));
            bool atFirst = edge.PolyIndex1() == p;
            int corner = atFirst ? edge.VertIndex1() : edge.PolyIndex2() == p ? edge.VertIndex2() : -1;
            int previous = fEdgeList.NextEdgePoly(&edge, p, atFirst);
            ELEMENT* quad = out.Element(written);
            ELEM_SetFirstIndex(quad, 4 * written);
            ELEM_SetCount(quad, 4);
            int32_t* indices = out.indices + 4 * written;
            indices[0] = corner;
            indices[1] = edgePoints + edgeIndex;
            indices[2] = facePoints + p;
            indices[3] = previous >= 0 ? edgePoints + previous : corner;
            ++written;
            int next = fEdgeList.NextEdgePoly(&edge, p, !atFirst);
            if (k + 1 == length || next == start || next == -1 || written == out.numElements)
                break;
            edgeIndex = next;
        }
    }
    return written;
}

// Materials, checks, the edge table and the normals of a subdivided geometry.
void VTGeom::FinishSubdivision()
{
    if (fGeom->MaterialCount() == 0)
        GEOM_MakeDefaultMaterial(fGeom);
    bool ok = GEOM_VerifyAndFix(fGeom) == 0;
    SetDataSorted(false);
    SetTransparentParts(false);
    BuildEdgeList();
    if (!ok)
        return;
    if (fGeom->numElements > 0 && !UseExternalNormals()) {
        if (!SizeVertBlock(fPolyNormals, fGeom->numElements) || GEOM_CalcPolyNormals(fGeom, fPolyNormals) == -1)
            return;
        MakeVertexNormals(nullptr);
    }
    GEOM_VerifyAndFix(fGeom);
}

// The edge table: edges, their crease records, the per-vertex link chains and the walker.
#include "vantor/vtedgelist.h"

#include "vantor/vertlinkedgewalker.h"

#include <initializer_list>

// Builds a table of polygon edges and answers adjacency questions from it. Begin gives every
// vertex an empty chain, AddEdge takes one polygon side and either completes an open edge or
// appends a new one linked to both end vertices, and End trims the arrays. Lookups follow a
// vertex's chain from fFirstLinks through fLinks to indices in fEdges. The walker steps round one
// vertex from polygon to polygon and keeps its marks on the table's own edges. Crease records are
// made on the first write and then stand in for an edge's own vertices.
VTCreaseVertexData::VTCreaseVertexData(const VTEdge* edge)
{
    if (!edge)
        return;
    fP1V1 = edge->VertIndex1();
    fP1V2 = edge->VertIndex2();
    bool shared = edge->PolyIndex2() != -1;
    fP2V1 = shared ? edge->VertIndex1() : -1;
    fP2V2 = shared ? edge->VertIndex2() : -1;
}

// Without a record there is nothing to override. With one, an edge that is both crease and smooth
// still keeps its own vertices, but only when the caller asks for that.
bool VTEdge::UsesOwnVertices(bool honourSmooth) const
{
    return !fCreaseData || (honourSmooth && IsCreaseEdge() && IsSmoothEdge());
}

// A new record starts from the edge's own vertices, so setting a single corner leaves the other
// three meaningful. The edge owns the record until ClearCreaseData or the destructor deletes it.
VTCreaseVertexData& VTEdge::EnsureCreaseData()
{
    if (!fCreaseData)
        fCreaseData = new VTCreaseVertexData(this);
    return *fCreaseData;
}

int VTEdge::CreaseVertexP1V1(bool honourSmooth) const
{
    return UsesOwnVertices(honourSmooth) ? fVertIndex1 : fCreaseData->fP1V1;
}

int VTEdge::CreaseVertexP1V2(bool honourSmooth) const
{
    return UsesOwnVertices(honourSmooth) ? fVertIndex2 : fCreaseData->fP1V2;
}

int VTEdge::CreaseVertexP2V1(bool honourSmooth) const
{
    return UsesOwnVertices(honourSmooth) ? fVertIndex1 : fCreaseData->fP2V1;
}

int VTEdge::CreaseVertexP2V2(bool honourSmooth) const
{
    return UsesOwnVertices(honourSmooth) ? fVertIndex2 : fCreaseData->fP2V2;
}

// Overwrites all four corners, reusing a record that is already there. The kCreaseEdge bit is not
// touched; it is set separately.
void VTEdge::CreateCreaseData(int p1v1, int p1v2, int p2v1, int p2v2)
{
    VTCreaseVertexData& data = EnsureCreaseData();
    data.fP1V1 = p1v1;
    data.fP1V2 = p1v2;
    data.fP2V1 = p2v1;
    data.fP2V2 = p2v2;
}

void VTEdge::SetCreaseDataP1V1(int vertex)
{
    EnsureCreaseData().fP1V1 = vertex;
}

void VTEdge::SetCreaseDataP1V2(int vertex)
{
    EnsureCreaseData().fP1V2 = vertex;
}

void VTEdge::SetCreaseDataP2V1(int vertex)
{
    EnsureCreaseData().fP2V1 = vertex;
}

void VTEdge::SetCreaseDataP2V2(int vertex)
{
    EnsureCreaseData().fP2V2 = vertex;
}

// The old contents go first, so every chain head is filled anew with -1, the empty chain. Must run
// before AddEdge, which refuses vertices beyond this count.
bool VTEdgeList::Begin(unsigned vertexCount)
{
    int count = static_cast<int>(vertexCount);
    fEdges.RemoveAll();
    fLinks.RemoveAll();
    fFirstLinks.RemoveAll();
    if (!fFirstLinks.SetCount(count, -1) || !fLinks.Reserve(count))
        return false;
    fEdges.SetGrowStep(count);
    fFirstLinks.SetGrowStep(count);
    fLinks.SetGrowStep(count);
    return true;
}

bool VTEdgeList::AddEdge(unsigned a, unsigned b, unsigned polygon, int /*uv1*/, int /*uv2*/, int rel1, int rel2,
                         bool matchExisting)
{
    // The chain search finds b at either end of an edge already known to touch a, which identifies
    // the edge only when the two ends differ.
    if (a == b)
        return false;
    int match = matchExisting ? FindEdgeMatchInternal(a, b, polygon) : -1;
    if (match == -1)
        return AddEdgeInternal(a, b, polygon, rel1, rel2);
    // The second polygon joins here and the edge stops being open. A third polygon on the same two
    // vertices finds no open edge and gets one of its own.
    VTEdge& edge = fEdges[match];
    edge.SetFlag(VTEdge::kOpenEdge, false);
    edge.fPolyIndex2 = static_cast<int32_t>(polygon);
    // The P2 positions follow the edge's stored vertex order, not the new polygon's direction. If
    // the edge was stored as 5 to 8 and this polygon runs 8 to 5 with positions 2 and 3, P2V1
    // (vertex 5) gets 3 and P2V2 (vertex 8) gets 2. Opposite directions count as properly ordered.
    bool sameWay = edge.fVertIndex2 == static_cast<int32_t>(b);
    edge.fRelIndexP2V1 = sameWay ? rel1 : rel2;
    edge.fRelIndexP2V2 = sameWay ? rel2 : rel1;
    edge.SetEdgeOrderedProperly(!sameWay);
    // A side that leaves corner 0 starts its polygon; one that arrives at corner 0 closes it.
    edge.SetStartingEdgeP2(rel1 == 0);
    edge.SetClosingEdgeP2(rel2 == 0);
    return true;
}

bool VTEdgeList::End()
{
    // Each array is trimmed before the results are combined, so one failure does not skip the
    // others.
    bool links = fLinks.FreeExtra();
    bool edges = fEdges.FreeExtra();
    bool first = fFirstLinks.FreeExtra();
    return links && edges && first;
}

// Accepts only an edge that still lacks a second polygon and whose first polygon is a different
// one, so a polygon never pairs with itself.
int VTEdgeList::FindEdgeMatchInternal(unsigned a, unsigned b, unsigned polygon) const
{
    if (static_cast<int>(a) >= fFirstLinks.GetCount())
        return -1;
    for (int link = fFirstLinks[static_cast<int>(a)]; link != -1; link = fLinks[link].fNext) {
        const VTEdge& edge = fEdges[fLinks[link].fEdge];
        bool hasB = edge.fVertIndex1 == static_cast<int32_t>(b) || edge.fVertIndex2 == static_cast<int32_t>(b);
        if (hasB && edge.fPolyIndex2 == -1 && edge.fPolyIndex1 != static_cast<int32_t>(polygon))
            return fLinks[link].fEdge;
    }
    return -1;
}

bool VTEdgeList::AddEdgeInternal(unsigned a, unsigned b, unsigned polygon, int rel1, int rel2)
{
    // Both chains must exist before anything is appended, so a bad vertex leaves the table intact.
    int vertexCount = fFirstLinks.GetCount();
    // Values above 0x7fffffff turn negative in the cast and would pass the count test, hence the
    // separate check.
    if (static_cast<int>(a) >= vertexCount || static_cast<int>(b) >= vertexCount || a > 0x7fffffffu
        || b > 0x7fffffffu)
        return false;
    VTEdge edge;
    edge.fPolyIndex1 = static_cast<int32_t>(polygon);
    edge.fVertIndex1 = static_cast<int32_t>(a);
    edge.fVertIndex2 = static_cast<int32_t>(b);
    edge.fRelIndexP1V1 = rel1;
    edge.fRelIndexP1V2 = rel2;
    edge.fOwnIndex = fEdges.GetCount();
    edge.fFlags = VTEdge::kOpenEdge;
    edge.SetStartingEdgeP1(rel1 == 0);
    edge.SetClosingEdgeP1(rel2 == 0);
    if (!fEdges.Append(edge))
        return false;
    return AddEdgeLinkInternal(a, edge.fOwnIndex) && AddEdgeLinkInternal(b, edge.fOwnIndex);
}

// Puts the link at the head of the chain. If the head is 3 and the new link lands at index 7, its
// fNext becomes 3 and the head becomes 7. The head moves only after the append succeeds, so a
// failure leaves the chain whole.
bool VTEdgeList::AddEdgeLinkInternal(unsigned vertex, int edge)
{
    SEdgeLink link;
    link.fEdge = edge;
    link.fNext = fFirstLinks[static_cast<int>(vertex)];
    if (!fLinks.Append(link))
        return false;
    fFirstLinks[static_cast<int>(vertex)] = fLinks.GetCount() - 1;
    return true;
}

// A polygon of -1 accepts any edge between the two vertices; otherwise the polygon must be on
// either side of it. The newest match wins, since chains run newest first.
int VTEdgeList::FindEdge(unsigned a, unsigned b, int polygon) const
{
    if (static_cast<int>(a) >= fFirstLinks.GetCount())
        return -1;
    for (int link = fFirstLinks[static_cast<int>(a)]; link != -1; link = fLinks[link].fNext) {
        const VTEdge& edge = fEdges[fLinks[link].fEdge];
        bool hasB = edge.fVertIndex1 == static_cast<int32_t>(b) || edge.fVertIndex2 == static_cast<int32_t>(b);
        bool inPolygon = polygon == -1 || edge.fPolyIndex1 == polygon || edge.fPolyIndex2 == polygon;
        if (hasB && inPolygon)
            return fLinks[link].fEdge;
    }
    return -1;
}

// Looks round one end of the edge for another edge of the given polygon, which is the polygon's
// next or previous side there. Gives -1 when there is none.
int VTEdgeList::NextEdgePoly(VTEdge* edge, int polygon, bool atFirstVertex) const
{
    if (!edge)
        return 0;
    int vertex = atFirstVertex ? edge->fVertIndex1 : edge->fVertIndex2;
    if (vertex < 0 || vertex >= fFirstLinks.GetCount())
        return -1;
    for (int link = fFirstLinks[vertex]; link != -1; link = fLinks[link].fNext) {
        const VTEdge& other = fEdges[fLinks[link].fEdge];
        if ((other.fPolyIndex1 == polygon || other.fPolyIndex2 == polygon) && other.fOwnIndex != edge->fOwnIndex)
            return fLinks[link].fEdge;
    }
    return -1;
}

int VTEdgeList::GetAttachedEdgeP1V1(VTEdge* edge) const
{
    return edge ? NextEdgePoly(edge, edge->fPolyIndex1, true) : 0;
}

int VTEdgeList::GetAttachedEdgeP1V2(VTEdge* edge) const
{
    return edge ? NextEdgePoly(edge, edge->fPolyIndex1, false) : 0;
}

int VTEdgeList::GetAttachedEdgeP2V1(VTEdge* edge) const
{
    return edge ? NextEdgePoly(edge, edge->fPolyIndex2, true) : 0;
}

int VTEdgeList::GetAttachedEdgeP2V2(VTEdge* edge) const
{
    return edge ? NextEdgePoly(edge, edge->fPolyIndex2, false) : 0;
}

void VTEdgeList::GetNeighborVerts(unsigned v, BArray<unsigned>& out) const
{
    out.RemoveAll();
    if (static_cast<int>(v) >= fFirstLinks.GetCount())
        return;
    for (int link = fFirstLinks[static_cast<int>(v)]; link != -1; link = fLinks[link].fNext) {
        const VTEdge& edge = fEdges[fLinks[link].fEdge];
        // One end is v itself and is skipped as known. The scan of out drops repeats, which arise
        // when several edges join the same two vertices.
        for (int32_t w : {edge.fVertIndex1, edge.fVertIndex2}) {
            unsigned neighbour = static_cast<unsigned>(w);
            bool known = neighbour == v;
            for (int i = 0; i < out.GetCount() && !known; ++i)
                known = out[i] == neighbour;
            if (!known)
                out.Append(neighbour);
        }
    }
}

// Counts edges, not neighbours: two edges to the same vertex count twice here but once in
// GetNeighborVerts.
int VTEdgeList::GetVertexLinkCountVertex(unsigned v) const
{
    int count = 0;
    if (static_cast<int>(v) >= fFirstLinks.GetCount())
        return 0;
    for (int link = fFirstLinks[static_cast<int>(v)]; link != -1; link = fLinks[link].fNext)
        ++count;
    return count;
}

VertLinkEdgeWalker::VertLinkEdgeWalker(int vertex, VTEdgeList& list, VTEdge* startEdge, int polygon)
    : fList(list), fCurrentEdge(startEdge ? startEdge->OwnIndex() : -1), fVertex(vertex), fCurrentPolygon(polygon)
{
    if (vertex < 0 || vertex >= list.GetVertexLinkCount())
        return;
    // Only edges at this vertex are reset. The marks live in the shared table, so starting another
    // walker that touches the same edges disturbs a walk in progress.
    for (int link = list.GetFirstVertexLink(vertex); link != -1; link = list.GetNextVertexLink(link))
        list.GetEdge(list.GetEdgefromVertexLink(link)).SetEdgeWalkDone(false);
    if (startEdge)
        startEdge->SetEdgeWalkDone(true);
}

int VertLinkEdgeWalker::NextEdgeIndex()
{
    if (fVertex < 0 || fVertex >= fList.GetVertexLinkCount() || fList.GetFirstVertexLink(fVertex) == -1)
        return -1;
    // With no start edge, the walk begins at the newest edge and heads for its second polygon,
    // replacing any polygon given to the constructor.
    if (fCurrentEdge == -1) {
        int index = fList.GetEdgefromVertexLink(fList.GetFirstVertexLink(fVertex));
        VTEdge& first = fList.GetEdge(index);
        first.SetEdgeWalkDone(true);
        fCurrentEdge = index;
        fCurrentPolygon = first.PolyIndex2();
        return index;
    }
    // An open edge was crossed, so the walk ends. Searching on with -1 would match the empty
    // second side of other open edges.
    if (fCurrentPolygon == -1)
        return -1;
    for (int link = fList.GetFirstVertexLink(fVertex); link != -1; link = fList.GetNextVertexLink(link)) {
        int index = fList.GetEdgefromVertexLink(link);
        VTEdge& edge = fList.GetEdge(index);
        if (index == fCurrentEdge || edge.IsEdgeWalkDone())
            continue;
        if (edge.PolyIndex1() != fCurrentPolygon && edge.PolyIndex2() != fCurrentPolygon)
            continue;
        edge.SetEdgeWalkDone(true);
        fCurrentEdge = index;
        // Crosses the edge to the polygon on its far side. From polygon 4, an edge shared by 4 and
        // 9 makes 9 current, and the next call looks for an unwalked edge of 9. Round a closed
        // fan, the marks end the walk.
        fCurrentPolygon = edge.PolyIndex1() == fCurrentPolygon ? edge.PolyIndex2() : edge.PolyIndex1();
        return index;
    }
    return -1;
}

// The edge table of a geometry: one edge per distinct polygon edge, and per vertex a chain of
// links naming the edges that touch it (newest first). Copies copy the three arrays element by
// element. Filled by the edge-table build; until then it stays empty.
#pragma once

#include "platform/brevik/barray.h"
#include "vantor/vantor_export.h"
#include "vantor/vtedge.h"

#include <cstdint>

class VANTOR_EXPORT VTEdgeList {
public:
    struct SEdgeLink {
        int32_t fEdge = -1;
        int32_t fNext = -1;  // the vertex's next link, -1 at the end of its chain
    };

    VTEdgeList() = default;

    bool Begin(unsigned vertexCount);
    bool AddEdge(unsigned a, unsigned b, unsigned polygon, int uv1, int uv2, int rel1, int rel2, bool matchExisting);
    bool End();
    void Clear()
    {
        fEdges.RemoveAll();
        fFirstLinks.RemoveAll();
        fLinks.RemoveAll();
    }

    int FindEdge(unsigned a, unsigned b, int polygon) const;
    int NextEdgePoly(VTEdge* edge, int polygon, bool atFirstVertex) const;
    int GetAttachedEdgeP1V1(VTEdge* edge) const;
    int GetAttachedEdgeP1V2(VTEdge* edge) const;
    int GetAttachedEdgeP2V1(VTEdge* edge) const;
    int GetAttachedEdgeP2V2(VTEdge* edge) const;
    void GetNeighborVerts(unsigned v, BArray<unsigned>& out) const;

    VTEdge& GetEdge(unsigned i) { return fEdges[static_cast<int>(i)]; }
    const VTEdge& GetEdge(unsigned i) const { return fEdges[static_cast<int>(i)]; }
    int GetEdgeCount() const { return fEdges.GetCount(); }
    int GetFirstVertexLink(unsigned v) const { return fFirstLinks[static_cast<int>(v)]; }
    int GetNextVertexLink(int link) const { return fLinks[link].fNext; }
    int GetEdgefromVertexLink(int link) const { return fLinks[link].fEdge; }
    int GetVertexLinkCount() const { return fFirstLinks.GetCount(); }
    int GetVertexLinkCountVertex(unsigned v) const;

private:
    int FindEdgeMatchInternal(unsigned a, unsigned b, unsigned polygon) const;
    bool AddEdgeInternal(unsigned a, unsigned b, unsigned polygon, int rel1, int rel2);
    bool AddEdgeLinkInternal(unsigned vertex, int edge);

    BArray<VTEdge> fEdges;
    BArray<int32_t> fFirstLinks;
    BArray<SEdgeLink> fLinks;
};

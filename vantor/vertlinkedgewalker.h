// Walks the edges around one vertex from polygon to polygon, marking each edge it passes.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VTEdge;
class VTEdgeList;

class VANTOR_EXPORT VertLinkEdgeWalker {
public:
    // Starts at startEdge (none: the vertex's first edge) inside polygon.
    VertLinkEdgeWalker(int vertex, VTEdgeList& list, VTEdge* startEdge, int polygon);
    VertLinkEdgeWalker(const VertLinkEdgeWalker&) = default;

    // The next edge index around the vertex, or -1 at an open side or the end of the walk.
    int NextEdgeIndex();

private:
    VTEdgeList& fList;
    int32_t fCurrentEdge = -1;
    int32_t fVertex = -1;
    int32_t fCurrentPolygon = -1;
};

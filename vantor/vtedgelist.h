// The edge table of a geometry: one edge per distinct polygon edge. Filled by the edge-table
// build; until then it stays empty.
#pragma once

#include "platform/brevik/barray.h"
#include "vantor/vantor_export.h"

class VANTOR_EXPORT VTEdgeList {
public:
    VTEdgeList() = default;

    int NumEdges() const { return fNumEdges; }
    void Clear() { fNumEdges = 0; }

private:
    int fNumEdges = 0;
};

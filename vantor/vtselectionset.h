// A named set of vertices, polygons and edges, chosen by the host.
#pragma once

#include "platform/brevik/bbitarray.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT VTSelectionSet {
public:
    VTSelectionSet() = default;

    BString& Name() { return fName; }
    void IncludeVert(int v);
    void IncludePoly(int p);
    void IncludeEdge(int e);
    void RemoveVert(int v);
    void RemovePoly(int p);
    void RemoveEdge(int e);
    int ContainsVert(int v) const;
    int ContainsPoly(int p) const;
    int ContainsEdge(int e) const;

private:
    [[maybe_unused]] int32_t fValue = 0;  // copied with the set, read by nothing
    BString fName{"Nameless"};
    BBitArray fVerts{0};
    BBitArray fPolys{0};
    BBitArray fEdges{0};
};

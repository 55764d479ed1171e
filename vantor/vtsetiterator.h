// Merges a sorted geometry's quad, triangle and larger-polygon runs into one sequence in state
// order, so each drawing state is set once for all three kinds.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VTGeom;

class VANTOR_EXPORT VTSetIterator {
public:
    struct VTSortedSet {
        int32_t fKind = 0;  // 0 none, 1 quads, 2 triangles, 3 larger polygons
        int32_t fRunIndex = -1;
        int32_t fMaterialKey = 0;
        int32_t fSortKey = 0;
        int32_t fUnused[3] = {};
    };

    explicit VTSetIterator(VTGeom* geom) : fGeom(geom) {}

    // The next run, or null when every quad, triangle and polygon run is done.
    VTSortedSet* Next();

private:
    int32_t& Cursor(int kind);
    // Makes run `run` of that kind the current one.
    VTSortedSet* Become(int kind, int run);

    VTSortedSet fCurrent;
    VTGeom* fGeom = nullptr;  // not owned
    int32_t fQuadCursor = -1;
    int32_t fTriangleCursor = -1;
    int32_t fPolygonCursor = -1;
};

// The record by which a geometry's polygons are sorted into drawing batches.
#pragma once

#include <cstdint>

struct VTElemRec {
    int32_t fPolygon = 0;
    // The material index, with a texture index above 1 or-ed in from bit 16.
    int32_t fMaterialKey = 0;
    // A transparent material's transparency index from bit 16, else 0.
    int32_t fSortKey = 0;
};

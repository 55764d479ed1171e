// A closed torus of quads for the preview engine's benchmarks.
#pragma once

#include "platform/brevik/geom.h"

#include <cmath>

namespace bench {

// around x across quads, closed in both directions; null without memory.
inline GEOM* Torus(int around, int across)
{
    GEOM* geom = new GEOM;
    int count = around * across;
    // Closed both ways, the surface needs as many vertices as quads: 4 x 3 gives 12 of each and 48
    // indices.
    if (GEOM_ReallocMembers(geom, count, count, 4 * count, 0) != 0) {
        GEOM_Free(geom);
        return nullptr;
    }
    const float step = 2.0f * 3.14159265f / float(around);
    const float ringStep = 2.0f * 3.14159265f / float(across);
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // A tube of radius 1 around a circle of radius 3, so the distance from the axis runs
            // from 2 to 4.
            float ring = 3.0f + std::cos(float(j) * ringStep);
            geom->verts[i * across + j] =
                VERTEX{ring * std::cos(float(i) * step), ring * std::sin(float(i) * step), std::sin(float(j) * ringStep)};
        }
    int32_t next = 0;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // The remainder joins the last ring to the first: with around = 4, i = 3 gives i1 = 0.
            int i1 = (i + 1) % around, j1 = (j + 1) % across;
            // This order runs counter-clockwise seen from outside.
            const int32_t corners[4] = {i * across + j, i1 * across + j, i1 * across + j1, i * across + j1};
            ELEMENT* e = geom->Element(i * across + j);
            ELEM_SetFirstIndex(e, next);
            ELEM_SetCount(e, 4);
            for (int32_t corner : corners)
                geom->indices[next++] = corner;
        }
    return geom;
}

} // namespace bench

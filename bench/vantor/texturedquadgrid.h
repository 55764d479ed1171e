// A textured grid of quads for the geometry benchmarks, and a geometry that borrows it.
#pragma once

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"

#include <benchmark/benchmark.h>

namespace bench {

template <typename T>
T* Block(int count)
{
    return static_cast<T*>(MEM_Calloc(static_cast<std::size_t>(count) * sizeof(T), 1));
}

// side x side quads over a gently rolling surface in one smoothing group. The texture repeats
// every seamEvery quads in both directions, so each tile border is a texture seam; 0 spans one
// texture over the whole grid. Null without memory.
inline GEOM* TexturedQuadGrid(int side, int seamEvery)
{
    int tile = seamEvery > 0 ? seamEvery : side;
    GEOM* geom = new GEOM;
    int vertices = (side + 1) * (side + 1);
    int quads = side * side;
    GEOM_TEXCOORDS* tex = Block<GEOM_TEXCOORDS>(1);
    if (GEOM_ReallocMembers(geom, quads, vertices, 4 * quads, 0) != 0 || !tex) {
        MEM_Free(tex);
        GEOM_Free(geom);
        return nullptr;
    }
    geom->texCoords = tex;
    tex->coords = Block<T_VERTEX>((tile + 1) * (tile + 1));
    tex->uvIndices = Block<int32_t>(4 * quads);
    tex->pairs = Block<int32_t>(2 * quads);
    if (!tex->coords || !tex->uvIndices || !tex->pairs) {
        GEOM_Free(geom);
        return nullptr;
    }
    tex->coordCount = (tile + 1) * (tile + 1);
    tex->uvIndexCount = 4 * quads;
    tex->pairCount = quads;
    for (int y = 0; y <= tile; ++y)
        for (int x = 0; x <= tile; ++x)
            tex->coords[y * (tile + 1) + x] = T_VERTEX{float(x) / float(tile), float(y) / float(tile)};
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            geom->verts[y * (side + 1) + x] = VERTEX{float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f};
    int32_t next = 0;
    for (int p = 0; p < quads; ++p) {
        int column = p % side, row = p / side;
        int32_t a = row * (side + 1) + column;
        const int32_t corners[4] = {a, a + 1, a + side + 2, a + side + 1};
        const int offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        ELEMENT* e = geom->Element(p);
        ELEM_SetFirstIndex(e, next);
        ELEM_SetCount(e, 4);
        ELEM_SetSmoothingGroup(e, 1);
        tex->pairs[2 * p] = next;
        tex->pairs[2 * p + 1] = 4;
        for (int k = 0; k < 4; ++k) {
            int u = column % tile + offsets[k][0], v = row % tile + offsets[k][1];
            tex->uvIndices[next] = v * (tile + 1) + u;
            geom->indices[next++] = corners[k];
        }
    }
    return geom;
}

// The geometry borrows a grid of range(0) x range(0) quads, built and checked as a host would;
// null (the benchmark skipped) without memory for it. The caller frees it after the geometry
// let go.
inline GEOM* LendGrid(benchmark::State& state, VTGeom& geom, int seamEvery)
{
    GEOM* source = TexturedQuadGrid(static_cast<int>(state.range(0)), seamEvery);
    if (!source || geom.SetGeom(source, false) != 0) {
        GEOM_Free(source);
        state.SkipWithError("no memory for the grid");
        return nullptr;
    }
    return source;
}

} // namespace bench

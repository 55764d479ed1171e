// The edge table and the tangents of a textured quad grid; the edge table should grow linearly
// (compare the two grid sizes).
#include "platform/brevik/bmem.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

template <typename T>
T* Block(int count)
{
    return static_cast<T*>(MEM_Calloc(static_cast<std::size_t>(count) * sizeof(T), 1));
}

// A grid of side x side quads, one texture coordinate per vertex.
GEOM* TexturedQuadGrid(int side)
{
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
    tex->coords = Block<T_VERTEX>(vertices);
    tex->uvIndices = Block<int32_t>(4 * quads);
    tex->pairs = Block<int32_t>(2 * quads);
    if (!tex->coords || !tex->uvIndices || !tex->pairs) {
        GEOM_Free(geom);
        return nullptr;
    }
    tex->coordCount = vertices;
    tex->uvIndexCount = 4 * quads;
    tex->pairCount = quads;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            geom->verts[y * (side + 1) + x] = VERTEX{float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f};
            tex->coords[y * (side + 1) + x] = T_VERTEX{float(x) / float(side), float(y) / float(side)};
        }
    int32_t next = 0;
    for (int p = 0; p < quads; ++p) {
        int32_t a = (p / side) * (side + 1) + p % side;
        const int32_t corners[4] = {a, a + 1, a + side + 2, a + side + 1};
        ELEMENT* e = geom->Element(p);
        ELEM_SetFirstIndex(e, next);
        ELEM_SetCount(e, 4);
        tex->pairs[2 * p] = next;
        tex->pairs[2 * p + 1] = 4;
        for (int32_t corner : corners) {
            tex->uvIndices[next] = corner;
            geom->indices[next++] = corner;
        }
    }
    return geom;
}

// The geometry borrows a grid of range(0) x range(0) quads; null (the benchmark skipped) without
// memory for it.
GEOM* LendGrid(benchmark::State& state, VTGeom& geom)
{
    GEOM* source = TexturedQuadGrid(static_cast<int>(state.range(0)));
    if (!source || geom.SetGeom(source, false) != 0) {
        GEOM_Free(source);
        state.SkipWithError("no memory for the grid");
        return nullptr;
    }
    return source;
}

void BM_BuildEdgeList(benchmark::State& state)
{
    VTGeom geom;
    GEOM* source = LendGrid(state, geom);
    if (!source)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(geom.BuildEdgeList());
    state.counters["quads"] = double(geom.NumPolys());
    state.counters["edges"] = double(geom.EdgeList()->GetEdgeCount());
    geom.SetGeom(nullptr, false);
    GEOM_Free(source);
}
BENCHMARK(BM_BuildEdgeList)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ComputeTangents(benchmark::State& state)
{
    VTGeom geom;
    GEOM* source = LendGrid(state, geom);
    if (!source)
        return;
    for (auto _ : state) {
        geom.ComputeTangents();
        benchmark::DoNotOptimize(geom.VertTangents());
    }
    state.counters["quads"] = double(geom.NumPolys());
    geom.SetGeom(nullptr, false);
    GEOM_Free(source);
}
BENCHMARK(BM_ComputeTangents)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

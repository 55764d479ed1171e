// Vertex normals with crease generation over a grid of a million quads in one smoothing group,
// whose texture repeats every 100 quads in both directions: each tile border is a seam whose
// vertices are split. Times the whole pass (classification, split, creased normals), and the
// creased normals alone without tangents, with tangents on the worker thread and with tangents
// computed after them on the calling thread.
#include "bench/vantor/texturedquadgrid.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSeamEvery = 100;

void Counters(benchmark::State& state, VTGeom& geom)
{
    int seams = 0;
    for (int i = 0; i < geom.EdgeList()->GetEdgeCount(); ++i)
        seams += geom.EdgeList()->GetEdge(static_cast<unsigned>(i)).IsCreaseEdge();
    state.counters["quads"] = double(geom.NumPolys());
    state.counters["crease_edges"] = double(seams);
    state.counters["crease_verts"] = double(geom.NumbCreaseVerts());
}

void BM_MakeVertexNormalsWithCreases(benchmark::State& state)
{
    VTGeom geom;
    GEOM* source = bench::LendGrid(state, geom, kSeamEvery);
    if (!source)
        return;
    for (auto _ : state) {
        geom.ClearEdgeSmoothing(); // as after an edge-table build: everything is generated again
        benchmark::DoNotOptimize(geom.MakeVertexNormals(nullptr));
    }
    Counters(state, geom);
    geom.SetGeom(nullptr, false);
    GEOM_Free(source);
}
BENCHMARK(BM_MakeVertexNormalsWithCreases)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(1): 0 no tangents, 1 tangents on the worker, 2 tangents after the normals on this thread.
void BM_CreasedNormals(benchmark::State& state)
{
    VTGeom geom;
    GEOM* source = bench::LendGrid(state, geom, kSeamEvery);
    if (!source)
        return;
    long mode = state.range(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(geom.ComputeCreasedNormals(nullptr, nullptr, mode == 1));
        if (mode == 2)
            geom.ComputeTangents();
    }
    Counters(state, geom);
    geom.SetGeom(nullptr, false);
    GEOM_Free(source);
}
BENCHMARK(BM_CreasedNormals)
    ->ArgNames({"side", "tangents"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

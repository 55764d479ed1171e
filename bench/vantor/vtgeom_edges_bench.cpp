// The edge table and the tangents of a textured quad grid; the edge table should grow linearly
// (compare the two grid sizes).
#include "bench/vantor/texturedquadgrid.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildEdgeList(benchmark::State& state)
{
    VTGeom geom;
    GEOM* source = bench::LendGrid(state, geom, 0);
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
    GEOM* source = bench::LendGrid(state, geom, 0);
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

// Catmull-Clark subdivision of an object's closed control mesh of 10,000 quads (a torus of
// 100 x 100) to levels 1, 2 and 3: each level is computed from the one before it.
#include "bench/vantor/torus.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"
#include "vantor/vtobject.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kAround = 100;

void BM_RebuildSubDiv(benchmark::State& state)
{
    GEOM* torus = bench::Torus(kAround, kAround);
    if (!torus) {
        state.SkipWithError("no memory for the torus");
        return;
    }
    VTGeom control(torus);
    GEOM_Free(torus);
    VTObject object;
    object.SetGeom(&control, false, false);
    object.SetNumSubDivLevels(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(object.RebuildSubDiv());
    state.counters["control_quads"] = double(control.NumPolys());
    state.counters["quads"] = object.SubdivGeom() ? double(object.SubdivGeom()->NumPolys()) : 0.0;
    object.SetGeom(nullptr, false, false);
}
BENCHMARK(BM_RebuildSubDiv)->ArgName("level")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

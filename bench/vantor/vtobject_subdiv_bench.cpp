// Catmull-Clark subdivision of an object's closed control mesh of 10,000 quads (a torus of
// 100 x 100) to levels 1, 2 and 3: each level is computed from the one before it.
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"
#include "vantor/vtobject.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kAround = 100;

// kAround x kAround quads closed in both directions; null without memory.
GEOM* Torus()
{
    GEOM* geom = new GEOM;
    int count = kAround * kAround;
    if (GEOM_ReallocMembers(geom, count, count, 4 * count, 0) != 0) {
        GEOM_Free(geom);
        return nullptr;
    }
    const float step = 2.0f * 3.14159265f / kAround;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kAround; ++j) {
            float ring = 3.0f + std::cos(j * step);
            geom->verts[i * kAround + j] = VERTEX{ring * std::cos(i * step), ring * std::sin(i * step), std::sin(j * step)};
        }
    int32_t next = 0;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kAround; ++j) {
            int i1 = (i + 1) % kAround, j1 = (j + 1) % kAround;
            const int32_t corners[4] = {i * kAround + j, i1 * kAround + j, i1 * kAround + j1, i * kAround + j1};
            ELEMENT* e = geom->Element(i * kAround + j);
            ELEM_SetFirstIndex(e, next);
            ELEM_SetCount(e, 4);
            for (int32_t corner : corners)
                geom->indices[next++] = corner;
        }
    return geom;
}

void BM_RebuildSubDiv(benchmark::State& state)
{
    GEOM* torus = Torus();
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

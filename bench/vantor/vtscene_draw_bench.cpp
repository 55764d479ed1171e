// The library's own share of a frame: VTScene::Draw with a back end whose operations do nothing,
// on one object of 100,000 quads (a closed torus of 400 x 250), in smooth mode and in
// smooth-outlined mode, where the silhouette and the edge stage run every frame.
#include "bench/vantor/torus.h"
#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtgeom.h"
#include "vantor/vtobject.h"
#include "vantor/vtscene.h"

#include <benchmark/benchmark.h>

namespace {

float kView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -12, 1}};

void BM_SceneDraw(benchmark::State& state)
{
    GEOM* torus = bench::Torus(400, 250);
    if (!torus) {
        state.SkipWithError("no memory for the torus");
        return;
    }
    test::NullDrawEngine engine;
    VTScene scene;
    scene.SetDrawEngine(&engine);
    auto* object = new VTObject;
    VTGeom geom(torus);
    GEOM_Free(torus);
    object->SetGeom(&geom, true, false);
    scene.AddObject(object);
    if (state.range(0))
        scene.SetSmoothOutlinedMode();
    else
        scene.SetSmoothMode();
    scene.Draw(kView);  // sorts the geometry once
    for (auto _ : state)
        scene.Draw(kView);
    state.counters["quads"] = double(object->Geom()->NumPolys());
    state.counters["silhouette_edges"] = double(object->SilhouetteEdges().GetCount());
}
BENCHMARK(BM_SceneDraw)->ArgName("outlined")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

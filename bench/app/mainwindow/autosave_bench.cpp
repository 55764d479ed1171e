// One autosave tick of the main window: a document of many vector layers of many shapes written
// to its temporary file and put in place of the last autosave. It blocks the interface thread
// every 30 seconds, so it must stay a short pause.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/mainwindow/kavownd.h"
#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// A layer of `shapes` filled and outlined five-cornered curves, each with its own style.
MeshLayer* NewLayer(QV_CRandom& random, int64_t shapes)
{
    auto* layer = new MeshLayer;
    K_Mesh& mesh = layer->fMesh;
    for (int64_t n = 0; n < shapes; ++n) {
        K_Curve* curve = mesh.AddCurve();
        const float cx = bench::Uniform(random, -1.5f, 1.5f), cy = bench::Uniform(random, -0.8f, 0.8f);
        for (int32_t i = 0; i < 5; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 5.0f;
            curve->AddPoint(mesh.NewPoint(QV_Vector2(cx + 0.05f * std::cos(angle), cy + 0.05f * std::sin(angle)), 0),
                            curve->GetNumPoints(), 0);
        }
        curve->fClosed = true;
        K_Shape* shape = bench::NewShapeAlong(mesh, curve);
        shape->fMyStyle.fDefineFillCol = true;
        shape->fMyStyle.fFillCol.SetValue(0, rgb_color{ 250, 200, 40, 255 });
        mesh.AddShape(shape);
    }
    return layer;
}

// range(0): vector layers; range(1): shapes in each.
void BM_AutosaveTick(benchmark::State& state)
{
    QV_CRandom random(7u);
    KavoDoc doc;
    for (int64_t i = 0; i < state.range(0); ++i)
        doc.AddLayer(NewLayer(random, state.range(1)));
    const std::string path = "/tmp/velmo_autosave_bench.velm";
    std::FILE* probe = nullptr;
    for (auto _ : state) {
        if (!WriteAutosaveFile(doc, path.c_str())) {
            state.SkipWithError("the autosave could not be written");
            break;
        }
    }
    probe = std::fopen(path.c_str(), "rb");
    if (probe) {
        std::fseek(probe, 0, SEEK_END);
        state.counters["file_MB"] = static_cast<double>(std::ftell(probe)) / 1.0e6;
        std::fclose(probe);
    }
    std::remove(path.c_str());
}
// The layer blocks alone, into a file, on range(0) threads: how the formatting scales.
void BM_LayerBlocks(benchmark::State& state)
{
    QV_CRandom random(7u);
    KavoDoc doc;
    for (int64_t i = 0; i < 200; ++i)
        doc.AddLayer(NewLayer(random, 200));
    const std::string path = "/tmp/velmo_layerblocks_bench.velm";
    for (auto _ : state) {
        QV_FileStream stream;
        stream.Open(path.c_str(), false);
        doc.WriteLayerBlocks(stream, static_cast<int32_t>(state.range(0)));
        stream.Close();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LayerBlocks)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_AutosaveTick)->Args({ 200, 200 })->Args({ 20, 200 })->Unit(benchmark::kMillisecond);

} // namespace

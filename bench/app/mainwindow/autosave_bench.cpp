// One autosave tick of the main window: a document of many vector layers of many shapes written
// to its temporary file and put in place of the last autosave. It blocks the interface thread
// every 30 seconds, so it must stay a short pause.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/mainwindow/kavownd.h"
#include "bench/app/shapeslayer.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// range(0): vector layers; range(1): shapes in each.
void BM_AutosaveTick(benchmark::State& state)
{
    QV_CRandom random(7u);
    KavoDoc doc;
    for (int64_t i = 0; i < state.range(0); ++i)
        doc.AddLayer(bench::NewShapesLayer(random, state.range(1)));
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
        doc.AddLayer(bench::NewShapesLayer(random, 200));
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

// Opening a document of many top-level vector layers from its file: the reader, the one
// rebuild of the drawing order and the move to the document's frame. The time should grow with
// the number of layers, not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/meshlayer.h"

namespace {

// A vector layer of one four-point curve, moved over a second.
MeshLayer* SmallVectorLayer(int64_t index)
{
    auto* layer = new MeshLayer;
    const float x = static_cast<float>(index % 40) * 0.05f - 1.0f;
    layer->fMesh.AddLonePoint(QV_Vector2(x, 0.0f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(x + 0.04f, 0.0f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(x + 0.04f, 0.04f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(x, 0.04f), 0);
    layer->fTranslation.SetValue(24, QV_Vector3(0.1f, 0.0f, 0.0f));
    return layer;
}

// The path of a saved document of that many layers, written once per size.
std::string DocumentFile(int64_t layers)
{
    const std::string path = "/tmp/velmo_open_bench_" + std::to_string(layers) + ".velm";
    KavoDoc doc;
    for (int64_t i = 0; i < layers; ++i)
        doc.InsertLayer(nullptr, SmallVectorLayer(i), true, false);
    doc.RebuildLayerList();
    doc.SetPath(path.c_str());
    doc.Save(nullptr);
    return path;
}

// range(0): top-level layers.
void BM_OpenDocument(benchmark::State& state)
{
    const std::string path = DocumentFile(state.range(0));
    for (auto _ : state) {
        QV_FileStream stream;
        if (stream.Open(path.c_str(), true) != 0) {
            state.SkipWithError("the document could not be opened");
            break;
        }
        auto doc = std::make_unique<KavoDoc>(stream);
        if (doc->fReadError || doc->CountLayers() != state.range(0)) {
            state.SkipWithError("the document did not read back");
            break;
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenDocument)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

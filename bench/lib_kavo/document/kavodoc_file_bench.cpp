// Opening a document of many vector layers from its file, all at the top level or all in one
// group: the reader, the one rebuild of the drawing order and the move to the document's frame.
// The time should grow with the number of layers, not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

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

// The path of a saved document of that many layers, written once per size: all at the top
// level, or all in one group.
std::string DocumentFile(int64_t layers, bool grouped)
{
    const std::string path =
        "/tmp/velmo_open_bench_" + std::to_string(layers) + (grouped ? "_grouped" : "") + ".velm";
    KavoDoc doc;
    GroupLayer* group = grouped ? new GroupLayer : nullptr;
    for (int64_t i = 0; i < layers; ++i) {
        if (group)
            group->AddLayer(SmallVectorLayer(i), false);
        else
            doc.InsertLayer(nullptr, SmallVectorLayer(i), true, false);
    }
    if (group) {
        group->FullDepthSort(nullptr);
        doc.InsertLayer(nullptr, group, true, false);
    }
    doc.RebuildLayerList();
    doc.SetPath(path.c_str());
    doc.Save(nullptr);
    return path;
}

// Opens the document in a loop; the timing leaves out its deletion.
void OpenDocument(benchmark::State& state, bool grouped)
{
    const std::string path = DocumentFile(state.range(0), grouped);
    const int32_t expected = grouped ? 1 : static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        QV_FileStream stream;
        if (stream.Open(path.c_str(), true) != 0) {
            state.SkipWithError("the document could not be opened");
            break;
        }
        auto doc = std::make_unique<KavoDoc>(stream);
        if (doc->fReadError || doc->CountLayers() != expected) {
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

// range(0): top-level layers.
void BM_OpenDocument(benchmark::State& state)
{
    OpenDocument(state, false);
}
BENCHMARK(BM_OpenDocument)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->Complexity();

// range(0): layers in the document's one group.
void BM_OpenGroupDocument(benchmark::State& state)
{
    OpenDocument(state, true);
}
BENCHMARK(BM_OpenGroupDocument)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

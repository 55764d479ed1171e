// Reading an older mesh block made only of records the clean-up removes: 50,000 one-point curves
// with their points and as many edgeless shapes. Each clean-up pass goes over the mesh once, so
// this stays well under a second.
#include "framework/core/streams/qv_memstream.h"
#include "legacy/mesh/k_mesh.h"
#include "tests/legacy/mesh/broken_mesh.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ReadBrokenMesh(benchmark::State& state)
{
    const std::string text = test::BrokenMeshBlock(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        QV_MemStream stream;
        stream.Open(0);
        stream.Write(text.data(), static_cast<int32_t>(text.size()));
        stream.Rewind();
        stream.SetVersion(10);
        kavo_v4::K_Mesh mesh;
        benchmark::DoNotOptimize(mesh.Load(stream));
    }
}
BENCHMARK(BM_ReadBrokenMesh)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

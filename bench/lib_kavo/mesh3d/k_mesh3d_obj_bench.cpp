// K_Mesh3D::ImportOBJ over the million triangles the GEOM reader's benchmark reads.
#include <benchmark/benchmark.h>

#include "bench/platform/brevik/obj_bench_file.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include <string>

namespace {

// Times K_Mesh3D::ImportOBJ on one file, with a new mesh per iteration, and stops with an error
// unless exactly 1,000,000 faces were read.
void BM_Mesh3DImportObj(benchmark::State& state)
{
    const std::string path = bench::TriangleGridObj();
    for (auto _ : state) {
        K_Mesh3D mesh;
        mesh.ImportOBJ(path.c_str());
        if (mesh.CountFaces() != 1000000) {
            state.SkipWithError("the triangles did not read");
            break;
        }
        state.PauseTiming();
        // Emptied while the timer is paused, because the destructor at the end of the pass runs
        // with it on.
        mesh.Empty();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bench::FileBytes(path));
    state.counters["peak_MB"] = bench::PeakMegabytes();
}

} // namespace

BENCHMARK(BM_Mesh3DImportObj)->Unit(benchmark::kMillisecond)->Iterations(3);

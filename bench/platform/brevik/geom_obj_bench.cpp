// GEOM_ReadObjFile over a million textured, lit triangles, plain and gzip-compressed. Bytes per
// second count the plain text in both; the peak is the process's, so run one at a time to read
// it (--benchmark_filter).
#include <benchmark/benchmark.h>

#include "bench/platform/brevik/obj_bench_file.h"
#include "platform/brevik/bfile.h"
#include "platform/brevik/geom.h"

#include <string>
#include <vector>

namespace {

// Times the OBJ reader on one mesh stored in two ways. ReadObj takes the shared plain file or has
// CompressedCopy write a .gz beside it in 1 MiB pieces; the two registered benchmarks differ only
// in that flag. A .gz that is not empty is reused as it stands, so it must be deleted by hand if
// the mesh changes.
std::string CompressedCopy(const std::string& plain)
{
    const std::string path = plain + ".gz";
    if (bench::FileBytes(path) > 0)
        return path;
    FILE* in = std::fopen(plain.c_str(), "rb");
    BFile* out = BFile::OpenFile(path.c_str(), BFile::msWrite, BFile::msUseCompression);
    std::vector<char> buffer(1 << 20);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        out->Write(buffer.data(), n);
    delete out;
    std::fclose(in);
    return path;
}

void ReadObj(benchmark::State& state, bool compressed)
{
    const std::string plain = bench::TriangleGridObj();
    const std::string path = compressed ? CompressedCopy(plain) : plain;
    for (auto _ : state) {
        BFile* file = BFile::OpenFile(path.c_str(), BFile::msRead, BFile::msUseCompression);
        GEOM* geom = GEOM_ReadObjFile(file, nullptr);
        // The generator stops at exactly 1,000,000 triangles, so another count means an incomplete
        // read.
        if (!geom || geom->numElements != 1000000) {
            state.SkipWithError("the triangles did not read");
            GEOM_Free(geom);
            delete file;
            break;
        }
        // Freeing is left out of the time but done in each iteration, so meshes do not pile up and
        // raise the peak.
        state.PauseTiming();
        GEOM_Free(geom);
        delete file;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bench::FileBytes(plain));
    state.counters["peak_MB"] = bench::PeakMegabytes();
}

void BM_GeomReadObj(benchmark::State& state) { ReadObj(state, false); }
void BM_GeomReadObjGzip(benchmark::State& state) { ReadObj(state, true); }

} // namespace

BENCHMARK(BM_GeomReadObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeomReadObjGzip)->Unit(benchmark::kMillisecond)->Iterations(3);

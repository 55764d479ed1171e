// A VTGeom made from a GEOM of a million triangles: the copy, the check and the normals.
// Reports the memory that one geometry holds and the peak resident size of the process (the
// source record included).
#include "platform/brevik/bmem.h"
#include "platform/brevik/geom.h"
#include "vantor/vtgeom.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace {

struct GeomDeleter {
    void operator()(GEOM* geom) const { GEOM_Free(geom); }
};

// A grid of columns x rows quads, each split into two triangles.
std::unique_ptr<GEOM, GeomDeleter> TriangleGrid(int columns, int rows)
{
    std::unique_ptr<GEOM, GeomDeleter> geom(new GEOM);
    int count = 2 * columns * rows;
    int vertices = (columns + 1) * (rows + 1);
    if (GEOM_ReallocMembers(geom.get(), count, vertices, 3 * count, 0) != 0)
        return nullptr;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            geom->verts[y * (columns + 1) + x] = VERTEX{float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f};
    int32_t next = 0;
    int p = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            int32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            const int32_t triangles[2][3] = {{a, b, d}, {a, d, c}};
            for (const int32_t* tri : triangles) {
                ELEMENT* e = geom->Element(p++);
                ELEM_SetFirstIndex(e, next);
                ELEM_SetCount(e, 3);
                for (int k = 0; k < 3; ++k)
                    geom->indices[next++] = tri[k];
            }
        }
    }
    return geom;
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_VTGeomFromMillionTriangles(benchmark::State& state)
{
    auto source = TriangleGrid(1000, 500);
    if (!source) {
        state.SkipWithError("no memory for the source record");
        return;
    }
    std::size_t held = 0;
    for (auto _ : state) {
        VTGeom geom(source.get());
        benchmark::DoNotOptimize(geom.PolyNormals());
        held = MEM_Size(geom.Verts()) + MEM_Size(geom.Geom()->indices) + MEM_Size(geom.Geom()->elements)
               + MEM_Size(geom.PolyNormals()) + MEM_Size(geom.Geom()->normalIndices);
    }
    state.counters["triangles"] = double(source->numElements);
    state.counters["geom_MiB"] = double(held) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = double(PeakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_VTGeomFromMillionTriangles)->Unit(benchmark::kMillisecond);

} // namespace

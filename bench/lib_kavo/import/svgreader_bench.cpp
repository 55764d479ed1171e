// The SVG import: a large drawing of many paths in nested groups, single paths of growing length
// (the mesh operations must grow with a curve's length, not with its square), and the hostile
// files the reader must get through quickly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/svgreader.h"
#include "tests/lib_kavo/import/svg_hostile_files.h"

namespace {

// About 420 bytes: curves and arcs, and attributes the reader passes over.
std::string PathElement(int64_t i)
{
    const std::string x = std::to_string(i % 997), y = std::to_string(i % 613);
    return "<path fill=\"#" + std::string(i % 2 ? "F7931E" : "29ABE2") +
           "\" stroke=\"#000\" stroke-width=\"1.5\" stroke-linejoin=\"round\" "
           "stroke-miterlimit=\"10\" id=\"path" + std::to_string(i) + "\" d=\"M" +
           x + "," + y +
           " c2.5-4.1,6.2-4.3,8.9-0.4 s5.1,6.6,1.2,9.3 q-3.3,2.2-5.1-1.1 t-4.4,0.7 "
           "a4.5,3.2,20,0,1-3.9-5.5 C-2,8.5-6.4,6.1-4.9,2.2 l3.1-2.8 h2.2 v1.4 "
           "c1.5,-2.5 3.5,-2.5 5,0 a2,2 0 1 0 4,0 Q12,5 14,2 T18,2 s2,3 4,0 "
           "C20.5,4.25 23.75,6.5 26.125,3.875 A6.5,4.25 -15 1 1 30.5,-2.75 L28.25,-6.125 z\"/>\n";
}

// Paths in groups nested four deep, each group with a transform.
std::string LargeDrawing(int64_t paths)
{
    std::string text = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
    for (int64_t i = 0; i < paths; ++i) {
        if (i % 64 == 0)
            text += "<g transform=\"translate(3,2)\"><g transform=\"scale(1.01)\"><g opacity=\"0.9\">"
                    "<g transform=\"rotate(2 50 50)\">\n";
        text += PathElement(i);
        if (i % 64 == 63 || i + 1 == paths)
            text += "</g></g></g></g>\n";
    }
    return text + "</svg>\n";
}

// One path whose data is that many arcs and curves long (kind 0 or 1: open or filled), or that
// many nearly straight lines, which the simplification removes (kind 2).
std::string LongPath(int64_t segments, int64_t kind)
{
    const bool filled = kind == 1;
    std::string d = "M0,0";
    for (int64_t i = 0; i < segments; ++i)
        d += kind == 2 ? (i % 2 ? " l1,0.001" : " l1,-0.001") : i % 2 ? " c1,1 2,1 3,0" : " a2,2 0 0 1 4,0";
    return std::string("<svg><path fill=\"") + (filled ? "red" : "none") + "\" d=\"" + d + "\"/></svg>";
}

void Read(benchmark::State& state, const std::string& text)
{
    int64_t points = 0;
    for (auto _ : state) {
        K_Mesh mesh;
        ShapeBuildOptions options(0, &mesh, 1.0f);
        options.fFrameHeight = 480;
        QV_String failure;
        benchmark::DoNotOptimize(SvgReadText(text.data(), text.size(), &options, nullptr, failure));
        points += mesh.GetNumPoints();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["points"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
    state.counters["points_per_second"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}

void LargeDrawingImport(benchmark::State& state)
{
    const std::string text = LargeDrawing(state.range(0));
    state.counters["megabytes"] = static_cast<double>(text.size()) / (1 << 20);
    Read(state, text);
}
BENCHMARK(LargeDrawingImport)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void LongPathImport(benchmark::State& state)
{
    Read(state, LongPath(state.range(0), state.range(1)));
}
BENCHMARK(LongPathImport)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({10000, 2})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void HostileFile(benchmark::State& state)
{
    std::string text;
    switch (state.range(0)) {
    case 0:
        state.SetLabel("billion laughs");
        text = test::SvgBillionLaughs();
        break;
    case 1:
        state.SetLabel("200,000-entity chain");
        text = test::SvgEntityChain(200000);
        break;
    case 2:
        state.SetLabel("1,000,000 nested groups");
        text = test::SvgNested(1000000, "<g>", "<rect width=\"1\" height=\"1\"/>");
        break;
    case 3:
        state.SetLabel("100 MB attribute");
        text = test::SvgHugeAttribute("style", "fill:#123456;", 100u << 20);
        break;
    default:
        state.SetLabel("300 nested scale(1e9)");
        text = test::SvgNested(300, "<g transform=\"scale(1e9)\">", "<rect width=\"1\" height=\"1\"/>");
        break;
    }
    Read(state, text);
}
BENCHMARK(HostileFile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

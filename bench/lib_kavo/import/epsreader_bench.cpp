// The Illustrator and EPS import: a generated file of many closed paths, as large drawings give,
// and the tracer's output for a 400 x 400 bitmap, as the tracing routes read it. The trace is made
// at setup with the potrace program when it is installed, else taken from the stored fixture
// (which VELMO_TRACE_FIXTURE_OUT=<path> writes anew from a run that has the program).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/epsreader.h"

namespace {

// Each benchmark gets its input text ready before the timed loop and hands it to Read, which
// imports it into a fresh mesh per iteration and reports bytes, points and shapes. ClosedPaths
// writes its text directly; TracedFile passes the pixels of Bitmap through potrace, or falls back
// to the stored file, and keeps the result for the life of the process. An empty string stands for
// failure all along this path, and Read turns it into a skipped benchmark.
constexpr int kSide = 400;
const char kPotrace[] = "/usr/bin/potrace";

// Closed four-point paths on a grid, filled in two colours, a few of them outlined.
std::string ClosedPaths(int64_t paths)
{
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4000 4000\n%%EndComments\n";
    for (int64_t i = 0; i < paths; ++i) {
        // Remainder and quotient place 400 cells of 10 units in a row: path 805 is column 5, row
        // 2, so its box runs from 50,20 to 58,26 and leaves a gap to its neighbours.
        const std::string x = std::to_string(i % 400 * 10), y = std::to_string(i / 400 * 10);
        const std::string x2 = std::to_string(i % 400 * 10 + 8), y2 = std::to_string(i / 400 * 10 + 6);
        text += i % 2 ? "0 1 1 0 k\n" : "1 0 0 0 k\n";
        text += x + " " + y + " m\n" + x2 + " " + y + " l\n" + x2 + " " + y2 + " l\n" + x + " " + y2 + " l\n";
        // Indices divisible by 16 are even, so the outlined paths all have the first colour.
        text += i % 16 ? "f\n" : "0.5 w\nb\n";
    }
    return text;
}

// Discs with holes punched in them, some touching: outlines of every kind of turn.
std::vector<uint8_t> Bitmap()
{
    std::mt19937 random(400);
    struct Disc {
        int x, y, r;
        bool black;
    };
    std::vector<Disc> discs;
    // Braces evaluate left to right, so x, y and the radius (2 to 15) take successive random
    // numbers in a fixed order. Each third disc is white.
    for (int i = 0; i < 900; ++i)
        discs.push_back({static_cast<int>(random() % kSide), static_cast<int>(random() % kSide),
                         2 + static_cast<int>(random() % 14), i % 3 != 2});
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide * kSide), 0);
    for (const Disc& d : discs) {
        // The bounds are clipped to the bitmap: a disc at x 3 with radius 10 starts at 0, not -7.
        // Later discs overwrite earlier ones, so a white disc cuts only what was drawn before it.
        for (int y = std::max(0, d.y - d.r); y < std::min(kSide, d.y + d.r + 1); ++y) {
            for (int x = std::max(0, d.x - d.r); x < std::min(kSide, d.x + d.r + 1); ++x) {
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.r * d.r)
                    pixels[static_cast<size_t>(y * kSide + x)] = d.black ? 1 : 0;
            }
        }
    }
    return pixels;
}

std::string FileText(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string TraceWithPotrace()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmo_eps_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string bitmap = (folder / "trace.pbm").string(), traced = (folder / "trace.eps").string();
    {
        // The enclosing block closes this stream, so the bitmap is fully written before potrace
        // reads it.
        std::ofstream out(bitmap, std::ios::binary);
        out << "P4\n" << kSide << " " << kSide << "\n";
        const std::vector<uint8_t> pixels = Bitmap();
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; x += 8) {
                uint8_t byte = 0;
                // The leftmost pixel goes to the highest bit: pixels 0 and 7 black give 0x81.
                for (int b = 0; b < 8 && x + b < kSide; ++b)
                    byte |= static_cast<uint8_t>(pixels[static_cast<size_t>(y * kSide + x + b)] << (7 - b));
                out.put(static_cast<char>(byte));
            }
        }
    }
    const std::string command = std::string(kPotrace) + " -e -c -q -k 0.5 -o '" + traced + "' '" + bitmap + "'";
    std::string text;
    if (std::system(command.c_str()) == 0)
        text = FileText(traced);
    // With an error code, a failed clean-up does not throw and the trace is still returned.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return text;
}

const std::string& TracedFile()
{
    // The static is set up once, so repeated calls neither run potrace nor read the fixture again.
    static const std::string text = [] {
        std::string traced = std::filesystem::exists(kPotrace) ? TraceWithPotrace() : std::string();
        if (traced.empty())
            return FileText(VELMO_BENCH_DATA "/trace400.eps");
        // Reached only with a fresh trace; the fallback has returned by now, so the fixture is
        // never copied onto itself.
        if (const char* out = std::getenv("VELMO_TRACE_FIXTURE_OUT"))
            std::ofstream(out, std::ios::binary) << traced;
        return traced;
    }();
    return text;
}

void Read(benchmark::State& state, const std::string& text, bool traced)
{
    if (text.empty()) {
        state.SkipWithError("no input");
        return;
    }
    int64_t points = 0, shapes = 0;
    for (auto _ : state) {
        auto mesh = std::make_unique<K_Mesh>();
        ShapeBuildOptions options(0, mesh.get(), 1.0f);
        QV_MemReader stream(text.data(), static_cast<int32_t>(text.size()));
        ImportIllustratorFile(480, &options, stream, traced, nullptr, 1);
        points += mesh->GetNumPoints();
        shapes += mesh->GetNumShapes();
        // Taking the mesh apart is not the import's cost.
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["points"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
    state.counters["shapes"] = benchmark::Counter(static_cast<double>(shapes) / state.iterations());
    // The total over the run is divided by elapsed time, unlike the two averages per iteration
    // above.
    state.counters["shapes_per_second"] = benchmark::Counter(static_cast<double>(shapes), benchmark::Counter::kIsRate);
}

void ClosedPathsImport(benchmark::State& state)
{
    const std::string text = ClosedPaths(state.range(0));
    state.counters["megabytes"] = static_cast<double>(text.size()) / (1 << 20);
    Read(state, text, false);
}
BENCHMARK(ClosedPathsImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void TracedBitmapImport(benchmark::State& state)
{
    // This first call makes the trace outside the timed loop.
    state.counters["kilobytes"] = static_cast<double>(TracedFile().size()) / 1024;
    Read(state, TracedFile(), true);
}
BENCHMARK(TracedBitmapImport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Anti-aliased filling of the same paths by our context, by Cairo and by AGG in one run: ten
// shapes at 8 to 256 pixels, 32 placed copies per iteration into a 1024 x 1024 32-bit image,
// even-odd rule, translucent and solid colours. At the end a table gives, per size, the
// geometric mean over the shapes of our time over Cairo's and over AGG's. Cairo and AGG are
// here for comparison only; the program itself uses neither for drawing.
#include <cairo.h>

#include <agg2/agg_conv_curve.h>
#include <agg2/agg_path_storage.h>
#include <agg2/agg_pixfmt_rgba.h>
#include <agg2/agg_rasterizer_scanline_aa.h>
#include <agg2/agg_renderer_base.h>
#include <agg2/agg_renderer_scanline.h>
#include <agg2/agg_rendering_buffer.h>
#include <agg2/agg_scanline_u.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/framework/graphics/fillshapes.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Registers one benchmark for each shape, size and engine, runs them, and then compares their
// times. The three fill functions draw the same placements and get their geometry from WalkPath,
// which turns a path into start, step and close calls that each engine maps to its own path
// interface. RatioReporter collects the times under the names built by Name, and PrintRatios looks
// them up by the same names once all runs have ended. Surfaces are made before the timed loops and
// are not cleared between iterations.
const int kSide = 1024;
const int kCopies = 32;
const int kSizes[] = { 8, 16, 32, 64, 128, 256 };
// These strings become part of the benchmark names, and main and PrintRatios spell them again, so
// they must change together. In main a string that is neither of the first two selects AGG.
const char* const kEngines[] = { "velmo", "cairo", "agg" };

// One copy to draw: its offset in pixels and its colour with channels from 0 to 255.
struct Placement {
    float x, y;
    uint8_t r, g, b, a;
};

// The same placements for every engine: fractional offsets, half the colours translucent.
std::vector<Placement> Placements(int size)
{
    // Seeding with the size gives each engine and each shape the same sequence at that size.
    std::mt19937 random(static_cast<unsigned>(size));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Placement> placements;
    for (int i = 0; i < kCopies; ++i) {
        // Even copies are opaque; odd ones get an alpha from 100 to 249.
        const uint8_t alpha = i % 2 == 0 ? 255 : static_cast<uint8_t>(100 + random() % 150);
        // Keeps a path within the unit square inside the image: at size 256 the offset stays
        // within 767, so the copy ends by 1023. The braces fix the order of the random draws from
        // left to right.
        placements.push_back({ unit(random) * (kSide - size - 1), unit(random) * (kSide - size - 1),
                               static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random()), alpha });
    }
    return placements;
}

// Calls figure(start) at each MOVE, step(step, scaled points) for each LINE and CURVE, and
// close() after each figure, with the path scaled by size and moved to the placement.
template <typename Start, typename Step, typename Close>
void WalkPath(const bench::FillPath& path, int size, const Placement& at, Start start, Step step, Close close)
{
    // True while a figure has been started but not closed. The next MOVE or the end of the path
    // closes it, and a path without steps makes no calls at all.
    bool open = false;
    for (const bench::FillPath::Step& s : path.steps) {
        // A LINE uses only entry 0, while a CURVE has its control points in 0 and 1 and its end in
        // 2. For example, x 0.5 at size 64 and offset 100.25 becomes 132.25.
        float x[3], y[3];
        for (int i = 0; i < 3; ++i)
            x[i] = at.x + s.x[i] * size, y[i] = at.y + s.y[i] * size;
        if (s.verb == bench::FillPath::MOVE) {
            if (open)
                close();
            start(x[0], y[0]);
            open = true;
        } else {
            step(s.verb, x, y);
        }
    }
    if (open)
        close();
}

void FillVelmo(benchmark::State& state, const bench::FillPath& path, int size)
{
    BuildAlphaTables();
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    image.Allocate(kSide, kSide, 32);
    image.GetPixelBuffer(buffer);
    QV_Graphics graphics;
    graphics.SetTarget(&buffer);
    graphics.SetAntialiasedShapes(true);
    const std::vector<Placement> placements = Placements(size);
    for (auto _ : state) {
        for (const Placement& at : placements) {
            graphics.SetColor(at.r, at.g, at.b, at.a);
            graphics.BeginShape();
            // AddEdge and AddBezier take both end points, so the lambdas track the current point
            // here, along with the start of the figure for closing it.
            QV_Vector2 first, current;
            WalkPath(
                path, size, at, [&](float x, float y) { first = current = QV_Vector2(x, y); },
                [&](bench::FillPath::Verb verb, const float* x, const float* y) {
                    // The end point is entry 0 of a LINE but entry 2 of a CURVE.
                    const QV_Vector2 end(x[verb == bench::FillPath::LINE ? 0 : 2], y[verb == bench::FillPath::LINE ? 0 : 2]);
                    if (verb == bench::FillPath::LINE)
                        graphics.AddEdge(current, end);
                    else
                        graphics.AddBezier(current, QV_Vector2(x[0], y[0]), QV_Vector2(x[1], y[1]), end);
                    current = end;
                },
                [&] {
                    // Adds the closing edge only if the figure does not already end where it
                    // began. Exact comparison works because equal path coordinates go through the
                    // same scaling and give equal floats.
                    if (current.x != first.x || current.y != first.y)
                        graphics.AddEdge(current, first);
                    current = first;
                });
            graphics.EndShape();
        }
        benchmark::ClobberMemory();
    }
}

void FillCairo(benchmark::State& state, const bench::FillPath& path, int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    const std::vector<Placement> placements = Placements(size);
    for (auto _ : state) {
        for (const Placement& at : placements) {
            cairo_set_source_rgba(cairo, at.r / 255.0, at.g / 255.0, at.b / 255.0, at.a / 255.0);
            cairo_new_path(cairo);
            WalkPath(
                path, size, at, [&](float x, float y) { cairo_move_to(cairo, x, y); },
                [&](bench::FillPath::Verb verb, const float* x, const float* y) {
                    if (verb == bench::FillPath::LINE)
                        cairo_line_to(cairo, x[0], y[0]);
                    else
                        cairo_curve_to(cairo, x[0], y[0], x[1], y[1], x[2], y[2]);
                },
                [&] { cairo_close_path(cairo); });
            cairo_fill(cairo);
        }
        // Keeps any drawing Cairo has pending inside the timed iteration.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

void FillAgg(benchmark::State& state, const bench::FillPath& path, int size)
{
    // The vector starts zeroed, so the image begins transparent; it takes 4 MiB. The cast makes
    // the size product a size_t.
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    // The last argument is the row stride in bytes, 4096 here. Each AGG object below refers to the
    // one before it, so they must be declared in this order and outlive the loop.
    agg::rendering_buffer rows(pixels.data(), kSide, kSide, kSide * 4);
    // Blue, green, red, alpha in memory is also the byte order of Cairo's ARGB32 on a
    // little-endian machine.
    agg::pixfmt_bgra32 format(rows);
    agg::renderer_base<agg::pixfmt_bgra32> base(format);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32>> solid(base);
    agg::rasterizer_scanline_aa<> rasterizer;
    // Set once, since the reset before each copy drops the outline but keeps the filling rule.
    rasterizer.filling_rule(agg::fill_even_odd);
    agg::scanline_u8 scanline;
    agg::path_storage storage;
    const std::vector<Placement> placements = Placements(size);
    for (auto _ : state) {
        for (const Placement& at : placements) {
            // Empties the path but keeps its memory, so later copies need not allocate it again.
            storage.remove_all();
            WalkPath(
                path, size, at, [&](float x, float y) { storage.move_to(x, y); },
                [&](bench::FillPath::Verb verb, const float* x, const float* y) {
                    if (verb == bench::FillPath::LINE)
                        storage.line_to(x[0], y[0]);
                    else
                        storage.curve4(x[0], y[0], x[1], y[1], x[2], y[2]);
                },
                [&] { storage.close_polygon(); });
            // Flattens the curves into lines as the rasterizer pulls the vertices, so the
            // flattening is part of AGG's measured time.
            agg::conv_curve<agg::path_storage> curves(storage);
            rasterizer.reset();
            rasterizer.add_path(curves);
            solid.color(agg::rgba8(at.r, at.g, at.b, at.a));
            agg::render_scanlines(rasterizer, scanline, solid);
        }
        benchmark::ClobberMemory();
    }
}

// Keeps each run's time per iteration for the closing table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Skips the mean, median and similar aggregate rows that repetitions add, and failed
            // runs, whose times mean nothing.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        }
        // Passes the runs on so that the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns 0 for a name that never ran, which PrintRatios takes as missing. For an even count
    // it picks the upper middle value: 3, 4, 5, 9 gives 5.
    double Median(const std::string& name)
    {
        std::vector<double>& list = times[name];
        if (list.empty())
            return 0;
        std::sort(list.begin(), list.end());
        return list[list.size() / 2];
    }

    std::map<std::string, std::vector<double>> times;
};

// Builds the key shared by registration and lookup; if the two built it differently, no times
// would be found.
std::string Name(const char* engine, const std::string& shape, int size)
{
    return std::string("Fill/") + engine + "/" + shape + "/" + std::to_string(size);
}

void PrintRatios(RatioReporter& reporter, const std::vector<bench::FillPath>& shapes)
{
    std::printf("\nOur time over theirs, geometric mean over the shapes (below 1: we are faster)\n");
    std::printf("%6s %10s %10s %12s %12s\n", "size", "vs cairo", "vs agg", "worst cairo", "worst agg");
    double allLogs[2] = { 0, 0 };
    int allCount = 0;
    for (int size : kSizes) {
        double logs[2] = { 0, 0 }, worst[2] = { 0, 0 };
        int count = 0;
        for (const bench::FillPath& shape : shapes) {
            const double ours = reporter.Median(Name("velmo", shape.name, size));
            const double theirs[2] = { reporter.Median(Name("cairo", shape.name, size)),
                                       reporter.Median(Name("agg", shape.name, size)) };
            // A shape counts only if all three engines have a time, for instance not when a filter
            // left one out. This also keeps zero out of the division and the logarithm.
            if (ours <= 0 || theirs[0] <= 0 || theirs[1] <= 0)
                continue;
            for (int e = 0; e < 2; ++e) {
                // Averaging logarithms gives the geometric mean, in which opposite ratios cancel:
                // 0.5 and 2 give 1, where a plain mean would give 1.25.
                logs[e] += std::log(ours / theirs[e]);
                worst[e] = std::max(worst[e], ours / theirs[e]);
            }
            count++;
        }
        // No complete shape at this size, so there is no row and no division by zero.
        if (count == 0)
            continue;
        std::printf("%6d %10.3f %10.3f %12.3f %12.3f\n", size, std::exp(logs[0] / count), std::exp(logs[1] / count),
                    worst[0], worst[1]);
        // Adds the sums rather than the means, so the last row weighs each pair of shape and size
        // equally.
        allLogs[0] += logs[0], allLogs[1] += logs[1], allCount += count;
    }
    if (allCount > 0)
        std::printf("%6s %10.3f %10.3f\n", "all", std::exp(allLogs[0] / allCount), std::exp(allLogs[1] / allCount));
}

} // namespace

// --scalar_kernels runs our fills on the scalar reference kernels, the state before vectorising.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--scalar_kernels") {
            SetKernelLevel(KERNEL_SCALAR);
            // Closes the gap so that the benchmark library never sees this option. Only the first
            // occurrence is removed.
            std::copy(argv + i + 1, argv + argc, argv + i);
            argc--;
            break;
        }
    }
    // The registered lambdas hold references to these shapes and run later, so the vector must
    // stay alive and unchanged; static gives it the life of the program.
    static const std::vector<bench::FillPath> shapes = bench::FillComparisonShapes();
    for (const bench::FillPath& shape : shapes) {
        for (int size : kSizes) {
            // With the engines innermost, the three times that are compared are registered next to
            // each other and by default run one after the other.
            for (const char* engine : kEngines) {
                auto fill = std::string(engine) == "velmo" ? FillVelmo : std::string(engine) == "cairo" ? FillCairo : FillAgg;
                benchmark::RegisterBenchmark(Name(engine, shape.name, size).c_str(),
                                             [fill, &shape, size](benchmark::State& state) {
                                                 fill(state, shape, size);
                                                 state.SetItemsProcessed(state.iterations() * kCopies);
                                             })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which is what fills the reporter's times.
    PrintRatios(reporter, shapes);
    benchmark::Shutdown();
    return 0;
}

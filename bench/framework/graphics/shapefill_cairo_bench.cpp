// The paths of shapefill_bench drawn with Cairo's image surface, for comparison only: filled
// anti-aliased by the even-odd rule and stroked one pixel wide into a full-HD ARGB image.
#include <cairo.h>

#include <benchmark/benchmark.h>

#include "bench/framework/graphics/randomshapes.h"

namespace {

// Traces each random shape as one chain of cubic curves and times Cairo filling or stroking it.
// DrawShapes makes the surface, context and shapes once, then sets the colour and calls the given
// lambda for each shape. The image is not cleared between iterations, so later drawing blends over
// earlier drawing.
const int kWidth = 1920;
const int kHeight = 1080;
const int kShapes = 1000;

void TracePath(cairo_t* cairo, const bench::RandomShape& shape)
{
    cairo_new_path(cairo);
    cairo_move_to(cairo, shape.points[0].x, shape.points[0].y);
    for (int i = 0; i < shape.SegmentCount(); ++i) {
        // Neighbouring segments share a point: segment 0 uses points 0 to 3 and segment 1 points 3
        // to 6. p[0] is already Cairo's current point, so only the other three are passed.
        const bench::ShapePoint* p = &shape.points[3 * i];
        cairo_curve_to(cairo, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
    }
}

template <typename Draw>
void DrawShapes(benchmark::State& state, Draw draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
    const std::vector<bench::RandomShape> shapes = bench::RandomShapes(kShapes, kWidth, kHeight);
    for (auto _ : state) {
        for (const bench::RandomShape& shape : shapes) {
            // Cairo takes channels from 0 to 1; dividing by 255.0 rather than 255 avoids an
            // integer division.
            cairo_set_source_rgba(cairo, shape.r / 255.0, shape.g / 255.0, shape.b / 255.0, shape.a / 255.0);
            draw(cairo, shape);
        }
        // Completes pending drawing on the surface within the timed iteration.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
    // The context goes first, then the reference to the surface held here.
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

void BM_CairoFillShapesAntialiased(benchmark::State& state)
{
    DrawShapes(state, [](cairo_t* cairo, const bench::RandomShape& shape) {
        TracePath(cairo, shape);
        cairo_close_path(cairo);
        // Filling, like stroking, also clears the path, so no shape carries over into the next.
        cairo_fill(cairo);
    });
}

void BM_CairoStrokeShapesThinAntialiased(benchmark::State& state)
{
    DrawShapes(state, [](cairo_t* cairo, const bench::RandomShape& shape) {
        cairo_set_line_width(cairo, 1.0);
        TracePath(cairo, shape);
        cairo_stroke(cairo);
    });
}

} // namespace

BENCHMARK(BM_CairoFillShapesAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokeShapesThinAntialiased)->Unit(benchmark::kMillisecond);

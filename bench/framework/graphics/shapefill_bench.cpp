// Anti-aliased filling and thin stroking of 1,000 random cubic Bezier shapes into a full-HD
// 32-bit image: the cost of a vector frame. shapefill_cairo_bench draws the same paths.
#include <benchmark/benchmark.h>

#include "bench/framework/graphics/randomshapes.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/context/qv_graphics.h"

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kShapes = 1000;

QV_Vector2 Point(const bench::ShapePoint& point)
{
    return QV_Vector2(point.x, point.y);
}

// Runs draw(graphics, shape) for every shape in every iteration, on a context over a fresh
// transparent image.
template <typename Draw>
void DrawShapes(benchmark::State& state, bool antialiased, Draw draw)
{
    BuildAlphaTables();
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    if (image.Allocate(kWidth, kHeight, 32) != 0 || image.GetPixelBuffer(buffer) != 0) {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    QV_Graphics graphics;
    graphics.SetTarget(&buffer);
    graphics.SetAntialiasedShapes(antialiased);
    const std::vector<bench::RandomShape> shapes = bench::RandomShapes(kShapes, kWidth, kHeight);
    for (auto _ : state) {
        for (const bench::RandomShape& shape : shapes) {
            graphics.SetColor(shape.r, shape.g, shape.b, shape.a);
            draw(graphics, shape);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}

void FillShape(QV_Graphics& graphics, const bench::RandomShape& shape)
{
    graphics.BeginShape();
    for (int i = 0; i < shape.SegmentCount(); ++i) {
        const bench::ShapePoint* p = &shape.points[3 * i];
        graphics.AddBezier(Point(p[0]), Point(p[1]), Point(p[2]), Point(p[3]));
    }
    graphics.EndShape();
}

void BM_FillShapesAntialiased(benchmark::State& state)
{
    DrawShapes(state, true, FillShape);
}

// The edge-table filler with its spans, without anti-aliasing.
void BM_FillShapesAliased(benchmark::State& state)
{
    DrawShapes(state, false, FillShape);
}

// Outlines one pixel wide, each segment an anti-aliased tapered stroke, as vector layers
// draw their lines.
void BM_StrokeShapesThinAntialiased(benchmark::State& state)
{
    DrawShapes(state, true, [](QV_Graphics& graphics, const bench::RandomShape& shape) {
        for (int i = 0; i < shape.SegmentCount(); ++i) {
            const bench::ShapePoint* p = &shape.points[3 * i];
            graphics.StrokeBezier(Point(p[0]), Point(p[1]), Point(p[2]), Point(p[3]), 1.0f, 1.0f, -1.0f, 2.0f);
        }
    });
}

// The same outlines as smoothed thin lines (the Gaussian line of interface drawing).
void BM_StrokeShapesSmoothedLines(benchmark::State& state)
{
    DrawShapes(state, false, [](QV_Graphics& graphics, const bench::RandomShape& shape) {
        graphics.SetSmoothing(true);
        for (int i = 0; i < shape.SegmentCount(); ++i) {
            const bench::ShapePoint* p = &shape.points[3 * i];
            graphics.DrawBezier(Point(p[0]), Point(p[1]), Point(p[2]), Point(p[3]));
        }
    });
}

} // namespace

BENCHMARK(BM_FillShapesAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillShapesAliased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeShapesThinAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeShapesSmoothedLines)->Unit(benchmark::kMillisecond);

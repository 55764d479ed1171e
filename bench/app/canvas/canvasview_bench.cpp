// Canvas redraws of a large vector document into a 1280 x 720 view: the full-quality drawing
// and the cheaper one the canvas asks for while the user drags.
#include <memory>

#include <benchmark/benchmark.h>

#include "app/canvas/canvasview.h"
#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

// range(0): the interaction level, 0 at rest or 1 while dragging.
void BM_CanvasRedraw(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, 40, 250);
    doc.fSelLayer = doc.Layer(20);
    CanvasView view(&doc, QV_View::FOLLOW_LEFT, false, 0, 0, kWidth - 1, kHeight - 1);
    QV_BaseImage target;
    target.Allocate(kWidth, kHeight, 32);
    QV_PixelBuffer pixels;
    target.GetPixelBuffer(pixels);
    view.fGraphics.SetTarget(&pixels);
    view.ResetView(2);
    // A pan drag is what a level of 1 means to the canvas.
    view.fPanDrag = state.range(0) == 1;
    for (auto _ : state) {
        view.DrawMe();
        benchmark::DoNotOptimize(pixels.pixels[0]);
    }
    view.fPanDrag = false;
}
BENCHMARK(BM_CanvasRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 1280 x 720 view over one vector layer of the given number of shapes, each on a curve
// of its own, the layer current.
struct PickFixture {
    explicit PickFixture(int64_t shapes)
        : view(&doc, QV_View::FOLLOW_LEFT, false, 0, 0, kWidth - 1, kHeight - 1)
    {
        BuildAlphaTables();
        bench::BuildShapeDocument(doc, kWidth, kHeight, 1, shapes);
        doc.fSelLayer = doc.Layer(0);
        target.Allocate(kWidth, kHeight, 32);
        target.GetPixelBuffer(pixels);
        view.fGraphics.SetTarget(&pixels);
        view.ResetView(2);
    }
    KavoDoc doc;
    CanvasView view;
    QV_BaseImage target;
    QV_PixelBuffer pixels;
};

// One shape pick among 2,000 shapes at the view's centre, every shape drawn.
void BM_PickShape(benchmark::State& state)
{
    PickFixture fixture(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.view.PickShape(QV_Point(kWidth / 2, kHeight / 2), -1, 3));
}
BENCHMARK(BM_PickShape)->Unit(benchmark::kMillisecond);

// A walk across the whole width over 500 curves: range(0) 0 along the middle row, where an
// early edge ends it; 1 along the top row with the curves moved down out of its way, so the
// walk runs to the end. metX is where the walk stopped.
void BM_PickEdgeAlongLine(benchmark::State& state)
{
    PickFixture fixture(500);
    const bool fullWalk = state.range(0) == 1;
    const int32_t row = fullWalk ? 0 : kHeight / 2;
    if (fullWalk)
        fixture.view.SetPan(QV_Vector2(0.0f, -0.3f));
    QV_Point met;
    for (auto _ : state) {
        int32_t curve = -1, segment = -1;
        met = fixture.view.PickEdgeAlongLine(QV_Point(0, row), QV_Point(kWidth - 1, row), curve, segment, -1, -1);
        benchmark::DoNotOptimize(met);
    }
    state.counters["metX"] = met.x;
}
BENCHMARK(BM_PickEdgeAlongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

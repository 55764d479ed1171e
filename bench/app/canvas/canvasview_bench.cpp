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

} // namespace

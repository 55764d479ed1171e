// Whole 1920 x 1080 anti-aliased frames of generated vector layers through the render manager:
// N layers of M shapes, each a smooth closed cubic outline with a fill and a stroke of its own
// width; a third of the shapes are translucent and go through the scratch buffer, the rest are
// opaque and drawn straight onto the frame.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "bench/lib_kavo/render/framerender.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// range(0): layers N; range(1): shapes per layer M.
void BM_VectorFrame(benchmark::State& state)
{
    BuildAlphaTables();
    KavoDoc doc;
    bench::BuildShapeDocument(doc, kWidth, kHeight, state.range(0), state.range(1));
    bench::RenderFramesWhileRunning(state, doc);
}
// One layer of 1,000 and of 10,000 shapes: the work per shape should not grow with the shapes before it.
BENCHMARK(BM_VectorFrame)
    ->Args({10, 100})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({58, 20})
    ->Unit(benchmark::kMillisecond);

} // namespace

// The preview movie of a medium document: 20 vector layers of 40 filled and outlined shapes
// (a third translucent) at 1280 x 720, rendered at half size into a Sorenson Video movie, frame
// by frame on the interface thread. The preview keeps up with playback at half the document's
// 24 frames per second or better.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/mainlayer/previewmovie.h"
#include "bench/lib_kavo/layers/vector/shapedocument.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

constexpr int32_t kFrames = 24;

void BM_PreviewMovie(benchmark::State& state)
{
    BuildAlphaTables();
    QV_App app;
    QuickTimeAvailable = true;
    KavoDoc doc;
    bench::BuildShapeDocument(doc, 1280, 720, 20, 40);
    doc.SetFps(24.0f);
    int64_t frames = 0;
    for (auto _ : state) {
        PreviewMovie preview;
        // Stopped as the last frame begins, so that the movie is closed but not opened.
        int32_t done = 0;
        const PreviewMovie::Outcome outcome =
            preview.Make(doc, PreviewRange{ 1, kFrames }, nullptr, [&done](float) { return ++done == kFrames - 1; });
        std::remove(preview.MoviePath().Buffer());
        if (outcome != PreviewMovie::Outcome::kCancelled) {
            state.SkipWithError("the preview movie could not be written");
            break;
        }
        frames += done;
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    QuickTimeAvailable = false;
}
BENCHMARK(BM_PreviewMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

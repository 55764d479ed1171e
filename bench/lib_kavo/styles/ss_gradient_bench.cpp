// The two-colour gradient, linear and radial, over a shape that covers a 1920 x 1080 target.
#include <benchmark/benchmark.h>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_gradient.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Both gradient benchmarks come through here and differ in fRadial alone, so their times compare
// directly. The document, the images and the tables are set up before the loop and stay out of the
// measurement.
void RunGradient(benchmark::State& state, bool radial)
{
    BuildAlphaTables();
    KavoDoc document;
    document.SetShape(kWidth, kHeight);
    QV_BaseImage image, scratchImage;
    image.Allocate(kWidth, kHeight, 32);
    scratchImage.Allocate(kWidth, kHeight, 32);
    QV_PixelBuffer target, scratch;
    image.GetPixelBuffer(target);
    scratchImage.GetPixelBuffer(scratch);
    SS_Gradient gradient;
    gradient.fRadial = radial;
    gradient.fAngle.SetValue(0, 0.6f);
    for (auto _ : state) {
        state.PauseTiming();
        // Render changes the target in place, so the opaque colour is restored, untimed, before
        // each pass.
        FillImage(target, rgb_color { 200, 120, 40, 255 });
        state.ResumeTiming();
        // Drawing context and layer are null and the bounding box is empty, so this call suits an
        // effect that renders without them. The last argument asks for the final render.
        gradient.Render(nullptr, &target, QV_Rect(0, 0, kWidth - 1, kHeight - 1), QV_BoundingBox(), &scratch,
                        &document, nullptr, 1.0f, nullptr, true);
        benchmark::DoNotOptimize(target.pixels);
    }
    // The cast widens the pixel count to 64 bits before the multiplication.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void LinearGradient(benchmark::State& state) { RunGradient(state, false); }
BENCHMARK(LinearGradient)->Unit(benchmark::kMillisecond);

void RadialGradient(benchmark::State& state) { RunGradient(state, true); }
BENCHMARK(RadialGradient)->Unit(benchmark::kMillisecond);

} // namespace

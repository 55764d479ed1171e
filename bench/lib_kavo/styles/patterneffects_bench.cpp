// The procedural pattern effects over a shape covering a 1920 x 1080 target at their default
// settings: both splotchy modes (six noise sums per pixel) and the spots (two noise samples,
// a blur and a blend per pixel).
#include <benchmark/benchmark.h>

#include <memory>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/ss_splotchy.h"
#include "lib_kavo/styles/ss_spots.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// The frame both pattern benchmarks draw on. Each buffer gives access to the pixels of its image,
// so the images are members that live as long as the buffers do.
struct Target {
    Target()
    {
        document.SetShape(kWidth, kHeight);
        image.Allocate(kWidth, kHeight, 32);
        image.GetPixelBuffer(buffer);
        scratch.Allocate(kWidth, kHeight, 32);
        scratch.GetPixelBuffer(scratchBuffer);
    }
    void Refill()
    {
        rgb_color grey;
        grey.r = grey.g = grey.b = 128;
        grey.a = 255;
        FillImage(buffer, grey);
    }
    // The effect writes its result into the buffer it reads, so the grey is laid again before each
    // pass; without that, a pass would filter the output of the one before. The refill runs while
    // the clock is paused.
    void Run(K_ShapeStyle& effect, benchmark::State& state)
    {
        for (auto _ : state) {
            state.PauseTiming();
            Refill();
            state.ResumeTiming();
            // The rectangle's right and bottom are inclusive: 1919 and 1079 cover the full frame.
            effect.FilterImage(&buffer, QV_Rect(0, 0, kWidth - 1, kHeight - 1), &scratchBuffer, &document, 1.0f);
            benchmark::DoNotOptimize(buffer.pixels);
        }
        // Items are pixels, 2,073,600 a pass. The iteration count is 64 bits wide and comes first,
        // so the whole product is computed in 64 bits.
        state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    }

    KavoDoc document;
    QV_BaseImage image, scratch;
    QV_PixelBuffer buffer, scratchBuffer;
};

void BM_Splotchy(benchmark::State& state)
{
    // The cast on the next line is unchecked, so the type number here has to stay the one for
    // SS_Splotchy.
    std::unique_ptr<K_ShapeStyle> effect(K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_SPLOTCHY));
    static_cast<SS_Splotchy&>(*effect).fMonochrome = state.range(0) != 0;
    Target target;
    target.Run(*effect, state);
}
BENCHMARK(BM_Splotchy)->ArgName("monochrome")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Spots(benchmark::State& state)
{
    SS_Spots spots;
    Target target;
    target.Run(spots, state);
}
BENCHMARK(BM_Spots)->Unit(benchmark::kMillisecond);

} // namespace

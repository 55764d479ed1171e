// FillImage over a full-HD image at each depth it stores.
#include <benchmark/benchmark.h>

#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Times FillImage on a full-HD image that is allocated once per run at the bit depth given as
// argument. It reports pixels and bytes per second, since the same pixel count means fewer bytes
// at lower depths.
void BM_FillImage(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    QV_BaseImage image;
    if (image.Allocate(1920, 1080, depth) != 0) {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    rgb_color color;
    color.r = 200;
    color.g = 100;
    color.b = 50;
    color.a = 255;
    for (auto _ : state) {
        FillImage(buffer, color);
        benchmark::DoNotOptimize(buffer.pixels);
        benchmark::ClobberMemory();
        // Gives each pass a different colour from the one before; the cast wraps blue from 255 to
        // 0.
        color.b = static_cast<uint8_t>(color.b + 1);
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
    state.SetBytesProcessed(state.iterations() * 1080 * int64_t(buffer.rowBytes));
}

}  // namespace

BENCHMARK(BM_FillImage)->Arg(32)->Arg(24)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

// BlendPixel32 over every pixel of a full-HD image, the innermost step of drawing.
#include <benchmark/benchmark.h>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

void BM_BlendPixel32(benchmark::State& state)
{
    BuildAlphaTables();
    QV_BaseImage image;
    if (image.Allocate(1920, 1080, 32) != 0) {
        state.SkipWithError("cannot allocate the image");
        return;
    }
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    rgb_color grey;
    grey.r = grey.g = grey.b = 0x60;
    grey.a = 255;
    FillImage(buffer, grey);
    // Alpha varies per pixel so no table row stays in a register.
    const PackedColor base = 0x00326496u;
    for (auto _ : state) {
        for (int32_t y = 0; y < buffer.height; ++y) {
            uint8_t* pixel = buffer.Row(y);
            for (int32_t x = 0; x < buffer.width; ++x, pixel += 4)
                BlendPixel32(pixel, base | (static_cast<uint32_t>(x & 0xFF) << 24));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

}  // namespace

BENCHMARK(BM_BlendPixel32)->Unit(benchmark::kMicrosecond);

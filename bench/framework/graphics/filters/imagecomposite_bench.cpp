// Compositing a full-HD layer onto the frame: every rendered frame does this once per layer.
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/qv_baseimage.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A layer with solid, transparent and partly covered areas, as a rendered layer has.
class FrameLayers {
public:
    FrameLayers()
    {
        BuildAlphaTables();
        fLayer.Allocate(kWidth, kHeight, 32);
        fFrame.Allocate(kWidth, kHeight, 32);
        fLayer.GetPixelBuffer(layer);
        fFrame.GetPixelBuffer(frame);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                uint8_t* l = layer.PixelAt(x, y);
                uint8_t* f = frame.PixelAt(x, y);
                l[0] = static_cast<uint8_t>(x), l[1] = static_cast<uint8_t>(y), l[2] = 90;
                l[3] = x < kWidth / 3 ? 255 : x < 2 * kWidth / 3 ? static_cast<uint8_t>(x + y) : 0;
                f[0] = 200, f[1] = static_cast<uint8_t>(x ^ y), f[2] = 30, f[3] = 255;
            }
        }
    }

    QV_PixelBuffer layer;
    QV_PixelBuffer frame;

private:
    QV_BaseImage fLayer;
    QV_BaseImage fFrame;
};

void CompositeFullHd(benchmark::State& state)
{
    FrameLayers images;
    const bool keepCoverage = state.range(0) != 0;
    for (auto _ : state) {
        CompositeImage(images.layer, images.frame, 0, 0, keepCoverage);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(CompositeFullHd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MultiplyFullHd(benchmark::State& state)
{
    FrameLayers images;
    for (auto _ : state) {
        BlendImageMultiply(images.layer, images.frame, 0, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(MultiplyFullHd)->Unit(benchmark::kMillisecond);

} // namespace

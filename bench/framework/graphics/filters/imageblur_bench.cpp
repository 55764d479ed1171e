// Blurs of a full-HD layer: the blur, shadow and glow layer effects run them on every frame.
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

class FullHdLayer {
public:
    FullHdLayer()
    {
        fImage.Allocate(kWidth, kHeight, 32);
        fImage.GetPixelBuffer(buffer);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                uint8_t* p = buffer.PixelAt(x, y);
                p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 3);
                p[2] = static_cast<uint8_t>(x ^ y), p[3] = (x / 64 + y / 64) % 2 ? 255 : 0;
            }
        }
    }

    QV_PixelBuffer buffer;

private:
    QV_BaseImage fImage;
};

// The argument is the window's reach on each side of the centre; a box blur of size 4r + 2
// uses a window of 2r + 1 pixels. The times stay level as the radius grows.
template <void (*Blur)(const QV_PixelBuffer&, int32_t)>
void BoxBlurFullHd(benchmark::State& state)
{
    FullHdLayer layer;
    const int32_t size = static_cast<int32_t>(state.range(0)) * 4 + 2;
    for (auto _ : state) {
        Blur(layer.buffer, size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK_TEMPLATE(BoxBlurFullHd, BoxBlurImage)->Arg(1)->Arg(16)->Arg(63)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BoxBlurFullHd, BoxBlurImageAlpha)->Arg(16)->Unit(benchmark::kMillisecond);

// The scalar reference passes, for the gain of the row kernels.
void BoxBlurScalarFullHd(benchmark::State& state)
{
    FullHdLayer layer;
    const KernelLevel previous = SetKernelLevel(KERNEL_SCALAR);
    for (auto _ : state) {
        BoxBlurImage(layer.buffer, static_cast<int32_t>(state.range(0)) * 4 + 2);
        benchmark::ClobberMemory();
    }
    SetKernelLevel(previous);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BoxBlurScalarFullHd)->Arg(16)->Unit(benchmark::kMillisecond);

// Radius r is diameter 2r.
void DiscBlurFullHd(benchmark::State& state)
{
    FullHdLayer layer;
    const int32_t diameter = static_cast<int32_t>(state.range(0)) * 2;
    for (auto _ : state) {
        DiscBlurImage(layer.buffer, diameter);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(DiscBlurFullHd)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

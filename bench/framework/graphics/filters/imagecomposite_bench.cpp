// Compositing a full-HD layer onto the frame: every rendered frame does this once per layer.
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"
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

// The floor: a plain premultiplied source-over loop over the same buffers, d = s + d (1 - sA)
// per channel, two channels per 32-bit multiply, left for the compiler to vectorise (for AVX2
// where the processor has it, as the kernels are). CompositeImage works on straight alpha and
// must give its table's exact bytes, so this is the least the job can cost.
#define VELMO_FLOOR_LOOP                                                                       \
    for (int32_t i = 0; i < count; ++i) {                                                      \
        const uint32_t s = source[i], d = dest[i];                                             \
        const uint32_t inverse = 255 - (s >> 24);                                              \
        uint32_t redBlue = (d & 0x00FF00FFu) * inverse + 0x00800080u;                          \
        redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;             \
        uint32_t alphaGreen = ((d >> 8) & 0x00FF00FFu) * inverse + 0x00800080u;                \
        alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;           \
        dest[i] = s + (redBlue | alphaGreen);                                                  \
    }

void FloorRow(const uint32_t* __restrict source, uint32_t* __restrict dest, int32_t count)
{
    VELMO_FLOOR_LOOP
}

__attribute__((target("avx2"))) void FloorRowAvx2(const uint32_t* __restrict source, uint32_t* __restrict dest,
                                                  int32_t count)
{
    VELMO_FLOOR_LOOP
}

void PremultipliedOverFloorFullHd(benchmark::State& state)
{
    FrameLayers images;
    __builtin_cpu_init();
    const auto row = __builtin_cpu_supports("avx2") ? FloorRowAvx2 : FloorRow;
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            row(reinterpret_cast<const uint32_t*>(images.layer.Row(y)), reinterpret_cast<uint32_t*>(images.frame.Row(y)),
                kWidth);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(PremultipliedOverFloorFullHd)->Unit(benchmark::kMillisecond);

// The scalar reference kernels on the same images, for the gain of the vector ones.
void CompositeScalarFullHd(benchmark::State& state)
{
    FrameLayers images;
    const KernelLevel previous = SetKernelLevel(KERNEL_SCALAR);
    for (auto _ : state) {
        CompositeImage(images.layer, images.frame, 0, 0, false);
        benchmark::ClobberMemory();
    }
    SetKernelLevel(previous);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(CompositeScalarFullHd)->Unit(benchmark::kMillisecond);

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

namespace {

// The other placements, the scaled composite and two of the HSL modes, at the scalar level (argument 0) and at the
// processor's best (1), on the same layer and frame.
template <void (*Place)(const FrameLayers&)>
void PlacementFullHd(benchmark::State& state)
{
    FrameLayers images;
    const KernelLevel previous = SetKernelLevel(state.range(0) == 0 ? KERNEL_SCALAR : BestKernelLevel());
    for (auto _ : state) {
        Place(images);
        benchmark::ClobberMemory();
    }
    SetKernelLevel(previous);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Faded(const FrameLayers& images)
{
    CompositeImageFaded(images.layer, images.frame, 0, 0, -128);
}

void Inside(const FrameLayers& images)
{
    CompositeImageInside(images.layer, images.frame, 0, 0);
}

void Behind(const FrameLayers& images)
{
    CompositeImageBehind(images.layer, images.frame, 0, 0);
}

void MinAlpha(const FrameLayers& images)
{
    CopyImageMinAlpha(images.layer, images.frame, 0, 0);
}

void SubtractAlpha(const FrameLayers& images)
{
    SubtractImageAlpha(images.layer, images.frame, 0, 0);
}

// A 1280 x 720 corner of the layer enlarged to the whole frame.
void Stretch(const FrameLayers& images)
{
    QV_PixelBuffer corner = images.layer;
    corner.width = 1280;
    corner.height = 720;
    StretchCompositeImage(corner, images.frame, 0, 0, kWidth, kHeight);
}

void Hue(const FrameLayers& images)
{
    BlendImageHue(images.layer, images.frame, 0, 0, false);
}

void Luminosity(const FrameLayers& images)
{
    BlendImageLuminosity(images.layer, images.frame, 0, 0, false);
}

BENCHMARK_TEMPLATE(PlacementFullHd, Hue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, Luminosity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, Faded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, Inside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, Behind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, MinAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, SubtractAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PlacementFullHd, Stretch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

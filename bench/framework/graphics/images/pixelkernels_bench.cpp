// The row kernels one by one over full-HD rows, at each level the processor has: edge cells of
// anti-aliased spans at every depth, runs of one colour, the scaled copy's interpolation and the
// disc blur's division. The last argument is the level: 0 scalar, 1 SSE2, 2 AVX2.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Full-HD pixels of the given byte size, and per row the coverage bytes of a shape's edges:
// mostly empty or full cells, a third partly covered.
struct KernelImage {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> covers;
    int32_t rowBytes;

    explicit KernelImage(int32_t bytesPerPixel) : rowBytes(kWidth * bytesPerPixel)
    {
        BuildAlphaTables();
        BuildDefaultPalette();
        std::mt19937 random(7);
        pixels.resize(static_cast<size_t>(rowBytes) * kHeight);
        for (uint8_t& byte : pixels)
            byte = static_cast<uint8_t>(random());
        covers.resize(kWidth);
        for (uint8_t& cover : covers) {
            const uint32_t pick = random() % 3;
            cover = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(random());
        }
    }

    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * rowBytes; }
};

// Runs body(kernels) per iteration at the level of the last argument; skipped where the
// processor lacks it.
template <typename Body>
void AtLevel(benchmark::State& state, int argument, Body body)
{
    const PixelKernels* kernels = PixelKernelsAt(static_cast<KernelLevel>(state.range(argument)));
    if (kernels == nullptr) {
        state.SkipWithError("level not available on this processor");
        return;
    }
    for (auto _ : state) {
        body(*kernels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

const uint32_t kColor = 0x003264C8u;
const uint32_t kAlpha = 200;

// Anti-aliased edge cells: 15 or 16 bits (first argument), 32 bits, 8-bit palette indices.
void BM_EdgeCells16(benchmark::State& state)
{
    KernelImage image(2);
    const bool fiveFive = state.range(0) == 15;
    AtLevel(state, 1, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.overCells16(reinterpret_cast<uint16_t*>(image.Row(y)), kWidth, image.covers.data(), kColor, kAlpha,
                                fiveFive);
    });
}

void BM_EdgeCells32(benchmark::State& state)
{
    KernelImage image(4);
    AtLevel(state, 0, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.coverCells32(image.Row(y), kWidth, image.covers.data(), kColor, static_cast<int32_t>(kAlpha));
    });
}

void BM_EdgeCells8(benchmark::State& state)
{
    KernelImage image(1);
    const QV_Palette& palette = DefaultPalette();
    AtLevel(state, 0, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.overPixels8(image.Row(y), kWidth, image.covers.data(), 0, kColor, kAlpha, palette.Colors(),
                                palette.NearestTable());
    });
}

// Runs of one translucent colour at 32 and at 16 bits.
void BM_OverRun32(benchmark::State& state)
{
    KernelImage image(4);
    const BlendSource source(kColor | (kAlpha << 24));
    const uint32_t shares[3] = { source.red, source.green, source.blue };
    AtLevel(state, 0, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.overRun32(image.Row(y), kWidth, shares, 255 - source.alpha, source.alpha);
    });
}

void BM_OverRun16(benchmark::State& state)
{
    KernelImage image(2);
    const BlendSource source(kColor | (kAlpha << 24));
    const uint32_t shares[3] = { source.red, source.green, source.blue };
    AtLevel(state, 0, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.overRun16(reinterpret_cast<uint16_t*>(image.Row(y)), kWidth, shares, 255 - source.alpha, false);
    });
}

// Full-HD rows interpolated from a row of first-argument pixels (1280 enlarges, 2560 reduces).
void BM_InterpolateRow(benchmark::State& state)
{
    KernelImage image(4);
    const int32_t sourceWidth = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> source(static_cast<size_t>(sourceWidth) * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    const int64_t step = static_cast<int64_t>(static_cast<double>(sourceWidth - 1) / kWidth * 65536.0);
    AtLevel(state, 1, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.interpolateRow(source.data(), sourceWidth, image.Row(y), kWidth, 0, step);
    });
}

// The disc blur's sums of a plane divided into bytes.
void BM_DivideToBytes(benchmark::State& state)
{
    KernelImage image(1);
    std::vector<int32_t> sums(kWidth);
    for (int32_t x = 0; x < kWidth; ++x)
        sums[x] = (x * 97) % (255 * 201);
    AtLevel(state, 0, [&](const PixelKernels& kernels) {
        for (int32_t y = 0; y < kHeight; ++y)
            kernels.divideToBytes(sums.data(), image.Row(y), kWidth, 1.0f / 201.0f);
    });
}

} // namespace

BENCHMARK(BM_EdgeCells16)->ArgsProduct({ { 16, 15 }, { 0, 1, 2 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdgeCells32)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdgeCells8)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverRun32)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverRun16)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpolateRow)->ArgsProduct({ { 1280, 2560 }, { 0, 1, 2 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DivideToBytes)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Blending and storing full-width spans down a full-HD image, as shape filling does row by row.
#include <benchmark/benchmark.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/pixelspan.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Times three span routines on a full-HD image: blended rows, blended columns and stored rows.
// Each benchmark first has PrepareImage allocate the image at the depth in the first argument and
// fill it grey, and returns at once if that fails. One iteration then covers the whole image, so
// the item rates are pixels per second and can be compared with each other.
const int32_t kWidth = 1920;
const int32_t kHeight = 1080;

// On failure the error is already recorded in state, so the caller only has to return. The caller
// owns image and must keep it alive while it uses buffer.
bool PrepareImage(benchmark::State& state, QV_BaseImage& image, QV_PixelBuffer& buffer)
{
    BuildAlphaTables();
    if (image.Allocate(kWidth, kHeight, static_cast<int>(state.range(0))) != 0) {
        state.SkipWithError("cannot allocate the image");
        return false;
    }
    image.GetPixelBuffer(buffer);
    rgb_color grey;
    grey.r = grey.g = grey.b = 0x60;
    grey.a = 255;
    FillImage(buffer, grey);
    return true;
}

void BM_BlendHSpan(benchmark::State& state)
{
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    if (!PrepareImage(state, image, buffer))
        return;
    const QV_Rect clip(0, 0, kWidth - 1, kHeight - 1);
    rgb_color color;
    color.r = 200;
    color.g = 100;
    color.b = 50;
    color.a = 128;
    const PackedColor packed = PackColor(color);
    // Second argument: 0 for the scalar row kernels, 1 for the processor's best.
    const KernelLevel previous = SetKernelLevel(state.range(1) == 0 ? KERNEL_SCALAR : BestKernelLevel());
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            BlendHSpan(buffer, clip, packed, 0, kWidth - 1, y);
        benchmark::ClobberMemory();
    }
    // The kernel level is shared by the whole process, so the earlier one is put back for the
    // benchmarks that run next.
    SetKernelLevel(previous);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_BlendVSpan(benchmark::State& state)
{
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    if (!PrepareImage(state, image, buffer))
        return;
    const QV_Rect clip(0, 0, kWidth - 1, kHeight - 1);
    // The top byte is the alpha, 0x80 = 128, the same as in BM_BlendHSpan.
    const PackedColor packed = 0x80326496u;
    for (auto _ : state) {
        for (int32_t x = 0; x < kWidth; ++x)
            BlendVSpan(buffer, clip, packed, x, 0, kHeight - 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_HSpan(benchmark::State& state)
{
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    if (!PrepareImage(state, image, buffer))
        return;
    const QV_Rect clip(0, 0, kWidth - 1, kHeight - 1);
    uint32_t form = 0x12345678u;
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            HSpan(buffer, clip, form, 0, kWidth - 1, y);
        benchmark::ClobberMemory();
        // Changes the stored value from pass to pass, so no pass writes what is already there.
        ++form;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_BlendHSpan)->Args({ 32, 0 })->Args({ 32, 1 })->Args({ 16, 0 })->Args({ 16, 1 })->Args({ 15, 1 })->Args({ 8, 0 })->Args({ 8, 1 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendVSpan)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HSpan)->Arg(32)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

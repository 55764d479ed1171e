// The shaded and halo effects over a shape that covers a whole 1920 x 1080 frame.
#include <benchmark/benchmark.h>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/render/xgraphics.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// An opaque shape over all of the target but a 40-pixel margin, so the effects have edges.
// The document's frame is the target's height, so lengths in pixels are length x 1080.
struct Frame {
    Frame()
    {
        BuildAlphaTables();
        document.SetShape(kWidth, kHeight);
        image.Allocate(kWidth, kHeight, 32);
        scratchImage.Allocate(kWidth, kHeight, 32);
        image.GetPixelBuffer(target);
        scratchImage.GetPixelBuffer(scratch);
        graphics.SetTarget(&target);
    }
    void DrawShape()
    {
        FillImage(target, rgb_color {});
        FillImageRect(target, rgb_color { 200, 120, 40, 255 }, 40, 40, kWidth - 41, kHeight - 41);
    }
    void Run(benchmark::State& state, K_ShapeStyle& effect, bool finalRender = true)
    {
        for (auto _ : state) {
            state.PauseTiming();
            DrawShape();
            state.ResumeTiming();
            effect.Render(&graphics, &target, QV_Rect(0, 0, kWidth - 1, kHeight - 1), QV_BoundingBox(), &scratch,
                          &document, nullptr, 1.0f, nullptr, finalRender);
            benchmark::DoNotOptimize(target.pixels);
        }
        state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    }

    KavoDoc document;
    QV_BaseImage image, scratchImage;
    QV_PixelBuffer target, scratch;
    XGraphics graphics;
};

// Offset and blur of 1/30 frame: 36 pixels each.
void DefaultShaded(benchmark::State& state)
{
    Frame frame;
    SS_Shaded shaded;
    frame.Run(state, shaded);
}
BENCHMARK(DefaultShaded)->Unit(benchmark::kMillisecond);

// The editor's live drawing of the same effect.
void DefaultShadedInEditor(benchmark::State& state)
{
    Frame frame;
    SS_Shaded shaded;
    frame.Run(state, shaded, false);
}
BENCHMARK(DefaultShadedInEditor)->Unit(benchmark::kMillisecond);

// Inset 1/60 frame (18 pixels) and blur 1/30 (36 pixels).
void DefaultHalo(benchmark::State& state)
{
    Frame frame;
    SS_Halo halo;
    frame.Run(state, halo);
}
BENCHMARK(DefaultHalo)->Unit(benchmark::kMillisecond);

void HaloBlur64Pixels(benchmark::State& state)
{
    Frame frame;
    SS_Halo halo;
    halo.fBlurRadius.SetValue(0, 64.0f / static_cast<float>(kHeight));
    frame.Run(state, halo);
}
BENCHMARK(HaloBlur64Pixels)->Unit(benchmark::kMillisecond);

// Both defaults on the scalar row kernels, for the gain of the vector ones.
void DefaultsOnScalarKernels(benchmark::State& state)
{
    const KernelLevel previous = SetKernelLevel(KERNEL_SCALAR);
    Frame frame;
    SS_Shaded shaded;
    SS_Halo halo;
    if (state.range(0) == 0)
        frame.Run(state, shaded);
    else
        frame.Run(state, halo);
    SetKernelLevel(previous);
}
BENCHMARK(DefaultsOnScalarKernels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
